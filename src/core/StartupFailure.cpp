/*
 * Turns a caught exception into text and reports it on stderr and in a box.
 */
#include "core/StartupFailure.h"

#include "core/IniFile.h"
#include "core/UserNotice.h"
#include "core/db/TAdoConnection.h"

#include <cstdio>

QString ExceptionText(const std::exception_ptr& e)
{
    try {
        // Rethrowing a null pointer is undefined, so an empty one falls through to the generic
        // text.
        if (e)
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

void ReportStartupFailure(const QString& message)
{
    std::fprintf(stderr, "jxc: %s\n", qPrintable(message));
    std::fflush(stderr);
    ShowError(message, QStringLiteral("错误提示"));
}
