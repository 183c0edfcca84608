#include "framework/AppGuard.h"

#include "core/IniFile.h"
#include "core/UnitMsgDialog.h"
#include "core/db/TAdoConnection.h"

#include <cstdio>

namespace {
bool gShowingEscaped = false;
} // namespace

QString ExceptionText(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const EDatabaseError& x) {
        return x.Message();
    } catch (const EFileWriteError& x) {
        return x.Message();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    } catch (...) {
    }
    return QStringLiteral("未知错误。");
}

void ShowEscapedException(const std::exception_ptr& e)
{
    const QString text = ExceptionText(e);
    std::fprintf(stderr, "jxc: %s\n", qPrintable(text));
    if (gShowingEscaped)
        return;
    gShowingEscaped = true;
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
