/*
 * Enters, changes, shows and reviews one advance document in a modal form; iBillType has to be set
 * before any of the record calls. Saving runs CheckInput, then store(), which keeps the stored
 * number in savedCode_ and repositions the list. Review requires FIfSave, which only a successful
 * save in this window sets. From then on savedCode_, not the text of edtCode, identifies the
 * document.
 */
#include "money/Unit_YsYfMoneyBill.h"

#include "core/Common.h"
#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "money/AdvanceBill.h"
#include "money/AdvanceKinds.h"
#include "money/AdvancePosting.h"
#include "money/BankComboBox.h"
#include "money/BankRules.h"

#include <QApplication>
#include <QBoxLayout>
#include <QDateEdit>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>

using namespace Qt::StringLiterals;

TfrmYsYfMoneyBill::TfrmYsYfMoneyBill(QWidget* parent)
    : TfrmMoneyEdit(u"frmYsYfMoneyBill"_s, u"QLineEdit { background: #e0e0e0; }"_s, true,
                    QApplication::style()->standardIcon(QStyle::SP_FileDialogContentsView), parent)
{
    edtBank = new TBankComboBox(pnlClient);
    edtBank->setObjectName(u"edtBank"_s);
    // The accounts are read when the box calls Refill, not once at construction.
    edtBank->Refill = [] { return BankAccountItems(dm->ADOCon); };
    edtCustom = MakePickerField(u"edtCustom"_s, [this] { edtCustomRightButtonClick(); });
    MakeAmountField();
    MakeManField();
    MakeNoteField(u"YSYFMoney"_s, u"yyNote"_s);

    AddField(u"业务日期"_s, dDate);
    AddField(u"结算帐户"_s, edtBank);
    AddField(u"往来单位"_s, edtCustom);
    AddField(u"本次金额"_s, edtMoney);
    AddField(u"经手人"_s, edtMan);
    AddField(u"摘要说明"_s, edtNote);

    btnSH = new QPushButton(u"审核(&Y)"_s, this);
    btnSH->setObjectName(u"btnSH"_s);
    layButtons->insertWidget(layButtons->indexOf(btnSave) + 1, btnSH);
    connect(btnSH, &QPushButton::clicked, this, &TfrmYsYfMoneyBill::btnSHClick);

    // Each call places its second widget after its first, so the chain must run in this order. The
    // account comes before the date here, although the date is the first field added.
    setTabOrder(edtBank, dDate);
    setTabOrder(dDate, edtCustom);
    setTabOrder(edtCustom, edtMoney);
    setTabOrder(edtMoney, edtMan);
    setTabOrder(edtMan, edtNote);
    setTabOrder(edtNote, btnSave);

    // Creation.
    FIfSave = false;
    // Starting another document becomes possible only after a new one has been saved.
    btnAdd->setEnabled(false);
    edtBank->setFocus();
}

void TfrmYsYfMoneyBill::emptyFields()
{
    const TAdvanceKind& k = AdvanceKind(iBillType);
    try {
        // The number shown is a proposal: store(true) passes none and displays the one SaveAdvance
        // returns. If it cannot be fetched, the field stays blank and the rest of the form is
        // still prepared.
        edtCode->setText(dm->GetBillCode(u"YSYFMoney"_s, u"BillCode"_s, k.numberPrefix).trimmed());
    } catch (const std::exception& e) {
        edtCode->clear();
        ShowError(ExceptionMessage(e));
    }
    dDate->setDate(QDate::currentDate());
    edtBank->SetAccountText(QString());
    edtCustom->clear();
    edtMoney->clear();
    // The default handler is proposed, also after 新增.
    edtMan->setText(gDefaultEmp);
    edtNote->clear();
}

void TfrmYsYfMoneyBill::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    emptyFields();
    btnSave->setEnabled(true);
    btnAdd->setEnabled(false);
    edtBank->setFocus();
    // ShowModal comes last because it returns only when the window closes.
    ShowModal();
}

