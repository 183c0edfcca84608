#include "core/QtChinese.h"
#include "core/Startup.h"
#include "core/UnitDm.h"
#include "core/UnitLogin.h"
#include "core/UnitNetConfig.h"
#include "framework/AppGuard.h"
#include "framework/UnitClose.h"
#include "framework/UnitMain.h"

int main(int argc, char** argv)
{
    UseChineseSystemLocale(); // before anything reads the system locale
    TGuardedApplication app(argc, argv);
    LoadQtChineseTranslation(app);
    Tdm::ShowNetConfig = ShowNetConfigDialog;
    StartupSteps().Login = RunLogin;
    StartupSteps().CreateMainWindow = CreateMainWindow;
    TfrmMain::ConfirmExit = ConfirmProgramExit;
    return RunProgram(app);
}
