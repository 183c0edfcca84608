/*
 * Reports an exception that escapes an action or an event handler on stderr and in an error box,
 * with GuardedCall and notify both passing it to ShowEscapedException.
 */
#include "framework/AppGuard.h"

#include "ui/Startup.h"

#include "core/IniFile.h"
#include "ui/UnitMsgDialog.h"
#include "core/db/TAdoConnection.h"

#include <cstdio>

namespace {
bool gShowingEscaped = false;
} // namespace

void ShowEscapedException(const std::exception_ptr& e)
{
    const QString text = ExceptionText(e);
    std::fprintf(stderr, "jxc: %s\n", qPrintable(text));
    if (gShowingEscaped)
        return;
    gShowingEscaped = true;
    // A failure of the box itself is swallowed, so the flag is cleared on each path and nothing is
    // thrown out of the caller's catch block.
    try {
        ShowError(text);
    } catch (...) {
    }
    gShowingEscaped = false;
}

bool GuardedCall(const std::function<void()>& action)
{
    try {
        action();
        return true;
    } catch (...) {
        ShowEscapedException(std::current_exception());
    }
    return false;
}

TGuardedApplication::TGuardedApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool TGuardedApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        ShowEscapedException(std::current_exception());
    }
    return false;
}
