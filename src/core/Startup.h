#pragma once
// The program entry: display formats, the start switches, the account set,
// the data module, then the login and the main window.
#include <QString>
#include <QWidget>
#include <functional>

// The steps that later parts of the program supply. A step that is not
// installed ends the start with a message saying what is missing.
struct TStartupSteps {
    // The account-set manager: sets AccountSetName; false when closed
    // without choosing.
    std::function<bool()> SelectAccountSet;
    // The login: sets CurUserCode and CurUserName; false when cancelled.
    std::function<bool()> Login;
    // Creates the main window with its home page; the start then runs the
    // event loop until it closes.
    std::function<QWidget*()> CreateMainWindow;
};
TStartupSteps& StartupSteps();

enum class TStartupEnd {
    Finished,          // the main window ran and closed
    ManagerClosed,     // the account-set manager was closed without choosing
    ConnectionFailed,  // the data module could not connect
    LoginCancelled,
    NotAvailable,      // a step is not part of this build yet
};

// Steps 2 to 11 of the start, on an existing QApplication. `runLoop`
// false leaves the event loop to the caller (tests).
TStartupEnd RunStartup(bool runLoop = true);

class QApplication;
// The whole program on the application object the entry made: its title,
// the start, the event loop; the exit code.
int RunProgram(QApplication& app);
