#pragma once
// Every modal dialog and message box of the program is shown through
// ExecModal. Tests install a driver that answers boxes and fills dialogs
// without a nested event loop.
#include <QDialog>
#include <functional>

using TModalDriver = std::function<int(QDialog&)>;

// Shows the dialog modally (or hands it to the installed driver) and returns
// its result code (QDialog::Accepted / Rejected or the dialog's own).
int ExecModal(QDialog& dlg);
// Installs a driver; an empty function restores the real modal loop.
// Returns the driver that was installed before.
TModalDriver SetModalDriver(TModalDriver driver);
