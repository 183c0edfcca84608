/*
 * Adds, changes and shows opening balances, receivable or payable, with one form. iBillType
 * selects both the kind and the list's record set, so it must be set before an entry method runs.
 * prepareNew or load fills the boxes, and input() reads them back for the check and again for the
 * store. Adding and editing go through the list's set, while viewing runs its own query by number.
 */
#include "money/Unit_EditInitMoney.h"

#include "core/Common.h"
#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/db/TRecordSet.h"

#include <QDateEdit>
#include <QLineEdit>

using namespace Qt::StringLiterals;

TfrmEditInitMoney::TfrmEditInitMoney(QWidget* parent)
    : TfrmMoneyEdit(u"frmEditInitMoney"_s, u"background-color: #d4d0c8;"_s, false, QIcon(PickerEllipsisPixmap()),
                    parent)
{
    edtUnit = MakePickerField(u"edtUnit"_s, [this] { edtUnitRightButtonClick(); });
    MakeManField();
    MakeAmountField();
    edtMoney->setStyleSheet(u"background-color: #ffffe1;"_s);
    MakeNoteField(u"ZlInitMoney"_s, u"InNote"_s);

    AddField(u"业务日期"_s, dDate);
    AddField(u"往来单位"_s, edtUnit);
    AddField(u"经办人"_s, edtMan);
    AddField(u"期初金额"_s, edtMoney);
    AddField(u"摘要说明"_s, edtNote);

    setTabOrder(dDate, edtUnit);
    setTabOrder(edtUnit, edtMan);
    setTabOrder(edtMan, edtMoney);
    setTabOrder(edtMoney, edtNote);
    setTabOrder(edtNote, btnSave);
}

// Type 2 is the payables' list; any other value gives the receivables' list.
TRecordSet& TfrmEditInitMoney::listSet() const { return iBillType == 2 ? dm->dsQryYfMoney : dm->dsQryYsMoney; }

void TfrmEditInitMoney::prepareNew()
{
    setWindowTitle(u"新增记录"_s);
    // Set here as well because btnAddClick comes straight to this method without calling the
    // base's handler, and after an edit the mode would otherwise still be the edit's.
    FOpt = otAdd;
    edtCode->setReadOnly(true);
    // The number is fetched before the boxes are cleared: if that throws, partner, handler, amount
    // and note keep their texts, and btnAddClick shows the error.
    edtCode->setText(dm->GetBillCode(u"ZlInitMoney"_s, u"BillCode"_s, kind().prefix).trimmed());
    dDate->setDate(QDate::currentDate());
    for (QLineEdit* e : {edtUnit, edtMan, edtMoney, edtNote})
        e->clear();
    // The default handler is proposed, as in every new document.
    edtMan->setText(gDefaultEmp);
    // A new balance is not stored yet, so it can be saved, but no further one can be started.
    btnSave->setEnabled(true);
    btnAdd->setEnabled(false);
}

void TfrmEditInitMoney::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    prepareNew();
    dDate->setFocus();
    ShowModal();
}

void TfrmEditInitMoney::btnAddClick()
{
    try {
        prepareNew();
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
    }
    dDate->setFocus();
}

// Serves the list's set and the query in ViewRecord alike, so both must deliver the columns read
// here under the same names.
void TfrmEditInitMoney::load(const TRecordSet& rs)
{
    auto text = [&rs](const char* f) { return rs.FieldByName(QString::fromLatin1(f)).AsString().trimmed(); };
    edtCode->setText(text("BillCode"));
    dDate->setDate(rs.FieldByName(u"dDate"_s).AsDate());
    // Rebuilds the form the partner picker delivers: code K01 and name A give "K01)A". An
    // unchanged partner therefore reaches the store looking like a freshly picked one.
    edtUnit->setText(text("UnitCode") + u")"_s + text("TheUnit"));
    edtMan->setText(text("InMan"));
    edtMoney->setText(rs.FieldByName(u"BillMoney"_s).AsMoney().ToString());
    edtNote->setText(text("InNote"));
}

void TfrmEditInitMoney::EditRecord(const QString& ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    const TRecordSet& rs = listSet();
    if (rs.Active() && !rs.IsEmpty() && rs.CurrentRow() >= 0)
        load(rs);
    edtUnit->setFocus();
    ShowModal();
}

void TfrmEditInitMoney::ViewRecord(const QString& ACode)
{
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    try {
        // A set of its own, so viewing does not move the current row of the list.
        TRecordSet rs;
        rs.Open(dm->ADOCon, u"SELECT * FROM ZlInitMoney WHERE BillCode=:sCode"_s, {{u"sCode"_s, ACode.trimmed()}});
        if (!rs.IsEmpty())
            load(rs);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
    ShowModal();
}

TOpeningInput TfrmEditInitMoney::input() const
{
    return {edtCode->text(), dDate->date(), edtUnit->text(), edtMan->text(), edtMoney->text(), edtNote->text()};
}

bool TfrmEditInitMoney::CheckInput()
{
    // A copy: clearing the handler below affects the check alone, and the box keeps the name the
    // operator sees.
    TOpeningInput in = input();
    // The handler the picker gave counts only while an employee of that
    // name is stored; the partner is read inside the store.
    if (!PickedHandlerStored(in.handler))
        in.handler.clear();
    const TOpeningCheck c = CheckOpeningBalance(in);
    if (c.ok())
        return true;
    ShowWarning(c.message);
    // The caret goes to the field the check names; with ofNone the message stands alone and the
    // focus is not moved.
    switch (c.field) {
    case ofCode: edtCode->setFocus(); break;
    case ofUnit: edtUnit->setFocus(); break;
    case ofMan: edtMan->setFocus(); break;
    case ofMoney: edtMoney->setFocus(); break;
    case ofNone: break;
    }
    return false;
}

bool TfrmEditInitMoney::store(bool adding)
{
    try {
        // kind() and listSet() both derive from iBillType, so the kind stored and the list updated
        // belong together.
        const TOpeningOutcome r = adding ? AddOpeningBalance(dm->ADOCon, kind(), input(), CurUserName, &listSet())
                                         : EditOpeningBalance(dm->ADOCon, kind(), input(), CurUserName, &listSet());
        if (r.result == orStored)
            return true;
        // Refusals come back as a result, not as an exception. The two that concern the partner
        // also move the caret there; the rest only show their text.
        ShowWarning(OpeningRefusalText(kind(), r.result));
        if (r.result == orPartnerTaken || r.result == orPartnerMissing)
            edtUnit->setFocus();
    } catch (const EDatabaseError& e) {
        ShowWarning(u"提示："_s + e.Message());
    } catch (const EConvertError& e) {
        ShowWarning(u"提示："_s + ExceptionMessage(e));
    }
    return false;
}

bool TfrmEditInitMoney::SaveAddRecord() { return store(true); }
bool TfrmEditInitMoney::SaveEditRecord() { return store(false); }

void TfrmEditInitMoney::edtUnitRightButtonClick() { PickPartnerInto(edtUnit); }
