/*
 * Runs the start as a chain of steps, where the first one that fails or is declined returns its
 * own TStartupEnd and the rest never run. Results pass between steps through globals: gDBType,
 * AccountSetName, dm and frmMain. RunProgram wraps the chain and tears down what it left.
 */
#include "core/Startup.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "core/UnitMsgDialog.h"
#include "core/UnitNetConfig.h"
#include "core/UnitSelectDB.h"

#include <QApplication>
#include <cstdio>

TStartupSteps& StartupSteps()
{
    // Built on the first call and shared afterwards, so a step assigned through the returned
    // reference stays installed. Login and CreateMainWindow start empty.
    static TStartupSteps s = [] {
        TStartupSteps steps;
        steps.SelectAccountSet = RunSelectDB;
        return steps;
    }();
    return s;
}

namespace {

TStartupEnd notAvailable(const QString& what)
{
    const QString msg = what + QStringLiteral("尚未包含在本版本中，程序结束。");
    std::fprintf(stderr, "jxc: %s\n", qPrintable(msg));
    ShowInfo(msg, QStringLiteral("友情提示"));
    return TStartupEnd::NotAvailable;
}

} // namespace

TStartupEnd RunStartup(bool runLoop)
{
    SetDisplayFormats();

    const QString folder = Tdm::ProgramFolder();
    int multiDB = DB_SQLITE, dbType = DB_SQLITE;
    ReadStartSwitches(folder + QStringLiteral("SysSet.ini"), multiDB, dbType);
    gDBType = dbType;
    if (gDBType == DB_SERVER && !CheckServerPasswordsAtStart())
        return TStartupEnd::ConnectionFailed;

    // Either switch is enough: multiDB at DB_SERVER with a DB_SQLITE dbType still asks for an
    // account set.
    const bool needManager = multiDB == DB_SERVER || gDBType == DB_SERVER;
    if (needManager) {
        if (!StartupSteps().SelectAccountSet)
            return notAvailable(QStringLiteral("账套管理"));
        if (!StartupSteps().SelectAccountSet())
            return TStartupEnd::ManagerClosed;
    } else {
        AccountSetName = QStringLiteral("默认账套");
    }

    // AccountSetName must be set by now, because DataModuleCreate connects by it.
    delete dm;
    dm = new Tdm;
    if (!dm->DataModuleCreate())
        return TStartupEnd::ConnectionFailed;

    if (!StartupSteps().Login)
        return notAvailable(QStringLiteral("登录"));
    if (!StartupSteps().Login())
        return TStartupEnd::LoginCancelled;

    if (!StartupSteps().CreateMainWindow)
        return notAvailable(QStringLiteral("主窗口"));
    QWidget* main = StartupSteps().CreateMainWindow();
    frmMain = main;
    if (runLoop && main) {
        main->show();
        QApplication::exec();
    }
    return TStartupEnd::Finished;
}

int RunProgram(QApplication& app)
{
    app.setApplicationName(QStringLiteral("岚栎进销存精简版"));
    app.setApplicationDisplayName(QStringLiteral("岚栎进销存精简版"));
    app.setQuitOnLastWindowClosed(true);
    const TStartupEnd end = RunStartup(true);
    // The window goes first, while dm still exists; ~Tdm then closes both connections.
    delete frmMain;
    frmMain = nullptr;
    delete dm;
    dm = nullptr;
    return end == TStartupEnd::ConnectionFailed ? 1 : 0;
}
