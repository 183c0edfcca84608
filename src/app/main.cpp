#include "core/QtChinese.h"
#include "ui/Startup.h"
#include "core/UnitDm.h"
#include "ui/UnitLogin.h"
#include "ui/UnitNetConfig.h"
#include "ui/ReadOnlyInput.h"
#include "ui/WindowServices.h"
#include "core/Version.h" // generated
#include "framework/AppGuard.h"
#include "framework/UnitClose.h"
#include "framework/UnitMain.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Answered without a display, for packages and scripts.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("jxc %s\n", JXC_VERSION);
        return 0;
    }
    UseChineseSystemLocale(); // before anything reads the system locale
    TGuardedApplication app(argc, argv);
    LoadQtChineseTranslation(app);
    InstallWindowServices();
    InstallReadOnlyInputFilter(app);
    Tdm::ShowNetConfig = ShowNetConfigDialog;
    StartupSteps().Login = RunLogin;
    StartupSteps().CreateMainWindow = CreateMainWindow;
    TfrmMain::ConfirmExit = ConfirmProgramExit;
    return RunProgram(app);
}
