#pragma once
// The root form of every window of the program except the main window, the
// login form and the two operator forms: the program's background colour,
// centred on the main window, and one keyboard rule: Enter moves the focus
// to the next control in tab order.
//
// Modal editors run as dialogs; tabbed pages are the same classes embedded
// in the main window (window flag Qt::Widget). The form sees every key press
// aimed at it or one of its controls before the control does (an
// application event filter), so Enter never reaches an edit, not even a
// multi-line one.
#include <QDialog>

class QKeyEvent;

class TfrmBase : public QDialog {
    Q_OBJECT
public:
    static constexpr QRgb BackgroundColor = 0xFFE7E7EB; // RGB(231, 231, 235)

    explicit TfrmBase(QWidget* parent = nullptr, Qt::WindowFlags f = Qt::WindowFlags());

    // Centres the window on the main window (frmMain, when shown), else on
    // its parent's window, else on the screen. Done at every show of a
    // top-level form, which then is kept whole on the screen (KeepOnScreen).
    void CentreOnMainForm();
    // Centres the window on the screen (the busy box of the connection steps
    // and of the spreadsheet export).
    void CentreOnDesktop();

    // Moves the focus to the next focusable control of this form in tab
    // order, wrapping at the end, as the dialog's next-control step does.
    void FocusNextControl();

protected:
    // Sees every key press aimed at the form or one of its controls before
    // the control does; true consumes the key. The base moves the focus on
    // Enter (and inserts nothing) while FEnterMovesFocus is set, except when
    // a button has the focus (Enter clicks it). Forms that handle Enter
    // themselves clear FEnterMovesFocus or override this handler.
    virtual bool FormKeyPress(QKeyEvent* e);
    bool FEnterMovesFocus = true;

    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* e) override;
    // An embedded page takes neither Esc (which would hide it) nor the
    // dialog's default-button Enter.
    void keyPressEvent(QKeyEvent* e) override;
};
