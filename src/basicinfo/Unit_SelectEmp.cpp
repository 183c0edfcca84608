/*
 * Lets the user pick one employee, starting from the full list and narrowing it by one field and a
 * keyword. The constructor adds the search controls to the grid and buttons that TfrmCodedPicker
 * brings. Both the full load and a search end in reopen, which runs the list text with a new
 * condition on ado_ds. Take copies the name from the current row, and GetEmpCode hands it to the
 * hook installed at program start.
 */
#include "basicinfo/Unit_SelectEmp.h"

#include "basicinfo/PickerRules.h"
#include "ui/FormRoutines.h"
#include "core/Common.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "framework/PickerHooks.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The comma expression exists for its side effect: the hook is set during static initialisation,
// while the form itself is built only when the hook is called.
const bool kEmpPickerSet = (SetEmpPicker([] {
                                TfrmSelectEmp frm(nullptr);
                                ExecModal(frm);
                                return frm.GetEmpCode();
                            }),
                            true);

} // namespace

TfrmSelectEmp::TfrmSelectEmp(QWidget* parent) : TfrmCodedPicker(CodedKind(ckEmployee), parent)
{
    Label1 = new QLabel(u"查询字段： "_s);
    cbbField = new QComboBox;
    cbbField->setObjectName(u"cbbField"_s);
    cbbField->addItems(EmpSearchCaptions());
    cbbField->setCurrentIndex(0);
    cbbField->setMinimumWidth(100);
    Label2 = new QLabel(u"关键字"_s);
    edtCustom = new QLineEdit;
    edtCustom->setObjectName(u"edtCustom"_s);
    edtCustom->setMinimumWidth(160);
    btnFind = new QPushButton(u"查询(&F)"_s);
    btnFind->setObjectName(u"btnFind"_s);

    auto* bar = new QHBoxLayout;
    bar->addWidget(Label1);
    bar->addWidget(cbbField);
    bar->addSpacing(8);
    bar->addWidget(Label2);
    bar->addWidget(edtCustom);
    for (QPushButton* b : {btnFind, btnSelect, btnAddUnit, btnClose}) {
        b->setMinimumSize(80, 26);
        bar->addWidget(b);
    }
    bar->addStretch(1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(gdGrid, 1);

    connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });

    // Runs last because the form's widgets must exist and be laid out by then.
    FormCreate();
}

// A database error ends here as a message, so callers need no handler of their own. The former
// rows are closed before Open runs, so a failed search does not leave them as they were.
void TfrmSelectEmp::reopen(const QString& where, const TParams& params)
{
    try {
        const QString sql = CutWhere(listText()) + where;
        ado_ds.Close();
        ado_ds.Open(dm->ADOCon, sql, params);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

// Passes no parameters, so AWhere must not need any.
void TfrmSelectEmp::LoadEmpList(const QString& AWhere) { reopen(EmpListCondition(AWhere), {}); }

void TfrmSelectEmp::btnFindClick()
{
    if (cbbField->currentText().trimmed().isEmpty()) {
        ShowWarning(u"请选择一个查询字段。"_s);
        cbbField->showPopup();
        return;
    }
    if (edtCustom->text().trimmed().isEmpty()) {
        ShowWarning(u"请输入查询关键字。"_s);
        edtCustom->setFocus();
        return;
    }
    // Without a clause for the chosen field nothing is reopened and the present list stays.
    if (const auto c = EmpFieldClause(cbbField->currentText(), edtCustom->text()))
        reopen(c->where, c->params);
}

void TfrmSelectEmp::Take() { FstrEmpCode = ado_ds.FieldByName(u"EmpName"_s).AsString().trimmed(); }

bool TfrmSelectEmp::FormKeyPress(QKeyEvent* e)
{
    // The coded picker's own keys come first. After it has declined, TfrmBase is called directly
    // so that the same key does not pass through the picker twice.
    if (TfrmCodedPicker::FormKeyPress(e))
        return true;
    // In cbbField the letter "a" is printable and is dropped, while Enter carries a control
    // character and an arrow key no text, so both go on to TfrmBase.
    QWidget* f = focusWidget();
    // The field is chosen from the drop-down only: typed characters are dropped.
    if (f == cbbField && !e->text().isEmpty() && e->text().at(0).isPrint())
        return true;
    // Enter moves on to the next control, so Enter in the keyword box
    // reaches "查询(&F)" and Enter there runs the search.
    return TfrmBase::FormKeyPress(e);
}
