/*
 * Adds, changes and shows one bank account in a modal dialog. The entry methods let the base set
 * the mode, fill the boxes and then open the dialog; both save methods go through store, which
 * passes the texts to the bank rules. Editing and viewing take the account from the current row of
 * dm->dsQryBank, and the edit is stored through that same set, so its current row must not move
 * while the dialog is open. A number already in use is caught by a lookup before an add and by the
 * table's unique key on any store.
 */
#include "money/Unit_EditBank.h"

#include "core/Common.h"
#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "money/BankRules.h"

#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

TfrmEditBank::TfrmEditBank(QWidget* parent) : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(QStringLiteral("frmEditBank"));

    // The account number is the base's code box, second in the fields.
    layFields->removeWidget(lbCode);
    // Removing a widget from a layout does not delete it: label and box stay children of their
    // panel and are put back in row 1 by the loop below.
    layFields->removeWidget(edtCode);
    lbCode->setText(QStringLiteral("银行帐号"));

    auto make = [this](const char* name) {
        auto* e = new QLineEdit(pnlClient);
        e->setObjectName(QString::fromLatin1(name));
        e->setMinimumWidth(260);
        return e;
    };
    edtName = make("edtName");
    edtMan = make("edtMan");
    edtInitMoney = make("edtInitMoney");
    edtAddr = make("edtAddr");
    edtNote = make("edtNote");
    edtCode->setMinimumWidth(260);
    const QString t = QStringLiteral("ZlBank");
    // The opening balance has no entry here: its input is held to amount keys by the event filter
    // instead.
    LimitToColumns({{edtName, t, QStringLiteral("BankName")}, {edtCode, t, QStringLiteral("BankCode")},
                    {edtMan, t, QStringLiteral("BankMan")}, {edtAddr, t, QStringLiteral("BankAddr")},
                    {edtNote, t, QStringLiteral("BankNote")}});

    const QList<QPair<QString, QWidget*>> rows = {
        {QStringLiteral("帐户名称"), edtName},   {QStringLiteral("银行帐号"), edtCode},
        {QStringLiteral("开  户 人 "), edtMan},  {QStringLiteral("期初余额"), edtInitMoney},
        {QStringLiteral("开户地址"), edtAddr},   {QStringLiteral("备注说明"), edtNote},
    };
    for (int r = 0; r < rows.size(); ++r) {
        // The code row reuses the base's label, whose caption was set above; the caption in its
        // table row serves no label.
        QLabel* label = rows[r].second == edtCode ? lbCode : new QLabel(rows[r].first, pnlClient);
        label->setBuddy(rows[r].second);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        layFields->addWidget(label, r, 0);
        layFields->addWidget(rows[r].second, r, 1);
    }

    // Each call places its second widget after its first, so the chain has to be built from front
    // to back. It follows the rows and ends at the save button.
    setTabOrder(edtName, edtCode);
    setTabOrder(edtCode, edtMan);
    setTabOrder(edtMan, edtInitMoney);
    setTabOrder(edtInitMoney, edtAddr);
    setTabOrder(edtAddr, edtNote);
    setTabOrder(edtNote, btnSave);

    // Without this, eventFilter below would not see the keys typed into the box.
    edtInitMoney->installEventFilter(this);
    edtName->setFocus();
}

// The false refuses the minus sign, so an opening balance is typed with digits and the point only.
bool TfrmEditBank::edtInitMoneyKeyPress(const QKeyEvent* e) const { return DropsAmountKey(e, false); }

bool TfrmEditBank::eventFilter(QObject* watched, QEvent* event)
{
    // The event type is tested before the cast, which is valid for key events only. Returning true
    // swallows the key; everything else goes on to the base.
    if (watched == edtInitMoney && event->type() == QEvent::KeyPress &&
        edtInitMoneyKeyPress(static_cast<QKeyEvent*>(event)))
        return true;
    return TfrmBaseBaseInfoInput::eventFilter(watched, event);
}

