#include "TestRegistry.h"
#include "core/QtChinese.h"
#include "ui/ReadOnlyInput.h"
#include "ui/WindowServices.h"

#include <QApplication>
#include <QTest>
#include <cstdio>

namespace testing_support {
std::map<QString, TestFactory>& registry()
{
    static std::map<QString, TestFactory> r;
    return r;
}
} // namespace testing_support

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
