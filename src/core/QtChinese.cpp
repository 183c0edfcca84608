/*
 * Turns Qt to Chinese in two independent parts: the system locale, by changing LC_ALL for a single
 * read, and Qt's texts, through a translator owned by the application.
 */
#include "core/QtChinese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

bool LoadQtChineseTranslation(QCoreApplication& app)
{
    static const char* kName = "jxcQtChinese";
    // The named child exists only after a successful load, since a failed one is deleted below.
    if (app.findChild<QTranslator*>(QString::fromLatin1(kName), Qt::FindDirectChildrenOnly))
        return true;
    auto* t = new QTranslator(&app);
    t->setObjectName(QString::fromLatin1(kName));
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    const bool loaded = t->load(QStringLiteral("qt_zh_CN"), folder) || t->load(QStringLiteral("qtbase_zh_CN"), folder);
    if (!loaded || !QCoreApplication::installTranslator(t)) {
        delete t;
        return false;
    }
    return true;
}

void UseChineseSystemLocale()
{
    // LC_ALL comes first of the variables Qt reads.
    const char* var = "LC_ALL";
    // qgetenv returns an empty array for both an unset and an empty variable, so the difference is
    // kept here.
    const bool had = qEnvironmentVariableIsSet(var);
    const QByteArray saved = qgetenv(var);
    qputenv(var, "zh_CN.UTF-8");
    (void)QLocale::system().name(); // the one read
    if (had)
        qputenv(var, saved);
    else
        qunsetenv(var);
}
