/*
 * Shows a dialog through a swappable handler kept in a function-local static, which is built on
 * first use.
 */
#include "core/Dialogs.h"

namespace {
TModalDriver& driver()
{
    static TModalDriver d;
    return d;
}
} // namespace

int ExecModal(QDialog& dlg)
{
    if (driver())
        return driver()(dlg);
    return dlg.exec();
}

TModalDriver SetModalDriver(TModalDriver d)
{
    TModalDriver old = std::move(driver());
    driver() = std::move(d);
    return old;
}