void TfrmYsYfMoneyBill::btnAddClick()
{
    TfrmBaseBaseInfoInput::btnAddClick();
    // The window is reused, so the previous document's saved flag and number must go; otherwise
    // the review button would act on that document.
    FIfSave = false;
    savedCode_.clear();
    setWindowTitle(u"新增记录"_s);
    emptyFields();
    btnSave->setEnabled(true);
    // A successful review switched this button off.
    btnSH->setEnabled(true);
    btnAdd->setEnabled(false);
    edtBank->setFocus();
}

bool TfrmYsYfMoneyBill::load(const QString& code)
{
    TStoredAdvance st;
    try {
        // False means either no such document or a database error, the latter already shown. The
        // fields are filled only after a successful read, so a failure leaves them as they were.
        if (!LoadAdvance(dm->ADOCon, iBillType, code, st))
            return false;
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
        return false;
    }
    edtCode->setText(st.input.billCode);
    dDate->setDate(st.input.date);
    edtCustom->setText(st.input.partner);
    edtBank->SetAccountText(st.input.account);
    edtMan->setText(st.input.handler);
    edtMoney->setText(st.input.amount);
    edtNote->setText(st.input.note);
    return true;
}

void TfrmYsYfMoneyBill::EditRecord(const QString& ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    btnSave->setEnabled(true);
    QString code = ACode.trimmed();
    // Without a number, the current row of the kind's list is taken. When there is no open list or
    // no row, the form is not shown at all.
    if (code.isEmpty()) {
        TRecordSet* rs = dm->FindRecordSet(AdvanceKind(iBillType).listRecordSet);
        if (!rs || !rs->Active() || rs->IsEmpty() || rs->CurrentRow() < 0)
            return;
        code = rs->FieldByName(u"BillCode"_s).AsString().trimmed();
    }
    if (!load(code))
        return;
    // Set only once the document is loaded, since store(false) writes to this number. FIfSave
    // stays false, so even an existing draft must be saved here before it can be reviewed.
    savedCode_ = code;
    edtBank->setFocus();
    ShowModal();
}

void TfrmYsYfMoneyBill::ViewRecord(const QString& ACode)
{
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    // The buttons that work with savedCode_ are hidden, so viewing leaves it unset.
    btnSave->hide();
    btnSH->hide();
    btnAdd->hide();
    load(ACode.trimmed());
    ShowModal();
}

bool TfrmYsYfMoneyBill::CheckInput()
{
    // Checks run on a copy. Clearing a name below makes CheckAdvance see it as blank, while the
    // window keeps what the operator entered.
    TAdvanceInput in{edtCode->text(), dDate->date(), edtBank->AccountText(), edtCustom->text(),
                     edtMoney->text(), edtMan->text(), edtNote->text()};
    // The partner and the handler the pickers gave count only while a
    // partner of that code and an employee of that name are stored.
    if (!PickedHandlerStored(in.handler))
        in.handler.clear();
    // The partner text is code, ")" and name: from "C01)Smith" only "C01" is looked up.
    if (!PickedPartnerStored(StrBefore(in.partner, u")"_s)))
        in.partner.clear();
    const TAdvanceCheck c = CheckAdvance(in, FOpt == otAdd);
    if (c.ok())
        return true;
    ShowWarning(c.message);
    // Focus moves to the field at fault; a fault without a case here leaves it where it was.
    switch (c.fault) {
    case TAdvanceCheck::acNumber: edtCode->setFocus(); break;
    case TAdvanceCheck::acAccount: edtBank->setFocus(); break;
    case TAdvanceCheck::acHandler: edtMan->setFocus(); break;
    case TAdvanceCheck::acBlankAmount:
    case TAdvanceCheck::acBadAmount: edtMoney->setFocus(); break;
    default: break;
    }
    return false;
}

void TfrmYsYfMoneyBill::refreshList()
{
    TRecordSet* rs = dm->FindRecordSet(AdvanceKind(iBillType).listRecordSet);
    // The form also works without an open list; then there is nothing to refresh.
    if (!rs || !rs->Active())
        return;
    try {
        rs->Requery();
        rs->Locate(u"BillCode"_s, savedCode_);
    } catch (const EDatabaseError&) {
        // The list says so at its next refresh.
    }
}

