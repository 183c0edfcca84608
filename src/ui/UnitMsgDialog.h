#pragma once
// The program's own message box and the routines that show it. Titles by
// kind: "友情提示" (information), "系统警告" (warning), "错误提示" (error),
// "系统询问" (yes/no question).
//
// The routines (ShowInfo, ShowQuestion …, core/UserNotice.h) show it once
// the window services are installed (ui/WindowServices.h): each creates a
// fresh box, shows it modally through ExecModal and frees it before
// returning. While a box exists the main window is dimmed
// (when no layer dims it already).
#include "core/UserNotice.h"
#include "ui/UnitBaseForm.h"
#include "ui/UnitLayer.h"

#include <QString>

class QFrame;
class QLabel;
class QPushButton;
class QToolButton;

// Borderless and white, at least 399 × 187, centred on the main window and
// owned by the window that asks (AskingWindow), so that it stays above an
// editor or entry form that shows it: the
// grey title bar Panel1 (29 px) with lbTitle and the "X" button SpeedButton1,
// the message lbMsg at 36, 56 sized to its text, "是" (btnOK) and "否"
// (btnCancel) at the bottom right, a one-pixel grey frame Shape1. Enter
// answers "是"; Esc and "X" answer "否"; dragging the title bar moves it.
class TfrmMsgDialog : public TfrmBase {
    Q_OBJECT
public:
    static constexpr int MinWidth = 399;
    static constexpr int MinHeight = 187;

    explicit TfrmMsgDialog(QWidget* parent = nullptr);
    ~TfrmMsgDialog() override;

    // Fills in title and message and sizes the box to the message: label
    // width + 120 by label height + 100, at least 399 × 187.
    void SetMessage(const QString& sTitle, const QString& sMsg);
    // SetMessage, "否" shown or hidden, the message beep, then the box
    // modally; true when answered "是".
    bool ShowMessage(const QString& sTitle, const QString& sMsg, bool withCancel = true);
    // The answer so far: true after "是" (false at creation).
    bool Answer() const { return bFlag; }

    QFrame* Panel1;
    QLabel* lbTitle;
    QToolButton* SpeedButton1;
    QLabel* lbMsg;
    QPushButton* btnOK;
    QPushButton* btnCancel;
    QFrame* Shape1;

protected:
    bool FormKeyPress(QKeyEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;

private:
    void Answered(bool yes);
    void LayOut();

    bool bFlag = false;
    QPointer<TfrmLayer> frmLayer; // the layer this box made, or none
};
