#include "basicinfo/Unit_EditEmployee.h"

#include "ui/FormRoutines.h"
#include "ui/InputPrompt.h"
#include "basicinfo/PinyinCode.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QToolButton>

namespace {

QComboBox* newChoice(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setCurrentIndex(0);
    return c;
}

} // namespace

TfrmEditEmployee::TfrmEditEmployee(QWidget* parent) : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(QStringLiteral("frmEditEmployee"));
    QWidget* p = pnlClient;

    lbCode->setText(QStringLiteral("职员工号"));
    lbCode->setStyleSheet(QStringLiteral("color: red;"));
    btn1 = AddCodeChangeButton();

    edtName = NewInfoEdit(p, "edtName");
    cbbSex = newChoice(p, "cbbSex", {kEmpSexMale, kEmpSexFemale, kEmpSexUnknown});
    cbbState = newChoice(p, "cbbState", {kEmpStateIn, kEmpStateOut});
    cbbSex->installEventFilter(this);
    cbbState->installEventFilter(this);
    dDate = new QDateEdit(QDate::currentDate(), p);
    dDate->setObjectName(QStringLiteral("dDate"));
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtPhone = NewInfoEdit(p, "edtPhone");
    edtAddr = NewInfoEdit(p, "edtAddr");
    edtIMCode = NewInfoEdit(p, "edtIMCode");
    edtIMCode->setReadOnly(true);
    edtIMCode->setStyleSheet(QStringLiteral("QLineEdit { background: #e4e4e4; }"));
    edtIMCode->setFocusPolicy(Qt::NoFocus);
    mmNote = new QPlainTextEdit(p);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setTabChangesFocus(true);
    mmNote->setFixedHeight(60);
    btnDefault = new QCheckBox(QStringLiteral("设为默认经手人"), p);
    const QString t = QStringLiteral("ZlEmployee");
    LimitToColumns({{edtCode, t, QStringLiteral("EmpCode")}, {edtName, t, QStringLiteral("EmpName")},
                    {edtPhone, t, QStringLiteral("EmpPhone")}, {edtAddr, t, QStringLiteral("EmpAddr")},
                    {mmNote, t, QStringLiteral("EmpNote")}});
    btnDefault->setObjectName(QStringLiteral("btnDefault"));

    QGridLayout* g = layFields;
    auto pair = [&](int row, int col, const QString& caption, QWidget* w, bool required = false, int span = 1) {
        auto* l = new QLabel(caption, p);
        l->setBuddy(w);
        l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        if (required)
            l->setStyleSheet(QStringLiteral("color: red;"));
        g->addWidget(l, row, col);
        g->addWidget(w, row, col + 1, 1, span);
    };
    pair(0, 2, QStringLiteral("职员姓名"), edtName, true);
    pair(1, 0, QStringLiteral("职员性别 "), cbbSex, true);
    pair(1, 2, QStringLiteral("在职状态"), cbbState, true);
    pair(2, 0, QStringLiteral("入职日期"), dDate, true);
    pair(2, 2, QStringLiteral("联系电话"), edtPhone);
    pair(3, 0, QStringLiteral("拼音简码"), edtIMCode);
    pair(3, 2, QStringLiteral("联系地址"), edtAddr);
    pair(4, 0, QStringLiteral("备注说明 "), mmNote, false, 3);
    g->addWidget(btnDefault, 5, 1, 1, 3);

    const QList<QWidget*> order = {edtCode, edtName, cbbSex, cbbState, dDate, edtPhone, edtAddr,
                                   mmNote, btnDefault, btnSave, btnAdd, btnClose};
    for (int i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);

    connect(edtName, &QLineEdit::textChanged, this, [this] { edtNameChange(); });
    connect(btn1, &QToolButton::clicked, this, [this] { btn1Click(); });
}

bool TfrmEditEmployee::AutoCode() const { return gAutoEmpCode == 1; }

void TfrmEditEmployee::edtNameChange() { edtIMCode->setText(StoredIMCode(QStringLiteral("ZlEmployee"), edtName->text())); }

bool TfrmEditEmployee::eventFilter(QObject* o, QEvent* e)
{
    // Sex and state are chosen from their lists: typed characters are dropped.
    if ((o == cbbSex || o == cbbState) && e->type() == QEvent::KeyPress) {
        const QString t = static_cast<QKeyEvent*>(e)->text();
        if (!t.isEmpty() && t.at(0).isPrint())
            return true;
    }
    return TfrmBaseBaseInfoInput::eventFilter(o, e);
}

void TfrmEditEmployee::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    dDate->setDate(QDate::currentDate());
    btnDefault->setChecked(false);
    edtCode->setFocus();
    if (AutoCode()) {
        edtCode->setEnabled(false);
        FillAutoCode();
        edtName->setFocus();
    }
    ShowModal();
}

void TfrmEditEmployee::btnAddClick()
{
    TfrmBaseBaseInfoInput::btnAddClick();
    if (AutoCode())
        edtName->setFocus();
}

void TfrmEditEmployee::LoadCurrent()
{
    const TRecordSet& rs = dm->dsQryZlEmployee;
    auto f = [&rs](const char* name) { return rs.FieldByName(QString::fromLatin1(name)).AsString(); };
    edtCode->setText(f("EmpCode"));
    // The name last: its change shows its initials.
    edtIMCode->setText(f("IMCode"));
    edtName->setText(f("EmpName"));
    cbbSex->setCurrentIndex(cbbSex->findText(f("EmpSex").trimmed()));
    cbbState->setCurrentIndex(cbbState->findText(f("EmpState").trimmed()));
    const QDate in = rs.FieldByName(QStringLiteral("EmpInDate")).AsDate();
    dDate->setDate(in.isValid() ? in : QDate::currentDate());
    edtPhone->setText(f("EmpPhone"));
    edtAddr->setText(f("EmpAddr"));
    mmNote->setPlainText(f("EmpNote"));
}