// Stops at the first fault, with the caret in the box concerned: name, then number, then whether
// the number is taken.
bool TfrmEditBank::CheckInput()
{
    if (edtName->text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("帐户名称不能为空。"));
        edtName->setFocus();
        return false;
    }
    if (edtCode->text().trimmed().isEmpty()) {
        ShowWarning(QStringLiteral("银行帐号不能为空。"));
        edtCode->setFocus();
        return false;
    }
    // An empty balance counts as zero; writing "0" into the box gives store a text that converts
    // to an amount.
    if (edtInitMoney->text().trimmed().isEmpty())
        edtInitMoney->setText(QStringLiteral("0"));
    // Looked up for an add only: in an edit the account's own number is already stored and would
    // count as taken. A number belonging to another account is then refused by the unique key in
    // store.
    if (FOpt == otAdd &&
        dm->HaveValue(QStringLiteral("ZlBank"), QStringLiteral("BankCode"), edtCode->text().trimmed())) {
        refuseTakenCode();
        return false;
    }
    return true;
}

void TfrmEditBank::refuseTakenCode()
{
    ShowWarning(QStringLiteral("系统已存在了相同的银行帐户，请输入另外一个。"));
    edtCode->selectAll();
    edtCode->setFocus();
}

void TfrmEditBank::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    // The focus is set before ShowModal, which returns only once the dialog is closed.
    edtName->setFocus();
    ShowModal();
}

void TfrmEditBank::btnAddClick()
{
    TfrmBaseBaseInfoInput::btnAddClick();
    edtName->setFocus();
}

bool TfrmEditBank::loadCurrent()
{
    TRecordSet& rs = dm->dsQryBank;
    // With the set closed, empty or without a current row, the boxes stay untouched and false
    // tells the caller not to open the dialog.
    if (!rs.Active() || rs.IsEmpty() || rs.CurrentRow() < 0)
        return false;
    auto text = [&rs](const char* field) { return rs.FieldByName(QString::fromLatin1(field)).AsString().trimmed(); };
    edtCode->setText(text("BankCode"));
    edtName->setText(text("BankName"));
    edtAddr->setText(text("BankAddr"));
    edtMan->setText(text("BankMan"));
    edtInitMoney->setText(rs.FieldByName(QStringLiteral("BankInitMoney")).AsMoney().ToString());
    edtNote->setText(text("BankNote"));
    return true;
}

void TfrmEditBank::EditRecord(const QString& ACode)
{
    // The base goes first, so that the enabling of the number box below has the last word.
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    // The number may be changed.
    edtCode->setEnabled(true);
    if (!loadCurrent())
        return;
    edtName->setFocus();
    ShowModal();
}

void TfrmEditBank::ViewRecord(const QString& ACode)
{
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    if (!loadCurrent())
        return;
    ShowModal();
}

bool TfrmEditBank::store(bool adding)
{
    // The values follow the field order of TBankInput: name, number, holder, opening balance,
    // address, remark. All are texts, so two swapped ones would still compile.
    const TBankInput in{edtName->text(), edtCode->text(),    edtMan->text(),
                        edtInitMoney->text(), edtAddr->text(), edtNote->text()};
    try {
        // No key is passed for an edit: the account is the current row of dsQryBank.
        if (adding)
            AddBankAccount(dm->ADOCon, &dm->dsQryBank, in, CurUserName);
        else
            EditBankAccount(dm->ADOCon, dm->dsQryBank, in, CurUserName);
        return true;
    } catch (const EDatabaseError& e) {
        // The number is the table's only unique key: another account's
        // number typed in an edit, or one stored meanwhile elsewhere.
        if (e.IsUniqueViolation())
            refuseTakenCode();
        else
            ShowWarning(QStringLiteral("提示：") + e.Message());
    } catch (const EConvertError& e) {
        // An opening balance that is no valid amount is reported here; like a database error it
        // returns false, so the save does not count as done.
        ShowWarning(QStringLiteral("提示：") + e.Message());
    }
    return false;
}

bool TfrmEditBank::SaveAddRecord() { return store(true); }
bool TfrmEditBank::SaveEditRecord() { return store(false); }
