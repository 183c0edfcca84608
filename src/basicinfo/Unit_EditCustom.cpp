/*
 * Edits one partner on top of TfrmCodedEdit, which supplies the code, name and initials fields and
 * the buttons. LoadCurrent() copies the current row of the list's record set into the fields. On
 * the way back Inputs() gathers them into a TPartnerInput, which CheckInput(), InsertRecord() and
 * UpdateRecord() each read afresh, so what the check changes in a field reaches the database. The
 * rules and the writing itself lie in CheckPartnerInput, InsertPartner and UpdatePartner.
 */
#include "basicinfo/Unit_EditCustom.h"

#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>

// Creates the partner's own fields, lays them out and sets the tab order. A new field has to be
// added in several places that must agree: here with AddField and ChainTabOrder, in LoadCurrent()
// and in Inputs().
TfrmEditCustom::TfrmEditCustom(QWidget* parent) : TfrmCodedEdit(CodedKind(ckPartner), parent)
{
    QWidget* p = pnlClient;

    cbbState = new QComboBox(p);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({kCusStateOn, kCusStateOff});
    cbbState->setCurrentIndex(0);
    PickOnly(cbbState);

    edtJK = NewInfoEdit(p, "edtJK");
    // Limits the characters, not the form of the number: empty text and "1.2.3" both match. A
    // validator acts on typing only, so text set by LoadCurrent() does not pass through it.
    edtJK->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9.]*")), edtJK));
    edtMan = NewInfoEdit(p, "edtMan");
    edtPhone = NewInfoEdit(p, "edtPhone");
    edtFax = NewInfoEdit(p, "edtFax");
    edtEmail = NewInfoEdit(p, "edtEmail");
    edtAddr = NewInfoEdit(p, "edtAddr");
    edtUrl = NewInfoEdit(p, "edtUrl");
    edtBank = NewInfoEdit(p, "edtBank");
    edtAcc = NewInfoEdit(p, "edtAcc");
    edtTax = NewInfoEdit(p, "edtTax");
    edtRemark = NewInfoEdit(p, "edtRemark");
    const QString t = QStringLiteral("ZlCustom");
    // Pairs each edit with the column LoadCurrent() fills it from; a renamed column must be
    // changed in both places.
    LimitToColumns({{edtCode, t, QStringLiteral("CusCode")}, {edtName, t, QStringLiteral("CusName")},
                    {edtMan, t, QStringLiteral("CusMan")}, {edtPhone, t, QStringLiteral("CusPhone")},
                    {edtFax, t, QStringLiteral("CusFax")}, {edtEmail, t, QStringLiteral("CusEmail")},
                    {edtAddr, t, QStringLiteral("CusAddr")}, {edtUrl, t, QStringLiteral("CusUrl")},
                    {edtBank, t, QStringLiteral("CusBank")}, {edtAcc, t, QStringLiteral("CusAccNo")},
                    {edtTax, t, QStringLiteral("CusTaxNo")}, {edtRemark, t, QStringLiteral("CusNote")}});

    auto* typeBox = new QWidget(p);
    auto* typeLay = new QHBoxLayout(typeBox);
    typeLay->setContentsMargins(0, 0, 0, 0);
    btnKh = new QRadioButton(QStringLiteral("客户"), typeBox);
    btnKh->setObjectName(QStringLiteral("btnKh"));
    btnGy = new QRadioButton(QStringLiteral("供应商"), typeBox);
    btnGy->setObjectName(QStringLiteral("btnGy"));
    btnQt = new QRadioButton(QStringLiteral("其它往来单位"), typeBox);
    btnQt->setObjectName(QStringLiteral("btnQt"));
    // The group is exclusive, so ticking one button clears the others. TickedType() relies on
    // this.
    auto* group = new QButtonGroup(typeBox);
    for (QRadioButton* b : {btnKh, btnGy, btnQt}) {
        group->addButton(b);
        typeLay->addWidget(b);
    }
    typeLay->addStretch(1);
    // Customer is the starting choice, and also the fallback in LoadCurrent() and TickedType().
    btnKh->setChecked(true);

    // The first number is the row, the second the column: 0 for the left half, 2 for the right.
    // Fields that have a row to themselves pass a final 3. edtCode is not placed here.
    AddField(0, 2, QStringLiteral("使用状态 "), cbbState);
    AddField(1, 0, QStringLiteral("名         称"), edtName, true, 3);
    AddField(2, 0, QStringLiteral("拼音简码"), edtIMCode);
    AddField(2, 2, QStringLiteral("商品折扣"), edtJK);
    AddField(3, 0, QStringLiteral("联  系  人"), edtMan);
    AddField(3, 2, QStringLiteral("联系电话"), edtPhone);
    AddField(4, 0, QStringLiteral("传真号码"), edtFax);
    AddField(4, 2, QStringLiteral("电子邮箱"), edtEmail);
    AddField(5, 0, QStringLiteral("联系地址"), edtAddr, false, 3);
    AddField(6, 0, QStringLiteral("网站地址"), edtUrl, false, 3);
    AddField(7, 0, QStringLiteral("开  户  行"), edtBank);
    AddField(7, 2, QStringLiteral("银行帐号"), edtAcc);
    AddField(8, 0, QStringLiteral("企业税号"), edtTax, false, 3);
    AddField(9, 0, QStringLiteral("类        型"), typeBox, false, 3);
    AddField(10, 0, QStringLiteral("备注说明"), edtRemark, false, 3);

    // Enter walks the fields in this order, then the buttons.
    ChainTabOrder({edtCode, cbbState, edtName, edtJK, edtMan, edtPhone, edtFax, edtEmail, edtAddr, edtUrl, edtBank,
                   edtAcc, edtTax, btnKh, btnGy, btnQt, edtRemark, btnSave, btnAdd, btnClose});
}

