#pragma once
// The program entry: display formats, the start switches, the account set,
// the data module, then the login and the main window.
#include "core/StartupFailure.h"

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
    Failed,            // a step failed; its message was shown
};

// The program's exit status for the way the start ended: 0 when the main
// window ran, the login was cancelled or the manager closed without a
// choice; 1 for every failure.
int StartupExitCode(TStartupEnd end);

// Steps 2 to 11 of the start, on an existing QApplication. `runLoop`
// false leaves the event loop to the caller (tests). Nothing escapes: any
// failure is reported and ends the start at its step.
TStartupEnd RunStartup(bool runLoop = true);

class QApplication;
// The whole program on the application object the entry made: its title,
// the start, the event loop; the exit code.
int RunProgram(QApplication& app);
