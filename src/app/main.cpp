#include "core/Startup.h"
#include "core/UnitLogin.h"
#include "framework/AppGuard.h"
#include "framework/UnitClose.h"
#include "framework/UnitMain.h"

int main(int argc, char** argv)
{
    TGuardedApplication app(argc, argv);
    StartupSteps().Login = RunLogin;
    StartupSteps().CreateMainWindow = CreateMainWindow;
    TfrmMain::ConfirmExit = ConfirmProgramExit;
    return RunProgram(app);
}
