/*
 * Shows the fee items in a grid and hands back the name of the one chosen. Each showing reads the
 * list afresh through FormShow, and adding an item reads it again. The button, a double click and
 * Enter in the grid all meet in btnSelectClick, which stores the name, closes the record set and
 * accepts. RunFeePicker reads that name once the modal run is over.
 */
#include "basicinfo/Unit_SelectFee.h"

#include "basicinfo/PickerAdd.h"
#include "basicinfo/PickerRules.h"
#include "basicinfo/Unit_EditFeeClass.h"
#include "ui/FormRoutines.h"
#include "core/Common.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "framework/PickerHooks.h"

#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// Only the function's address is stored during static initialisation, so no widget is created
// before the application runs.
const bool kFeePickerSet = (SetFeePicker(RunFeePicker), true);

} // namespace

QString RunFeePicker()
{
    TfrmSelectFee frm(nullptr);
    ExecModal(frm);
    // The name is still empty if the dialog ended in a way other than btnSelectClick, since
    // FormCreate cleared it.
    return frm.FstrFeeName;
}

TfrmSelectFee::TfrmSelectFee(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmSelectFee"_s);
    setWindowTitle(u"费用项目选择"_s);
    resize(360, 400);

    DBGrid = new DataGrid;
    DBGrid->setObjectName(u"DBGrid"_s);
    DBGrid->SetTitleSort(false);
    // Read on demand: the first rows at once, the rest as the grid scrolls.
    ADODataSet1.SetFetchBatch(kPageFetchBatch);
    DBGrid->SetRecordSet(&ADODataSet1);
    DBGrid->AddColumn(u"费用项目名称"_s, u"费用项目名称"_s, 300);

    btnSelect = new QPushButton(u"选择(&S)"_s);
    btnSelect->setObjectName(u"btnSelect"_s);
    btnClose = new QPushButton(u"关闭(&C)"_s);
    btnClose->setObjectName(u"btnClose"_s);
    BitBtn1 = new QPushButton(u"增加费用"_s);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(BitBtn1);
    buttons->addStretch(1);
    for (QPushButton* b : {btnSelect, btnClose}) {
        b->setMinimumSize(80, 28);
        buttons->addWidget(b);
    }
    BitBtn1->setMinimumSize(80, 28);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(DBGrid, 1);
    layout->addLayout(buttons);

    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
    connect(DBGrid, &QAbstractItemView::doubleClicked, this, [this] { DBGridDblClick(); });

    FormCreate();
}

// Members are destroyed before the QWidget base deletes its child widgets, so the grid would
// otherwise hold a pointer to a dead ADODataSet1.
TfrmSelectFee::~TfrmSelectFee()
{
    // The grid outlives the record set member: let it go first.
    DBGrid->SetRecordSet(nullptr);
}

void TfrmSelectFee::FormCreate() { FstrFeeName.clear(); }

void TfrmSelectFee::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    // Spontaneous show events come from the window system, for instance when the window is
    // restored. Reloading on those would lose the user's place in the list.
    if (!e->spontaneous())
        FormShow();
}

// Serves both the first showing and the refresh after an addition, hence the Close before Open. A
// failure is reported and the dialog stays open.
void TfrmSelectFee::FormShow()
{
    try {
        ADODataSet1.Close();
        ADODataSet1.Open(dm->ADOCon, kFeePickerSql);
    } catch (const EDatabaseError& e) {
        ShowError(u"获取费用项目失败。"_s + e.Message());
    }
}

void TfrmSelectFee::btnSelectClick()
{
    // A current row below 0 means there is no row to take, as with an empty list.
    if (!ADODataSet1.Active() || ADODataSet1.CurrentRow() < 0) {
        ShowWarning(u"当前没有费用项目，请在基础资料中新增。"_s);
        return;
    }
    const QString name = ADODataSet1.FieldByName(u"费用项目名称"_s).AsString().trimmed();
    if (name.isEmpty()) {
        ShowWarning(u"费用项目名称非法。"_s);
        return;
    }
    // The name is taken into a local and checked before the set closes, because the fields cannot
    // be read afterwards.
    FstrFeeName = name;
    ADODataSet1.Close();
    accept();
}

void TfrmSelectFee::btnCloseClick()
{
    FstrFeeName.clear();
    ADODataSet1.Close();
    reject();
}

void TfrmSelectFee::BitBtn1Click()
{
    // A false result leaves the grid and its current row untouched; only a true one leads to a
    // reload.
    if (!AddThroughListRecordSet(dm->dsQryFeeClass, [] {
            TfrmEditFeeClass editor(nullptr);
            editor.AddRecord();
        }))
        return;
    FormShow();
}

void TfrmSelectFee::DBGridKeyDown(int key)
{
    if (IsEnterKey(key))
        btnSelectClick();
}

bool TfrmSelectFee::FormKeyPress(QKeyEvent* e)
{
    const int key = e->key();
    // This test stands before the base call, which would otherwise get the key.
    if (key == Qt::Key_Escape)
        return true; // Esc does nothing here
    if (focusWidget() == DBGrid && IsEnterKey(key)) {
        DBGridKeyDown(key);
        return true;
    }
    return TfrmBase::FormKeyPress(e);
}
