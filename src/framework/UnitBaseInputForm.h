#pragma once
// The frame of every modal editor and document entry form: the code field,
// the Save, Add and Close buttons along the bottom, Esc to close, the input
// method of the settings on every edit field, and the dimming layer over the
// main window while the editor exists.
//
// Layout: the fields panel pnlClient (a grid, layFields; row 0 holds the
// label "编码" and edtCode), a separating line, then the buttons right-aligned.
// Descendants add their fields to layFields (AddField) or place their own
// widgets into pnlClient. The window has a fixed size (its layout's size);
// an entry form that keeps its window size lifts that.
//
// A creator makes the editor without an owner, puts it into a mode (the
// descendants' AddRecord, EditRecord, ViewRecord, which show it through
// ShowModal), and frees it when it has closed.
#include "ui/UnitBaseForm.h"
#include "ui/UnitLayer.h"

#include <QPointer>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class QPixmap;
// The "..." of a picker button at the right end of an edit.
QPixmap PickerEllipsisPixmap();

class TfrmBaseInput : public TfrmBase {
    Q_OBJECT
public:
    explicit TfrmBaseInput(QWidget* parent = nullptr);
    ~TfrmBaseInput() override;

    // Shows the form modally (ExecModal) and returns its result.
    int ShowModal();

    QWidget* pnlClient;
    QGridLayout* layFields;
    QLabel* lbCode;       // "编码", the code field's label
    QLineEdit* edtCode;
    QFrame* Bevel1;       // the line above the buttons
    QHBoxLayout* layButtons;
    QPushButton* btnSave; // "保存(&S)"
    QPushButton* btnAdd;  // "新增(&A)", disabled at creation
    QPushButton* btnClose; // "关闭(&C)"

    // Adds a labelled field as the next row of layFields (label on the
    // left); returns the label.
    QLabel* AddField(const QString& caption, QWidget* field, int columnSpan = 1);

    // The layer this editor put up, or null when another window dims the
    // main window already (or there is no main window).
    TfrmLayer* Layer() const { return frmLayer.data(); }

public Q_SLOTS:
    virtual void btnCloseClick();

protected:
    // Enter moves to the next control (the root form); Esc closes the form
    // without saving.
    bool FormKeyPress(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    // Gives every edit field the input method of the settings (gIME).
    void ApplyInputMethod();

private:
    QPointer<TfrmLayer> frmLayer;
};
