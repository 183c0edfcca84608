/*
 * Carries the steps shared by the editors of coded records; the differences come from a TCodedKind
 * and from the hooks a derived editor overrides. Adding prepares empty fields and opens the
 * window, while editing and viewing first load the list's current row. Both kinds of save pass
 * through store, which shows a failure as a warning and otherwise re-reads the stored row into the
 * list's record set. A code change goes its own way, straight to the kind's rule, and closes the
 * editor.
 */
#include "basicinfo/CodedEdit.h"

#include "basicinfo/PinyinCode.h"
#include "ui/FormRoutines.h"
#include "ui/InputPrompt.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

// Only a reference to the kind is kept, so it must outlive the editor; the entries returned by
// CodedKind do.
TfrmCodedEdit::TfrmCodedEdit(const TCodedKind& kind, QWidget* parent) : TfrmBaseBaseInfoInput(parent), kind_(kind)
{
    setObjectName(kind_.editFormName);
    QWidget* p = pnlClient;

    // The code with its change button.
    lbCode->setText(kind_.codeLabel);
    lbCode->setStyleSheet(QStringLiteral("color: red;"));
    btn1 = AddCodeChangeButton();

    edtName = NewInfoEdit(p, "edtName");
    edtIMCode = NewInfoEdit(p, "edtIMCode");
    edtIMCode->setReadOnly(true);
    edtIMCode->setStyleSheet(QStringLiteral("QLineEdit { background: #e4e4e4; }"));
    edtIMCode->setFocusPolicy(Qt::NoFocus);

    // textChanged also fires for setText, so loading a name from a row fills the initials just as
    // typing does.
    connect(edtName, &QLineEdit::textChanged, this, [this] { edtNameChange(); });
    connect(btn1, &QToolButton::clicked, this, [this] { btn1Click(); });
}

// The switch is read through its pointer on every call, so a changed setting counts from the next
// step on.
bool TfrmCodedEdit::AutoCode() const { return *kind_.autoCodeSwitch == 1; }

TRecordSet& TfrmCodedEdit::ListRecordSet() const { return dm->*kind_.listRecordSet; }

void TfrmCodedEdit::edtNameChange() { edtIMCode->setText(StoredIMCode(kind_.table, edtName->text())); }

void TfrmCodedEdit::PickOnly(QComboBox* c)
{
    c->installEventFilter(this);
    pickOnly_.append(c);
}

void TfrmCodedEdit::AddField(int row, int col, const QString& caption, QWidget* w, bool required, int span)
{
    // The label takes column col and the field starts at col + 1: at col 0 with span 3 the field
    // covers columns 1 to 3.
    layFields->addWidget(NewInfoLabel(pnlClient, caption, w, required), row, col);
    layFields->addWidget(w, row, col + 1, 1, span);
}

void TfrmCodedEdit::ChainTabOrder(const QList<QWidget*>& order)
{
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
}

bool TfrmCodedEdit::eventFilter(QObject* o, QEvent* e)
{
    if (e->type() == QEvent::KeyPress && pickOnly_.contains(o)) {
        // Arrow keys carry no text and Enter or Tab carry control characters, so they pass on to
        // the base class; a letter, digit or space is swallowed here.
        const QString t = static_cast<QKeyEvent*>(e)->text();
        if (!t.isEmpty() && t.at(0).isPrint())
            return true;
    }
    return TfrmBaseBaseInfoInput::eventFilter(o, e);
}

void TfrmCodedEdit::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    PrepareAdd();
    edtCode->setFocus();
    if (AutoCode()) {
        // A drawn code is not typed over, so the field is disabled and the focus moves on to the
        // name.
        edtCode->setEnabled(false);
        FillAutoCode();
        edtName->setFocus();
    }
    ShowModal();
}

void TfrmCodedEdit::btnAddClick()
{
    TfrmBaseBaseInfoInput::btnAddClick();
    if (AutoCode())
        edtName->setFocus();
}