// Returns false and leaves the fields untouched when the list is closed or has no rows.
bool TfrmEditCustom::LoadCurrent()
{
    const TRecordSet& rs = ListRecordSet();
    if (!rs.Active() || rs.IsEmpty())
        return false;
    auto f = [&rs](const char* name) { return rs.FieldByName(QString::fromLatin1(name)).AsString(); };
    edtCode->setText(f("CusCode"));
    // The name last: its change shows its initials.
    edtIMCode->setText(f("IMCode"));
    edtName->setText(f("CusName"));
    // A stored state that is not one of the listed items gives -1 and leaves the box blank, so
    // Inputs() then passes an empty state to the check.
    cbbState->setCurrentIndex(cbbState->findText(f("CusState").trimmed()));
    edtJK->setText(f("CusPrice"));
    edtMan->setText(f("CusMan"));
    edtPhone->setText(f("CusPhone"));
    edtFax->setText(f("CusFax"));
    edtAddr->setText(f("CusAddr"));
    edtEmail->setText(f("CusEmail"));
    edtUrl->setText(f("CusUrl"));
    edtBank->setText(f("CusBank"));
    edtAcc->setText(f("CusAccNo"));
    edtTax->setText(f("CusTaxNo"));
    edtRemark->setText(f("CusNote"));
    // An empty or unknown type ticks customer, and a later save takes the type from the ticked
    // button.
    const QString type = f("CusType").trimmed();
    if (type == kCusTypeSupplier)
        btnGy->setChecked(true);
    else if (type == kCusTypeOther)
        btnQt->setChecked(true);
    else
        btnKh->setChecked(true);
    return true;
}

QString TfrmEditCustom::TickedType() const
{
    if (btnGy->isChecked())
        return kCusTypeSupplier;
    if (btnQt->isChecked())
        return kCusTypeOther;
    return kCusTypeCustomer;
}

// Code, name, state and discount are trimmed; the other texts are passed on exactly as typed.
TPartnerInput TfrmEditCustom::Inputs() const
{
    TPartnerInput in;
    in.code = edtCode->text().trimmed();
    in.name = edtName->text().trimmed();
    in.state = cbbState->currentText().trimmed();
    in.discount = edtJK->text().trimmed();
    in.man = edtMan->text();
    in.phone = edtPhone->text();
    in.fax = edtFax->text();
    in.addr = edtAddr->text();
    in.email = edtEmail->text();
    in.url = edtUrl->text();
    in.bank = edtBank->text();
    in.accNo = edtAcc->text();
    in.taxNo = edtTax->text();
    in.note = edtRemark->text();
    in.type = TickedType();
    in.imCode = edtIMCode->text();
    return in;
}

// Returns false when the input is refused or the operator declines to stop the partner. It also
// changes the form, by filling in an empty discount.
bool TfrmEditCustom::CheckInput()
{
    // With automatic codes the code is drawn again at the save: the one shown
    // may have been taken meanwhile.
    const TPartnerCheck c = CheckPartnerInput(dm->ADOCon, Inputs(), FOpt == otAdd && !AutoCode());
    if (!c.ok()) {
        ShowWarning(c.message);
        switch (c.field) {
        case TPartnerCheck::fCode:
            edtCode->setFocus();
            edtCode->selectAll();
            break;
        case TPartnerCheck::fName: edtName->setFocus(); break;
        // The state is picked, not typed, so its list is opened instead of the cursor being
        // placed.
        case TPartnerCheck::fState: cbbState->showPopup(); break;
        case TPartnerCheck::fNone: break;
        }
        return false;
    }
    // An empty discount becomes 1, the value the spreadsheet import also uses for an empty partner
    // discount. This comes after the check, which has seen the empty text, and before the save
    // reads the fields.
    if (edtJK->text().trimmed().isEmpty())
        edtJK->setText(QStringLiteral("1"));
    // Asked whenever the chosen state is 停用, even if the partner was stopped before. The discount
    // filled in above stays in the field when the answer is no.
    if (cbbState->currentText().trimmed() == kCusStateOff &&
        !ShowQuestion(QStringLiteral("是否要停用该往来单位信息？停用后在业务单据中将不能使用本信息，继续吗？")))
        return false;
    return true;
}

void TfrmEditCustom::InsertRecord() { InsertPartner(dm->ADOCon, Inputs()); }

// Inputs() carries only the code now in edtCode, not the one the record had when it was loaded.
void TfrmEditCustom::UpdateRecord() { UpdatePartner(dm->ADOCon, Inputs()); }
