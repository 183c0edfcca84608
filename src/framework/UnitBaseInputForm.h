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
#include <functional>

class QFrame;
class QGridLayout;
class QHBoxLayout;
class QLabel;
class QLineEdit;
class QPushButton;

class QPixmap;
// The "..." of a picker button at the right end of an edit.
QPixmap PickerEllipsisPixmap();

// True when what a picker put into a field names a stored row: a row of
// `table` holds the trimmed `value` in `column` (the partner's code, the
// handler's name ...). A blank value names none. Raises EDatabaseError
// when the read fails.
bool PickedValueStored(const QString& table, const QString& column, const QString& value);
// The same for the handler a field holds: an employee of that name.
bool PickedHandlerStored(const QString& handler);
// The same for a partner's code.
bool PickedPartnerStored(const QString& code);
// Runs a form's checks before its save: a check that reads the database and
// fails there (a lost server connection, say) shows that error's message and
// counts as a refusal, so the form keeps its input.
bool RunInputChecks(const std::function<bool()>& check);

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

    // What the form's fields hold, as one text: the texts of its edits,
    // lists and date fields, the state of its check boxes (an entry form
    // adds its lines). Equal texts: nothing was changed.
    virtual QString InputState() const;
    // What the fields hold now counts as kept: taken when the form shows,
    // after 新增 and after a save.
    void KeepInputState();
    // True when the fields hold something else than when last kept.
    bool HasUnsavedInput() const;
    // The operator closes the form (Esc, 关闭, the window's ×): with
    // unsaved input the question whether to give it up comes first; false
    // when the operator answered 否 (the form stays open).
    bool MayClose();

public Q_SLOTS:
    // 关闭: closes the form, after the question when input is unsaved.
    virtual void btnCloseClick();

protected:
    // Enter moves to the next control (the root form); Esc inside an open
    // cell editor ends only that edit, else it closes the form as 关闭 does.
    bool FormKeyPress(QKeyEvent* e) override;
    bool event(QEvent* e) override;
    void showEvent(QShowEvent* e) override;
    // The window's ×: as 关闭.
    void closeEvent(QCloseEvent* e) override;
    // Gives every edit field the input method of the settings (gIME).
    void ApplyInputMethod();

private:
    QPointer<TfrmLayer> frmLayer;
    QString keptState_;
    bool closeAsked_ = false;
};
