#pragma once
// Every modal dialog and message box of the program is shown through
// ExecModal. Tests install a driver that answers boxes and fills dialogs
// without a nested event loop.
#include <QDialog>
#include <QGuiApplication>
#include <QMargins>
#include <functional>

// The wait cursor for as long as it lives.
struct TWaitCursor {
    TWaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~TWaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    TWaitCursor(const TWaitCursor&) = delete;
    TWaitCursor& operator=(const TWaitCursor&) = delete;
};

using TModalDriver = std::function<int(QDialog&)>;

// Shows the dialog modally (or hands it to the installed driver) and returns
// its result code (QDialog::Accepted / Rejected or the dialog's own). The
// dialog is kept whole on its screen (KeepOnScreen) before and when it is
// shown, and is the asking window (AskingWindow) while it runs.
int ExecModal(QDialog& dlg);
// Installs a driver; an empty function restores the real modal loop.
// Returns the driver that was installed before.
TModalDriver SetModalDriver(TModalDriver driver);

// The window that asks now, the parent of the message box or prompt it
// opens: the innermost dialog that ExecModal runs, else the application's
// active modal window, else its active window, else the main window (null
// before the main window exists).
QWidget* AskingWindow();

// The frame the desktop draws around the window (title bar and borders): the
// real one once the window manager has framed it, else that of the main
// window, else a usual title bar and border; none for a frameless window.
QMargins WindowFrameMargins(const QWidget& w);
// Keeps a top-level window whole inside its screen's available area (the
// screen less its panels): a window larger than the area shrinks (not below
// its minimum size), and one that reaches past an edge moves back in, so
// that its title bar is never above the top of the screen. Nothing for a
// widget that is not a window, or a maximised or full-screen one.
void KeepOnScreen(QWidget& w);
