#pragma once
// The editor of one record of basic information (goods, goods classes,
// partners, employees, bank accounts, fee items) and of the simple money
// records: the editor's mode and the save protocol.
//
// A concrete editor fills in the virtual operations:
//   CheckInput      validates; on the first fault shows a warning, focuses
//                   the field and returns false (the save ends silently)
//   SaveAddRecord   stores a new record: true on success, throws on a
//                   database error
//   SaveEditRecord  updates the edited record, the same way
//   AddRecord, EditRecord(code), ViewRecord(code)
//                   call the base first (mode, caption, emptied or locked
//                   fields), then set defaults or load the record, then show
//                   the form (ShowModal); the base operations never show it.
//
// The Save button runs btnSaveClick (UnitBaseEditorRules.h): a new record
// saved keeps the form open for the next one (btnAddClick: emptied fields,
// a fresh automatic code); an edited record saved closes it. The base never
// enables btnAdd again; an editor that offers it enables it itself.
#include "framework/UnitBaseEditorRules.h"
#include "framework/UnitBaseInputForm.h"

#include <exception>

class QToolButton;

class QKeyEvent;
// The key filter of an amount field of an editor: true when the key would
// type anything but ASCII digits and "." (and "-" with `minus`); Backspace,
// Tab, Enter and keys that type nothing pass.
bool DropsAmountKey(const QKeyEvent* e, bool minus);

class QLabel;
class QLineEdit;

// The editors' building blocks: a one-line edit named `name`, and the label
// of a field (right-aligned, red when the field must be filled).
QLineEdit* NewInfoEdit(QWidget* parent, const char* name, int minWidth = 160);
QLabel* NewInfoLabel(QWidget* parent, const QString& text, QWidget* buddy, bool required = false);

// Opens a new editor of class E and runs `op` on it (its AddRecord,
// EditRecord or ViewRecord); when the editor cannot open, says
// "打开窗体失败。" and why.
void ShowOpenFailure(const std::exception& e);
template <class E, class F>
void RunEditorForm(F&& op)
{
    try {
        E editor(nullptr);
        op(editor);
    } catch (const std::exception& e) {
        ShowOpenFailure(e);
    }
}

class TfrmBaseBaseInfoInput : public TfrmBaseInput {
    Q_OBJECT
public:
    explicit TfrmBaseBaseInfoInput(QWidget* parent = nullptr);

    // otAdd, caption "新增记录", fields emptied (ClearInput).
    virtual void AddRecord();
    // otEdit, code field and Add button disabled, caption "修改记录".
    virtual void EditRecord(const QString& ACode);
    // Every control locked but Close and Print (LockInput), otView,
    // caption "查看记录".
    virtual void ViewRecord(const QString& ACode);

    TOpType Opt() const { return FOpt; }

    // "修改记录" (shown in view mode where the editor names its kind): the
    // operation log's rows of the record looked at.
    QPushButton* btnHistory = nullptr;

public Q_SLOTS:
    // Prepares the form for a new record: otAdd, caption "新增记录", fields
    // emptied, focus on the code field (when visible and enabled), Save
    // enabled and Add disabled, then the automatic code of the form's name.
    virtual void btnAddClick();
    // The save protocol.
    virtual void btnSaveClick();

protected:
    virtual bool SaveAddRecord() { return true; }
    virtual bool SaveEditRecord() { return true; }
    // False ends the save (the fault has been shown).
    virtual bool CheckInput() { return true; }

    // The automatic code of this editor (AutoCodeRuleFor its object name)
    // into edtCode; nothing when no rule applies.
    void FillAutoCode();

    // Puts a "..." button (object name "btn1", hidden, never focused) to the
    // right of the code field, for the editors whose code can be changed in
    // every document that names it; returns the button.
    QToolButton* AddCodeChangeButton();

    // The log's kind of the records edited (a table: "ZlSpInfo"), empty
    // for an editor whose records the log does not key by its code field;
    // and the record's key as the log keys it (the code field's text).
    virtual QString HistoryKind() const { return QString(); }
    virtual QString HistoryKey() const;

    TOpType FOpt = otAdd;
};
