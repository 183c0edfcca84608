#pragma once
// Qt's own texts (the file dialogs, the standard buttons "确定" and "取消",
// the context menus of edits) in simplified Chinese, from the translation
// that the system's Qt installs in its translations folder.
class QCoreApplication;

// Installs the system's "qtbase_zh_CN" translation on the application once;
// true when it is installed (also from an earlier call), false when the
// system has none (Qt's texts then stay English).
bool LoadQtChineseTranslation(QCoreApplication& app);
