/*
 * Answers two options on the terminal and otherwise starts the graphical program. The normal path
 * sets process-wide state first (file mask, locale), then builds the application object, and then
 * installs the translation, services and input filter on top of it. Last it fills the hooks and
 * hands over to RunProgram, whose result is the exit status.
 */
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

#include <QIcon>

#include <cstdio>
#include <cstring>
#include <sys/stat.h>

// The options count only as the sole argument; with any other arguments startup goes on as usual.
int main(int argc, char** argv)
{
    // Answered without a display, for packages and scripts.
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("jxc %s\n", JXC_VERSION);
        return 0;
    }
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::printf("用法：jxc [--help | --version]\n"
                    "岚栎进销存精简版 %s：记录商品的采购、销售、库存和往来收付款。\n"
                    "不带参数时打开程序的登录窗口（需要图形桌面）。\n"
                    "  -h, --help    显示本说明后退出\n"
                    "  --version     显示版本号后退出\n"
                    "程序的文件夹和服务器的设置见 man jxc 与 man jxc-server。\n",
                    JXC_VERSION);
        return 0;
    }
    // What the program writes (SysSet.ini, its key, account sets, backups,
    // layouts) is its user's alone.
    ::umask(077);
    UseChineseSystemLocale(); // before anything reads the system locale
    TGuardedApplication app(argc, argv);
    app.setWindowIcon(QIcon(QStringLiteral(":/icons/jxc-256.png")));
    QGuiApplication::setDesktopFileName(QStringLiteral("cn.lanli.jxc"));
    LoadQtChineseTranslation(app);
    InstallWindowServices();
    InstallReadOnlyInputFilter(app);
    // These hooks are plain assignments that give the startup and data code its dialogs and main
    // window, so they must be set before RunProgram starts.
    Tdm::ShowNetConfig = ShowNetConfigDialog;
    StartupSteps().Login = RunLogin;
    StartupSteps().CreateMainWindow = CreateMainWindow;
    TfrmMain::ConfirmExit = ConfirmProgramExit;
    return RunProgram(app);
}
