#include "basicinfo/Unit_EditCustom.h"

#include "ui/FormRoutines.h"
#include "ui/InputPrompt.h"
#include "basicinfo/PinyinCode.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

namespace {

} // namespace

TfrmEditCustom::TfrmEditCustom(QWidget* parent) : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(QStringLiteral("frmEditCustom"));
    QWidget* p = pnlClient;

    // The code with its change button.
    lbCode->setText(QStringLiteral("编        号"));
    lbCode->setStyleSheet(QStringLiteral("color: red;"));
    btn1 = AddCodeChangeButton();

    cbbState = new QComboBox(p);
    cbbState->setObjectName(QStringLiteral("cbbState"));
    cbbState->addItems({kCusStateOn, kCusStateOff});
    cbbState->setCurrentIndex(0);
    cbbState->installEventFilter(this);

    edtName = NewInfoEdit(p, "edtName");
    edtIMCode = NewInfoEdit(p, "edtIMCode");
    edtIMCode->setReadOnly(true);
    edtIMCode->setStyleSheet(QStringLiteral("QLineEdit { background: #e4e4e4; }"));
    edtIMCode->setFocusPolicy(Qt::NoFocus);
    edtJK = NewInfoEdit(p, "edtJK");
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
    auto* group = new QButtonGroup(typeBox);
    for (QRadioButton* b : {btnKh, btnGy, btnQt}) {
        group->addButton(b);
        typeLay->addWidget(b);
    }
    typeLay->addStretch(1);
    btnKh->setChecked(true);

    QGridLayout* g = layFields;
    auto pair = [&](int row, int col, const QString& caption, QWidget* w, bool required = false, int span = 1) {
        g->addWidget(NewInfoLabel(p, caption, w, required), row, col);
        g->addWidget(w, row, col + 1, 1, span);
    };
    pair(0, 2, QStringLiteral("使用状态 "), cbbState);
    pair(1, 0, QStringLiteral("名         称"), edtName, true, 3);
    pair(2, 0, QStringLiteral("拼音简码"), edtIMCode);
    pair(2, 2, QStringLiteral("商品折扣"), edtJK);
    pair(3, 0, QStringLiteral("联  系  人"), edtMan);
    pair(3, 2, QStringLiteral("联系电话"), edtPhone);
    pair(4, 0, QStringLiteral("传真号码"), edtFax);
    pair(4, 2, QStringLiteral("电子邮箱"), edtEmail);
    pair(5, 0, QStringLiteral("联系地址"), edtAddr, false, 3);
    pair(6, 0, QStringLiteral("网站地址"), edtUrl, false, 3);
    pair(7, 0, QStringLiteral("开  户  行"), edtBank);
    pair(7, 2, QStringLiteral("银行帐号"), edtAcc);
    pair(8, 0, QStringLiteral("企业税号"), edtTax, false, 3);
    pair(9, 0, QStringLiteral("类        型"), typeBox, false, 3);
    pair(10, 0, QStringLiteral("备注说明"), edtRemark, false, 3);

    // Enter walks the fields in this order, then the buttons.
    QList<QWidget*> order = {edtCode, cbbState, edtName, edtJK, edtMan, edtPhone, edtFax, edtEmail,
                             edtAddr, edtUrl, edtBank, edtAcc, edtTax, btnKh, btnGy, btnQt, edtRemark,
                             btnSave, btnAdd, btnClose};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(edtName, &QLineEdit::textChanged, this, [this] { edtNameChange(); });
    connect(btn1, &QToolButton::clicked, this, [this] { btn1Click(); });
}

bool TfrmEditCustom::AutoCode() const { return gAutoCusCode == 1; }

void TfrmEditCustom::edtNameChange() { edtIMCode->setText(StoredIMCode(QStringLiteral("ZlCustom"), edtName->text())); }

bool TfrmEditCustom::eventFilter(QObject* o, QEvent* e)
{
    // The state is chosen from its list: typed characters are dropped.
    if (o == cbbState && e->type() == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent*>(e)->text();
        if (!t.isEmpty() && t.at(0).isPrint())
            return true;
    }
    return TfrmBaseBaseInfoInput::eventFilter(o, e);
}

void TfrmEditCustom::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    edtCode->setFocus();
    if (AutoCode()) {
        edtCode->setEnabled(false);
        FillAutoCode();
        edtName->setFocus();
    }
    ShowModal();
}

void TfrmEditCustom::btnAddClick()
{
    TfrmBaseBaseInfoInput::btnAddClick();
    if (AutoCode())
        edtName->setFocus();
}

