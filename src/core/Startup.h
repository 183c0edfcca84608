#pragma once
// The program entry: display formats, the start switches, the account set,
// the data module, then the login and the main window.
#include <QString>
#include <QWidget>
#include <exception>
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

// Raised by a step that has shown its failure already: the start ends as
// failed and shows nothing more.
class EStartupFailure : public std::exception {
public:
    const char* what() const noexcept override { return "start-up failed"; }
};

// The one place where a failure of the start becomes a message: the error
// box with `message`, also written to the standard error stream so that an
// unattended start leaves its reason.
void ReportStartupFailure(const QString& message);
// The text of an exception caught during the start: the message of a
// database or file error, what() of any other, "未知错误。" else.
QString ExceptionText(const std::exception_ptr& e);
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
