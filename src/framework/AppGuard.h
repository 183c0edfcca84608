#pragma once
// The application guard: an exception that escapes an action is shown in
// the error box (ShowError) and the program goes on.
//
// The program's application object is a TGuardedApplication, which wraps
// the delivery of every event; the main window also runs each menu command
// through GuardedCall, so its commands are guarded under any application
// object.
#include <QApplication>
#include <exception>
#include <functional>

// Runs `action`; when an exception escapes it, shows its text in the error
// box and returns false.
bool GuardedCall(const std::function<void()>& action);

// The text the error box shows for an exception: ExceptionText of
// ui/Startup.h.

// Shows an escaped exception in the error box. While one box is being shown
// a further exception only goes to the standard error stream.
void ShowEscapedException(const std::exception_ptr& e);

// The program's application object: created by the entry in place of a
// plain QApplication.
class TGuardedApplication : public QApplication {
    Q_OBJECT
public:
    TGuardedApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};
