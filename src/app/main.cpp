#include "core/QtChinese.h"
#include "ui/Startup.h"
#include "core/UnitDm.h"
#include "ui/UnitLogin.h"
#include "ui/UnitNetConfig.h"
#include "ui/WindowServices.h"
#include "core/Version.h" // generated
#include "framework/AppGuard.h"
#include "framework/UnitClose.h"
#include "framework/UnitMain.h"

#include <cstdio>
#include <cstring>

int main(int argc, char** argv)
{
    // Answered on the terminal without a window (and without a display),
    // for packages, scripts and a user who asks.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("jxc %s\n", JXC_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("用法：jxc [--version | --help]\n"
                    "记录商品的采购、销售、库存和往来收付款（不带选项时打开程序窗口）。\n\n"
                    "  --version   显示版本号后退出\n"
                    "  -h, --help  显示本说明后退出\n\n"
                    "详见 man jxc。\n");
        return 0;
    }
    UseChineseSystemLocale(); // before anything reads the system locale
    TGuardedApplication app(argc, argv);
    LoadQtChineseTranslation(app);
    InstallWindowServices();
    Tdm::ShowNetConfig = ShowNetConfigDialog;
    StartupSteps().Login = RunLogin;
    StartupSteps().CreateMainWindow = CreateMainWindow;
    TfrmMain::ConfirmExit = ConfirmProgramExit;
    return RunProgram(app);
}
