#include "TestRegistry.h"
#include "core/QtChinese.h"
#include "ui/ReadOnlyInput.h"
#include "ui/WindowServices.h"

#include <QApplication>
#include <QList>
#include <QTest>
#include <cstdio>

namespace testing_support {
std::map<QString, TestFactory>& registry()
{
    static std::map<QString, TestFactory> r;
    return r;
}
} // namespace testing_support

// A function named with an engine for its tag, "<function>:pg" or
// "<function>:sqlite", runs every row of that engine: the engine becomes
// JXC_ENGINES and the function is named alone. Names of two engines at
// once are left to QTest.
static void TakeEngineTags(QStringList& args)
{
    QString engine;
    QList<int> named;
    for (int i = 1; i < args.size(); ++i) {
        const qsizetype colon = args[i].indexOf(u':');
        if (args[i].startsWith(u'-') || colon <= 0)
            continue;
        const QString e = args[i].mid(colon + 1);
        if (e != QLatin1String("sqlite") && e != QLatin1String("pg"))
            continue;
        if (!engine.isEmpty() && e != engine)
            return;
        engine = e;
        named << int(i);
    }
    if (engine.isEmpty())
        return;
    for (int i : named)
        args[i] = args[i].left(args[i].indexOf(u':'));
    qputenv("JXC_ENGINES", engine.toLatin1());
}

// Usage: <folder>_tests [ClassName [qtest options...]]
int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen")
                                                                     : qgetenv("QT_QPA_PLATFORM"));
    // Started as the program starts (a test that looks at what comes before
    // the application object runs itself again so).
    if (qEnvironmentVariableIsSet("JXC_TEST_AS_PROGRAM"))
        UseChineseSystemLocale();
    QApplication app(argc, argv);
    InstallWindowServices();
    InstallReadOnlyInputFilter(app);
    auto& reg = testing_support::registry();
    QStringList args = app.arguments();
    TakeEngineTags(args);
    QString only;
    if (args.size() > 1 && !args[1].startsWith(u'-')) {
        only = args[1];
        args.removeAt(1);
        if (!reg.count(only)) {
            std::fprintf(stderr, "no test class %s\n", qPrintable(only));
            return 2;
        }
    }
    int failed = 0;
    for (auto& [name, make] : reg) {
        if (!only.isEmpty() && name != only)
            continue;
        auto obj = make();
        failed += QTest::qExec(obj.get(), args);
    }
    return failed ? 1 : 0;
}
