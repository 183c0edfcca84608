#pragma once
// Steps of the tests that walk the program from its main menu: the
// operator "admin" logged in on the open account set, the main window
// created and shown, a page opened by its menu item.
#include "core/RunState.h"
#include "ui/UnitLogin.h"
#include "framework/UnitMain.h"

#include <QAction>

namespace testing_support {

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

} // namespace testing_support