void TfrmEditEmployee::EditRecord(const QString& ACode)
{
    if (!dm->dsQryZlEmployee.Active() || dm->dsQryZlEmployee.IsEmpty())
        return;
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    try {
        LoadCurrent();
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
        return;
    }
    btnDefault->setChecked(!edtName->text().trimmed().isEmpty() &&
                           gDefaultEmp.trimmed() == edtName->text().trimmed());
    btn1->setVisible(true);
    edtName->setFocus();
    ShowModal();
}

void TfrmEditEmployee::ViewRecord(const QString& ACode)
{
    if (!dm->dsQryZlEmployee.Active() || dm->dsQryZlEmployee.IsEmpty())
        return;
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    try {
        LoadCurrent();
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
        return;
    }
    btnDefault->setChecked(!edtName->text().trimmed().isEmpty() &&
                           gDefaultEmp.trimmed() == edtName->text().trimmed());
    btn1->setVisible(false);
    ShowModal();
}

TEmployeeInput TfrmEditEmployee::Inputs() const
{
    TEmployeeInput in;
    in.code = edtCode->text().trimmed();
    in.name = edtName->text().trimmed();
    in.sex = cbbSex->currentText().trimmed();
    in.state = cbbState->currentText().trimmed();
    in.phone = edtPhone->text();
    in.addr = edtAddr->text();
    in.note = mmNote->toPlainText();
    in.imCode = edtIMCode->text();
    in.inDate = dDate->date();
    return in;
}

bool TfrmEditEmployee::CheckInput()
{
    // With automatic codes the code is drawn again at the save: the one shown
    // may have been taken meanwhile.
    const TEmployeeCheck c = CheckEmployeeInput(dm->ADOCon, Inputs(), FOpt == otAdd && !AutoCode());
    if (c.ok())
        return true;
    ShowWarning(c.message);
    switch (c.field) {
    case TEmployeeCheck::fCode:
        edtCode->setFocus();
        edtCode->selectAll();
        break;
    case TEmployeeCheck::fName: edtName->setFocus(); break;
    case TEmployeeCheck::fSex: cbbSex->showPopup(); break;
    case TEmployeeCheck::fState: cbbState->showPopup(); break;
    case TEmployeeCheck::fNone: break;
    }
    return false;
}

void TfrmEditEmployee::ShowStored(const QString& code)
{
    TRecordSet& rs = dm->dsQryZlEmployee;
    if (rs.Active())
        rs.RefreshRow(dm->ADOCon, QStringLiteral("EmpCode"), code, EmployeeRowSql(), {{QStringLiteral("sCode"), code}});
}

void TfrmEditEmployee::SaveDefaultEmp()
{
    if (btnDefault->isChecked()) {
        try {
            ::SaveDefaultEmp(AppPath, edtName->text());
        } catch (const std::exception& e) {
            ShowWarning(QStringLiteral("提示：") + ExceptionMessage(e));
        }
    }
    btnDefault->setChecked(false);
}

bool TfrmEditEmployee::SaveAddRecord()
{
    TEmployeeInput in = Inputs();
    if (AutoCode()) {
        // Drawn again now: a code another workstation took meanwhile is skipped.
        in.code = dm->GetAutoCode(QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"), QStringLiteral("E"));
        if (in.code.isEmpty())
            return false; // the data module has shown why
        edtCode->setText(in.code);
    }
    try {
        InsertEmployee(dm->ADOCon, in);
    } catch (const std::exception& e) {
        ShowWarning(QStringLiteral("提示：") + ExceptionMessage(e));
        return false;
    }
    // The default handler only once the employee is stored.
    SaveDefaultEmp();
    try {
        ShowStored(in.code);
    } catch (const std::exception& e) {
        ShowWarning(QStringLiteral("提示：") + ExceptionMessage(e));
    }
    return true;
}

bool TfrmEditEmployee::SaveEditRecord()
{
    const TEmployeeInput in = Inputs();
    try {
        UpdateEmployee(dm->ADOCon, in);
    } catch (const std::exception& e) {
        ShowWarning(QStringLiteral("提示：") + ExceptionMessage(e));
        return false;
    }
    SaveDefaultEmp();
    try {
        ShowStored(in.code);
    } catch (const std::exception& e) {
        ShowWarning(QStringLiteral("提示：") + ExceptionMessage(e));
    }
    return true;
}

void TfrmEditEmployee::btn1Click()
{
    QString newCode;
    if (!InputQuery(QStringLiteral("编码修改"), QStringLiteral("请输入一个新的编码"), newCode,
                    TextColumnWidth(QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"))))
        return;
    newCode = newCode.trimmed();
    if (newCode.isEmpty())
        return;
    try {
        if (EmployeeCodeExists(dm->ADOCon, newCode)) {
            ShowWarning(QStringLiteral("系统已存在该编码，请输入另一个。"));
            return;
        }
        if (const QString refusal = CheckPickableCode(newCode); !refusal.isEmpty()) {
            ShowWarning(refusal);
            return;
        }
        ChangeEmployeeCode(dm->ADOCon, edtCode->text(), newCode);
        edtCode->setText(newCode);
        if (dm->dsQryZlEmployee.Active())
            dm->dsQryZlEmployee.Requery();
    } catch (const std::exception& e) {
        ShowInfo(QStringLiteral("错误：") + ExceptionMessage(e));
        return;
    }
    ShowInfo(QStringLiteral("更新成功。将关闭该窗口。"));
    close();
}