bool TfrmYsYfMoneyBill::store(bool adding)
{
    // Adding passes an empty number, editing the number loaded or last saved, never the displayed
    // text.
    const TAdvanceInput in{adding ? QString() : savedCode_, dDate->date(), edtBank->AccountText(), edtCustom->text(),
                           edtMoney->text(), edtMan->text(), edtNote->text()};
    try {
        const TAdvanceSave r = SaveAdvance(dm->ADOCon, iBillType, in, CurUserName, adding);
        if (r.result != asSaved) {
            ShowWarning(u"提示："_s + AdvanceSaveText(r.result));
            return false;
        }
        // Must be set before refreshList(), which locates this number in the list.
        savedCode_ = r.billCode;
        edtCode->setText(r.billCode);
    } catch (const std::exception& e) {
        ShowWarning(u"提示："_s + ExceptionMessage(e));
        return false;
    }
    // Outside the try block: the document is stored by now, and a list that cannot be reread must
    // not turn that into a failed save.
    refreshList();
    return true;
}

bool TfrmYsYfMoneyBill::SaveAddRecord() { return store(true); }
bool TfrmYsYfMoneyBill::SaveEditRecord() { return store(false); }

void TfrmYsYfMoneyBill::btnSaveClick()
{
    if (!btnSave->isEnabled() || !RunInputChecks([this] { return CheckInput(); }))
        return;
    btnSave->setEnabled(false); // no second save while this one runs
    // Any mode other than add or edit counts as a failure and stores nothing.
    const bool ok = FOpt == otAdd ? SaveAddRecord() : FOpt == otEdit ? SaveEditRecord() : false;
    if (!ok) {
        btnSave->setEnabled(FOpt != otView);
        ShowError(AdvanceTexts::SaveFailed);
        return;
    }
    // btnSave stays off after success: while FOpt is still otAdd, another save would call
    // store(true) again and add a second document.
    if (FOpt == otAdd)
        btnAdd->setEnabled(true);
    FIfSave = true;
    KeepInputState();
    ShowInfo(AdvanceTexts::Saved);
}

bool TfrmYsYfMoneyBill::ConfirmMoneyBill()
{
    // A new document saved here and deleted since on another workstation.
    try {
        // Only a document added here is looked up first; an edited one goes straight to
        // ReviewAdvance.
        if (FOpt == otAdd && !dm->HaveValue(u"YSYFMoney"_s, u"BillCode"_s, savedCode_)) {
            ShowWarning(AdvanceTexts::NotStored);
            return false;
        }
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
        return false;
    }
    const TPostingOutcome r = ReviewAdvance(dm->ADOCon, iBillType, savedCode_, CurUserName);
    // Refreshed before the result is examined, so the list is current after a refused review as
    // well.
    refreshList();
    if (!r.ok()) {
        // The detail, when there is one, takes the place of the general message.
        ShowError(r.detail.isEmpty() ? r.message : r.detail);
        return false;
    }
    // Once reviewed, the document can be neither saved nor reviewed again from this window.
    btnSH->setEnabled(false);
    btnSave->setEnabled(false);
    return true;
}

void TfrmYsYfMoneyBill::btnSHClick()
{
    if (!btnSH->isEnabled())
        return;
    if (!FIfSave) {
        ShowWarning(AdvanceTexts::NotSavedHere);
        return;
    }
    btnSH->setEnabled(false); // no second review while this one runs
    if (ConfirmMoneyBill()) {
        if (FOpt == otAdd)
            btnAdd->setEnabled(true);
        ShowInfo(AdvanceTexts::FormReviewOk);
    } else {
        // Only a failure turns the button on again, allowing another try; after success it stays
        // off. ConfirmMoneyBill has already shown the specific reason, and the general message
        // follows.
        btnSH->setEnabled(true);
        ShowError(AdvanceTexts::FormReviewFailed);
    }
}

void TfrmYsYfMoneyBill::edtCustomRightButtonClick() { PickPartnerInto(edtCustom); }
