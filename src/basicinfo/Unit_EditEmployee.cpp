/*
 * Builds the employee form on the coded-record editor and moves one employee's fields between the
 * boxes, the list's record set and the employee rules. LoadCurrent fills the boxes from the record
 * set, and Inputs gathers them again as one TEmployeeInput. That same snapshot feeds the check,
 * the insert and the update, so what is judged is what is written. The default handler is kept
 * apart from the record: it is compared with gDefaultEmp by name and saved through SaveDefaultEmp
 * in Stored.
 */
#include "basicinfo/Unit_EditEmployee.h"

#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLineEdit>
#include <QPlainTextEdit>

namespace {

// Selects the first item explicitly, so the order of the list decides what a new box shows: male
// for the sex, in service for the state.
QComboBox* newChoice(QWidget* parent, const char* name, const QStringList& items)
{
    auto* c = new QComboBox(parent);
    c->setObjectName(QString::fromLatin1(name));
    c->addItems(items);
    c->setCurrentIndex(0);
    return c;
}

} // namespace

TfrmEditEmployee::TfrmEditEmployee(QWidget* parent) : TfrmCodedEdit(CodedKind(ckEmployee), parent)
{
    QWidget* p = pnlClient;

    cbbSex = newChoice(p, "cbbSex", {kEmpSexMale, kEmpSexFemale, kEmpSexUnknown});
    cbbState = newChoice(p, "cbbState", {kEmpStateIn, kEmpStateOut});
    PickOnly(cbbSex);
    PickOnly(cbbState);
    dDate = new QDateEdit(QDate::currentDate(), p);
    dDate->setObjectName(QStringLiteral("dDate"));
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    edtPhone = NewInfoEdit(p, "edtPhone");
    edtAddr = NewInfoEdit(p, "edtAddr");
    mmNote = new QPlainTextEdit(p);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setTabChangesFocus(true);
    mmNote->setFixedHeight(60);
    btnDefault = new QCheckBox(QStringLiteral("设为默认经手人"), p);
    const QString t = QStringLiteral("ZlEmployee");
    // Pairs the five free-text boxes with their ZlEmployee columns. The two choices and the date
    // are left out because their values do not come from free typing.
    LimitToColumns({{edtCode, t, QStringLiteral("EmpCode")}, {edtName, t, QStringLiteral("EmpName")},
                    {edtPhone, t, QStringLiteral("EmpPhone")}, {edtAddr, t, QStringLiteral("EmpAddr")},
                    {mmNote, t, QStringLiteral("EmpNote")}});
    btnDefault->setObjectName(QStringLiteral("btnDefault"));

    AddField(0, 2, QStringLiteral("职员姓名"), edtName, true);
    AddField(1, 0, QStringLiteral("职员性别 "), cbbSex, true);
    AddField(1, 2, QStringLiteral("在职状态"), cbbState, true);
    AddField(2, 0, QStringLiteral("入职日期"), dDate, true);
    AddField(2, 2, QStringLiteral("联系电话"), edtPhone);
    AddField(3, 0, QStringLiteral("拼音简码"), edtIMCode);
    AddField(3, 2, QStringLiteral("联系地址"), edtAddr);
    AddField(4, 0, QStringLiteral("备注说明 "), mmNote, false, 3);
    layFields->addWidget(btnDefault, 5, 1, 1, 3);

    ChainTabOrder({edtCode, edtName, cbbSex, cbbState, dDate, edtPhone, edtAddr, mmNote, btnDefault, btnSave, btnAdd,
                   btnClose});
}

void TfrmEditEmployee::PrepareAdd()
{
    // A new employee starts with today as the day of joining, and the tick of the record shown
    // before must not carry over to the new one.
    dDate->setDate(QDate::currentDate());
    btnDefault->setChecked(false);
}

bool TfrmEditEmployee::LoadCurrent()
{
    try {
        const TRecordSet& rs = ListRecordSet();
        auto f = [&rs](const char* name) { return rs.FieldByName(QString::fromLatin1(name)).AsString(); };
        edtCode->setText(f("EmpCode"));
        // The name last: its change shows its initials.
        edtIMCode->setText(f("IMCode"));
        edtName->setText(f("EmpName"));
        // findText gives -1 for a stored text that is not in the list, and setCurrentIndex(-1)
        // leaves the box without a choice instead of showing a wrong one. The trim lets a value
        // padded with blanks still match its item.
        cbbSex->setCurrentIndex(cbbSex->findText(f("EmpSex").trimmed()));
        cbbState->setCurrentIndex(cbbState->findText(f("EmpState").trimmed()));
        const QDate in = rs.FieldByName(QStringLiteral("EmpInDate")).AsDate();
        // A record without a valid date shows today, and Inputs then passes today on when the
        // record is saved.
        dDate->setDate(in.isValid() ? in : QDate::currentDate());
        edtPhone->setText(f("EmpPhone"));
        edtAddr->setText(f("EmpAddr"));
        mmNote->setPlainText(f("EmpNote"));
    } catch (const std::exception& e) {
        // Boxes set before the failing field keep their new text; the false result tells the
        // caller that the record was not fully loaded.
        ShowError(ExceptionMessage(e));
        return false;
    }
    return true;
}

void TfrmEditEmployee::Loaded()
{
    // The test for an empty name keeps a blank employee from matching a blank default. Both sides
    // are trimmed, so blanks around either name do not matter.
    btnDefault->setChecked(!edtName->text().trimmed().isEmpty() &&
                           gDefaultEmp.trimmed() == edtName->text().trimmed());
}

TEmployeeInput TfrmEditEmployee::Inputs() const
{
    TEmployeeInput in;
    // Code, name, sex and state are trimmed here; phone, address, note and initials go on exactly
    // as they stand in the boxes.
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
    // Leads the user to the field at fault: the code is selected for overtyping, and the two
    // choices open their lists, since picking is the one way to fill them.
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

void TfrmEditEmployee::Stored()
{
    // An unticked box writes nothing, so taking the tick away leaves the saved default as it was.
    // A failure here is only a warning, because the employee record is already stored by then.
    if (btnDefault->isChecked()) {
        try {
            ::SaveDefaultEmp(AppPath, edtName->text());
        } catch (const std::exception& e) {
            ShowWarning(QStringLiteral("提示：") + ExceptionMessage(e));
        }
    }
    btnDefault->setChecked(false);
}

void TfrmEditEmployee::InsertRecord() { InsertEmployee(dm->ADOCon, Inputs()); }

void TfrmEditEmployee::UpdateRecord() { UpdateEmployee(dm->ADOCon, Inputs()); }
