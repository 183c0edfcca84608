#pragma once
// Qt's own texts (the file dialogs, the standard buttons "确定" and "取消",
// the context menus of edits, the print preview) in simplified Chinese, from
// the translations that the system's Qt installs in its translations folder,
// and Qt's dates in the Chinese way (month and day names, the date columns
// of the file dialogs) whatever the desktop's regional settings are.
class QCoreApplication;

// Installs the system's translation of the whole of Qt ("qt_zh_CN", which
// brings in "qtbase_zh_CN" and the other modules'; "qtbase_zh_CN" alone where
// the system ships no such catalogue) on the application once; true when it
// is installed (also from an earlier call), false when the system has none
// (Qt's texts then stay English).
bool LoadQtChineseTranslation(QCoreApplication& app);

// Makes Qt's system locale zh_CN: Qt reads it from the environment once, at
// its first use, so this is called before the application object is made.
// The environment itself is left as it was (the C library's locale, the
// programs this one starts).
void UseChineseSystemLocale();