bool TfrmEditCustom::LoadCurrent()
{
    TRecordSet& rs = dm->dsQryZlCustom;
    if (!rs.Active() || rs.IsEmpty())
        return false;
    auto f = [&rs](const char* name) { return rs.FieldByName(QString::fromLatin1(name)).AsString(); };
    edtCode->setText(f("CusCode"));
    // The name last: its change shows its initials.
    edtIMCode->setText(f("IMCode"));
    edtName->setText(f("CusName"));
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
    const QString type = f("CusType").trimmed();
    if (type == kCusTypeSupplier)
        btnGy->setChecked(true);
    else if (type == kCusTypeOther)
        btnQt->setChecked(true);
    else
        btnKh->setChecked(true);
    return true;
}

void TfrmEditCustom::EditRecord(const QString& ACode)
{
    if (!dm->dsQryZlCustom.Active() || dm->dsQryZlCustom.IsEmpty())
        return;
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    LoadCurrent();
    btn1->setVisible(true);
    edtName->setFocus();
    ShowModal();
}

void TfrmEditCustom::ViewRecord(const QString& ACode)
{
    if (!dm->dsQryZlCustom.Active() || dm->dsQryZlCustom.IsEmpty())
        return;
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    LoadCurrent();
    btn1->setVisible(false);
    ShowModal();
}

QString TfrmEditCustom::TickedType() const
{
    if (btnGy->isChecked())
        return kCusTypeSupplier;
    if (btnQt->isChecked())
        return kCusTypeOther;
    return kCusTypeCustomer;
}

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
        case TPartnerCheck::fState: cbbState->showPopup(); break;
        case TPartnerCheck::fNone: break;
        }
        return false;
    }
    if (edtJK->text().trimmed().isEmpty())
        edtJK->setText(QStringLiteral("1"));
    if (cbbState->currentText().trimmed() == kCusStateOff &&
        !ShowQuestion(QStringLiteral("是否要停用该往来单位信息？停用后在业务单据中将不能使用本信息，继续吗？")))
        return false;
    return true;
}

void TfrmEditCustom::ShowStored(const QString& code)
{
    TRecordSet& rs = dm->dsQryZlCustom;
    if (rs.Active())
        rs.RefreshRow(dm->ADOCon, QStringLiteral("CusCode"), code, PartnerRowSql(), {{QStringLiteral("sCode"), code}});
}

bool TfrmEditCustom::SaveAddRecord()
{
    TPartnerInput in = Inputs();
    if (AutoCode()) {
        // Drawn again now: a code another workstation took meanwhile is skipped.
        in.code = dm->GetAutoCode(QStringLiteral("ZlCustom"), QStringLiteral("CusCode"), QStringLiteral("K"));
        if (in.code.isEmpty())
            return false; // the data module has shown why
        edtCode->setText(in.code);
    }
    try {
        InsertPartner(dm->ADOCon, in);
    } catch (const std::exception& e) {
        ShowWarning(QStringLiteral("提示：") + ExceptionMessage(e));
        return false;
    }
    try {
        ShowStored(in.code);
    } catch (const std::exception& e) {
        ShowWarning(QStringLiteral("提示：") + ExceptionMessage(e));
    }
    return true;
}

bool TfrmEditCustom::SaveEditRecord()
{
    const TPartnerInput in = Inputs();
    try {
        UpdatePartner(dm->ADOCon, in);
    } catch (const std::exception& e) {
        ShowWarning(QStringLiteral("提示：") + ExceptionMessage(e));
        return false;
    }
    try {
        ShowStored(in.code);
    } catch (const std::exception& e) {
        ShowWarning(QStringLiteral("提示：") + ExceptionMessage(e));
    }
    return true;
}

void TfrmEditCustom::btn1Click()
{
    QString newCode;
    if (!InputQuery(QStringLiteral("编码修改"), QStringLiteral("请输入一个新的编码"), newCode,
                    TextColumnWidth(QStringLiteral("ZlCustom"), QStringLiteral("CusCode"))))
        return;
    newCode = newCode.trimmed();
    if (newCode.isEmpty())
        return;
    try {
        if (PartnerCodeExists(dm->ADOCon, newCode)) {
            ShowWarning(QStringLiteral("系统已存在该编码，请输入另一个。"));
            return;
        }
        if (const QString refusal = CheckPickableCode(newCode); !refusal.isEmpty()) {
            ShowWarning(refusal);
            return;
        }
        if (!ShowQuestion(QStringLiteral("将对所有与该资料相关的信息更新，如果使用的是网络版，请其它客户端停止软件的操作\r\n"
                                         "点击“是” 开始执行更新,点击”否“ 取消操作。")))
            return;
        ChangePartnerCode(dm->ADOCon, edtCode->text(), newCode);
        edtCode->setText(newCode);
        if (dm->dsQryZlCustom.Active())
            dm->dsQryZlCustom.Requery();
    } catch (const std::exception& e) {
        ShowInfo(QStringLiteral("错误：") + ExceptionMessage(e));
        return;
    }
    ShowInfo(QStringLiteral("编码更新成功，将关闭该窗口。"));
    close();
}
