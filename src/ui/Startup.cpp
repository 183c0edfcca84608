/*
 * Brings the program up in fixed steps: settings, engine, account set, data module, login, main
 * window. Each step in runSteps either lets the next one run or returns the TStartupEnd that tells
 * where the start stopped, and RunStartup turns exceptions into Failed. The order matters: the
 * engine decides whether an account set has to be chosen, and the login comes after the data
 * module is connected. RunProgram wraps this for a real run, frees the window and the data module,
 * and maps the end to an exit code.
 */
#include "ui/Startup.h"

#include "core/IniFile.h"
#include "core/ProgramFolder.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitNetConfig.h"
#include "ui/UnitSelectDB.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <cstdio>

TStartupSteps& StartupSteps()
{
    // Built on the first call, so it can be used from static initialisers too. Login and
    // CreateMainWindow start empty and must be assigned before the start reaches them.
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

TStartupEnd runSteps(bool runLoop)
{
    SetDisplayFormats();

    const QString folder = Tdm::ProgramFolder();
    if (const TProgramFolderChoice own = ChooseOwnProgramFolder(); !own.templates.isEmpty() && own.folder == folder)
        PrepareProgramFolder(own.templates, folder);
    int multiDB = 0, dbType = 0;
    ReadStartSwitches(folder + QStringLiteral("SysSet.ini"), multiDB, dbType);
    const std::optional<TEngine> engine = EngineOfStoredNumber(dbType);
    if (!engine) {
        ReportStartupFailure(QStringLiteral("系统设置文件 SysSet.ini 中的数据库类型 DBType=%1 无效，"
                                            "只能是 326（账套文件）或 929（数据库服务器），程序结束。")
                                 .arg(dbType));
        return TStartupEnd::Failed;
    }
    gEngine = *engine;
    if (gEngine == TEngine::Server && !CheckServerPasswordsAtStart())
        return TStartupEnd::ConnectionFailed;

    // An invalid multiDB gives an empty optional, which compares unequal to Server, so unlike a
    // bad DBType it does not stop the start. With DBType 326 and multiDB 929 the manager still
    // opens.
    const bool needManager = EngineOfStoredNumber(multiDB) == TEngine::Server || gEngine == TEngine::Server;
    if (needManager) {
        if (!StartupSteps().SelectAccountSet)
            return notAvailable(QStringLiteral("账套管理"));
        if (!StartupSteps().SelectAccountSet())
            return TStartupEnd::ManagerClosed;
    } else {
        AccountSetName = QStringLiteral("默认账套");
    }

    // Deleting null is harmless on the first start; a repeated start replaces the earlier module.
    // When a later step fails, dm stays set for the caller to free.
    delete dm;
    dm = new Tdm;
    if (!dm->DataModuleCreate())
        return TStartupEnd::ConnectionFailed;

    if (!StartupSteps().Login)
        return notAvailable(QStringLiteral("登录"));
    if (!StartupSteps().Login())
        return TStartupEnd::LoginCancelled;
    if (!dm->CompleteAfterLogin())
        return TStartupEnd::ConnectionFailed;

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

} // namespace

int StartupExitCode(TStartupEnd end)
{
    switch (end) {
    case TStartupEnd::Finished:
    case TStartupEnd::ManagerClosed:
    case TStartupEnd::LoginCancelled:
        return 0;
    case TStartupEnd::ConnectionFailed:
    case TStartupEnd::NotAvailable:
    case TStartupEnd::Failed:
        break;
    }
    return 1;
}

TStartupEnd RunStartup(bool runLoop)
{
    try {
        return runSteps(runLoop);
    } catch (const EStartupFailure&) {
        // Shows no message, because this exception stands for a failure that was already reported.
        return TStartupEnd::Failed;
    } catch (...) {
        ReportStartupFailure(QStringLiteral("程序启动失败：") + ExceptionText(std::current_exception()));
        return TStartupEnd::Failed;
    }
}

int RunProgram(QApplication& app)
{
    app.setApplicationName(QStringLiteral("岚栎进销存精简版"));
    app.setQuitOnLastWindowClosed(true);
    const TStartupEnd end = RunStartup(true);
    // The window goes before the data module, so dm still exists while the window's destructors
    // run.
    delete frmMain;
    frmMain = nullptr;
    delete dm;
    dm = nullptr;
    return StartupExitCode(end);
}