void TfrmCodedEdit::showRow(bool editing)
{
    // When the row cannot be loaded, no window opens.
    if (!LoadCurrent())
        return;
    Loaded();
    btn1->setVisible(editing);
    if (editing)
        edtName->setFocus();
    ShowModal();
}

void TfrmCodedEdit::EditRecord(const QString& ACode)
{
    // Tested before the base class is called, so an empty or closed list leaves the editor
    // untouched.
    if (!ListRecordSet().Active() || ListRecordSet().IsEmpty())
        return;
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    showRow(true);
}

void TfrmCodedEdit::ViewRecord(const QString& ACode)
{
    if (!ListRecordSet().Active() || ListRecordSet().IsEmpty())
        return;
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    showRow(false);
}

void TfrmCodedEdit::ShowStored(const QString& code)
{
    TRecordSet& rs = ListRecordSet();
    if (rs.Active())
        rs.RefreshRow(dm->ADOCon, kind_.codeColumn, code, kind_.rowSql(), {{QStringLiteral("sCode"), code}});
}

bool TfrmCodedEdit::reportFailure(const std::exception& e)
{
    ShowWarning(QStringLiteral("提示：") + ExceptionMessage(e));
    // The constant false lets a caller show the error and report failure in one return statement.
    return false;
}

bool TfrmCodedEdit::store(void (TfrmCodedEdit::*write)())
{
    try {
        (this->*write)();
    } catch (const std::exception& e) {
        return reportFailure(e);
    }
    // What follows the store only once the record is stored.
    Stored();
    // The record is already stored here, so a failed re-read is shown but the result stays true;
    // false would report the save itself as failed.
    try {
        ShowStored(edtCode->text().trimmed());
    } catch (const std::exception& e) {
        reportFailure(e);
    }
    return true;
}

bool TfrmCodedEdit::SaveAddRecord()
{
    if (AutoCode()) {
        // Drawn again now: a code another workstation took meanwhile is skipped.
        const QString code = dm->GetAutoCode(kind_.table, kind_.codeColumn, kind_.codeLetter);
        if (code.isEmpty())
            return false; // the data module has shown why
        // InsertRecord takes the code from this field, so it must be set before store runs.
        edtCode->setText(code);
    }
    return store(&TfrmCodedEdit::InsertRecord);
}

bool TfrmCodedEdit::SaveEditRecord() { return store(&TfrmCodedEdit::UpdateRecord); }

void TfrmCodedEdit::btn1Click()
{
    QString newCode;
    if (!InputQuery(QStringLiteral("编码修改"), QStringLiteral("请输入一个新的编码"), newCode,
                    TextColumnWidth(kind_.table, kind_.codeColumn)))
        return;
    newCode = newCode.trimmed();
    if (newCode.isEmpty())
        return;
    try {
        if (kind_.codeExists(dm->ADOCon, newCode)) {
            ShowWarning(QStringLiteral("系统已存在该编码，请输入另一个。"));
            return;
        }
        // CheckPickableCode returns the reason for a refusal; an empty text means the code is
        // allowed.
        if (const QString refusal = CheckPickableCode(newCode); !refusal.isEmpty()) {
            ShowWarning(refusal);
            return;
        }
        if (!kind_.codeChangeQuestion.isEmpty() && !ShowQuestion(kind_.codeChangeQuestion))
            return;
        // The code field still holds the old code here, so it may be overwritten only after this
        // call.
        kind_.changeCode(dm->ADOCon, edtCode->text(), newCode);
        edtCode->setText(newCode);
        if (ListRecordSet().Active())
            ListRecordSet().Requery();
    } catch (const std::exception& e) {
        ShowInfo(QStringLiteral("错误：") + ExceptionMessage(e));
        return;
    }
    ShowInfo(kind_.codeChangedText);
    close();
}
