#include "basicinfo/Unit_SelectEmp.h"

#include "basicinfo/PickerAdd.h"
#include "basicinfo/PickerRules.h"
#include "basicinfo/Unit_EditEmployee.h"
#include "ui/FormRoutines.h"
#include "core/Common.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "framework/PickerHooks.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const bool kEmpPickerSet = (SetEmpPicker([] {
                                TfrmSelectEmp frm(nullptr);
                                ExecModal(frm);
                                return frm.GetEmpCode();
                            }),
                            true);

} // namespace

TfrmSelectEmp::TfrmSelectEmp(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmSelectEmp"_s);
    setWindowTitle(u"员工选择"_s);
    resize(820, 460);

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
    btnSelect = new QPushButton(u"选中(&S)"_s);
    btnSelect->setObjectName(u"btnSelect"_s);
    btnAddUnit = new QPushButton(u"增加员工"_s);
    btnAddUnit->setObjectName(u"btnAddUnit"_s);
    btnClose = new QPushButton(u"返回(&C)"_s);
    btnClose->setObjectName(u"btnClose"_s);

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

    gdGrid = new DataGrid;
    gdGrid->setObjectName(u"gdGrid"_s);
    // Read on demand: the first rows at once, the rest as the grid scrolls.
    ado_ds.SetFetchBatch(kPageFetchBatch);
    gdGrid->SetRecordSet(&ado_ds);
    const struct {
        const char16_t* field;
        const char16_t* title;
        int width;
    } columns[] = {
        {u"EmpCode", u"工号", 80},       {u"EmpName", u"姓名", 90},      {u"EmpSex", u"性别", 50},
        {u"EmpPhone", u"联系电话", 110}, {u"EmpAddr", u"联系地址", 180}, {u"EmpInDate", u"入职日期", 90},
        {u"EmpNote", u"描述", 160},
    };
    for (const auto& c : columns)
        gdGrid->AddColumn(QString::fromUtf16(c.field), QString::fromUtf16(c.title), c.width);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addLayout(bar);
    layout->addWidget(gdGrid, 1);

    connect(btnFind, &QPushButton::clicked, this, [this] { btnFindClick(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnAddUnit, &QPushButton::clicked, this, [this] { btnAddUnitClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(gdGrid, &QAbstractItemView::doubleClicked, this, [this] { gdGridDblClick(); });

    FormCreate();
}

TfrmSelectEmp::~TfrmSelectEmp()
{
    // The grid outlives the record set member: let it go first.
    gdGrid->SetRecordSet(nullptr);
}

void TfrmSelectEmp::FormCreate()
{
    setToolTip(u"双击可选中经手人信息"_s);
    gdGrid->setFocus();
}

QString TfrmSelectEmp::listText() const
{
    return ado_ds.CommandText().isEmpty() ? kEmpPickerSql : ado_ds.CommandText();
}

void TfrmSelectEmp::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TfrmSelectEmp::FormShow()
{
    btnAddUnit->setEnabled(MenuItemEnabled(u"mmEmp"_s));
    LoadEmpList(QString());
    if (dm)
        dm->GetDBGridCol(objectName(), gdGrid);
}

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
    if (const auto c = EmpFieldClause(cbbField->currentText(), edtCustom->text()))
        reopen(c->where, c->params);
}

void TfrmSelectEmp::btnSelectClick()
{
    if (!ado_ds.Active() || ado_ds.CurrentRow() < 0) {
        ShowWarning(u"没有经手人信息。"_s);
        return;
    }
    FstrEmpCode = ado_ds.FieldByName(u"EmpName"_s).AsString().trimmed();
    accept();
}

void TfrmSelectEmp::btnCloseClick()
{
    FstrEmpCode.clear();
    reject();
}

void TfrmSelectEmp::btnAddUnitClick()
{
    if (!AddThroughListRecordSet(dm->dsQryZlEmployee, [] {
            TfrmEditEmployee editor(nullptr);
            editor.AddRecord();
        }))
        return;
    LoadEmpList(QString());
}

void TfrmSelectEmp::gdGridKeyDown(int key)
{
    if (IsEnterKey(key))
        btnSelectClick();
}

bool TfrmSelectEmp::FormKeyPress(QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    QWidget* f = focusWidget();
    if (f == gdGrid && IsEnterKey(key)) {
        gdGridKeyDown(key);
        return true;
    }
    // The field is chosen from the drop-down only: typed characters are dropped.
    if (f == cbbField && !e->text().isEmpty() && e->text().at(0).isPrint())
        return true;
    // Enter moves on to the next control, so Enter in the keyword box
    // reaches "查询(&F)" and Enter there runs the search.
    return TfrmBase::FormKeyPress(e);
}

void TfrmSelectEmp::done(int r)
{
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    TfrmBase::done(r);
}

void TfrmSelectEmp::FormClose()
{
    if (dm)
        dm->SaveDBGridCol(objectName(), gdGrid);
    ado_ds.Close();
}
