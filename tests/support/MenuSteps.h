#pragma once
// Steps of the tests that walk the program from its main menu: the
// program started on a program folder of its own, the operator "admin"
// logged in on the open account set, the main window created and shown, a
// page opened by its menu item, and the program ended.
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitLogin.h"
#include "framework/UnitMain.h"
#include "support/Fixtures.h"
#include "ui/MainWindow.h"
#include "TestDirs.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <memory>
#include <optional>

namespace testing_support {

// The settings file of a first run: prices and money with two decimals,
// whole quantities, the start tip on, no stock warning.
inline constexpr char kFirstRunSettings[] = "[FloatSet]\nPriceSet=0.00\nMoneySet=0.00\nCountSet=0.\n"
                                            "[SysSet]\nSysTip=1\nStartWarning=0\nFirstRun=1\n";

// The program on `app`: a fresh account set, `settings` as its settings
// file read into the run-time settings, with `reports` the printout
// templates of the source tree in its Reports folder, and the data module
// connected to the account set; false when it cannot connect.
inline bool StartProgramIn(TempAppFolder& app, const char* settings, bool reports = false)
{
    app.CreateAccountSet();
    app.WriteFile(kSettingsFileName, settings);
    LoadRunTimeSettings(app.file(kSettingsFileName), app.path());
    if (reports) {
        app.CopyReports();
    }
    Tdm::SetProgramFolder(app.path());
    AccountSetName = QStringLiteral("默认账套");
    gEngine = TEngine::File;
    delete dm;
    dm = new Tdm;
    return dm->DataModuleCreate();
}

// The main window and the data module gone, the program folder forgotten.
inline void EndProgram()
{
    delete frmMain;
    frmMain = nullptr;
    delete dm;
    dm = nullptr;
    Tdm::SetProgramFolder(QString());
}

// Logs "admin" in on dm's account set with the settings file `settings` and
// creates and shows the main window; null when either fails.
inline TfrmMain* LogInAndShowMainWindow(const QString& settings)
{
    TLoginService login(dm->ADOCon);
    if (login.Login(QStringLiteral("admin"), QStringLiteral("超级管理员"), QString(), settings) !=
        TLoginService::TLoginResult::LoggedIn)
        return nullptr;
    auto* main = static_cast<TfrmMain*>(CreateMainWindow());
    if (main)
        main->show();
    return main;
}

// Chooses the menu item `item` as the operator does and returns the page of
// `pageClass` it opened; null when the item is missing or disabled.
inline QWidget* OpenFromMenu(TfrmMain* main, const QString& item, const QString& pageClass)
{
    QAction* a = main->MenuItem(item);
    if (!a || !a->isEnabled())
        return nullptr;
    a->trigger();
    return main->OpenPage(pageClass);
}

// The program of a test that walks it from its main menu: the run-time
// settings kept while it runs, a program folder of its own.
class ProgramRoad {
public:
    // Starts the program on a fresh account set with the settings of a
    // first run and `moreSysSet`, lines of its section [SysSet]; with
    // `reports` the printout templates in place. False when it cannot.
    bool Start(const QByteArray& moreSysSet = {}, bool reports = false)
    {
        kept_.emplace();
        app_ = std::make_unique<TempAppFolder>();
        return StartProgramIn(*app_, (kFirstRunSettings + moreSysSet).constData(), reports);
    }
    // "admin" logged in and the main window shown; null when that fails.
    TfrmMain* ShowMain()
    {
        main_ = LogInAndShowMainWindow(app_->file(kSettingsFileName));
        return main_;
    }
    // The page of `pageClass` that the menu item `item` opens; null when the
    // item is missing or disabled.
    QWidget* Open(const QString& item, const QString& pageClass) { return OpenFromMenu(main_, item, pageClass); }
    // The program ended, its folder removed, the settings put back.
    void End()
    {
        EndProgram();
        main_ = nullptr;
        app_.reset();
        kept_.reset();
        gEngine = TEngine::File;
    }

    TempAppFolder& app() { return *app_; }
    TfrmMain* main() const { return main_; }

private:
    std::optional<KeptRunSettings> kept_;
    std::unique_ptr<TempAppFolder> app_;
    TfrmMain* main_ = nullptr;
};

} // namespace testing_support
