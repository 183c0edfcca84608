#include "core/QtChinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QTranslator>

bool LoadQtChineseTranslation(QCoreApplication& app)
{
    static const char* kName = "jxcQtChinese";
    if (app.findChild<QTranslator*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly))
        return true;
    auto* t = new QTranslator(&app);
    t->setObjectName(QString::fromLatin1(kName));
    if (!t->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)) ||
        !QCoreApplication::installTranslator(t)) {
        delete t;
        return false;
    }
    return true;
}
