#include "basicinfo/Unit_SelectCustom.h"

#include "basicinfo/PickerAdd.h"
#include "basicinfo/PickerRules.h"
#include "basicinfo/Unit_EditCustom.h"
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
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

const bool kCustomPickerSet = (SetCustomPicker([] {
                                   TfrmSelectCustom frm(nullptr);
                                   ExecModal(frm);
                                   return frm.GetCusCode();
                               }),
                               true);

} // namespace

TfrmSelectCustom::TfrmSelectCustom(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint)
{
    setObjectName(u"frmSelectCustom"_s);
    setWindowTitle(u"往来单位选择"_s);
    resize(860, 500);

    tvClass = new QTreeWidget;
    tvClass->setObjectName(u"tvClass"_s);
    tvClass->setHeaderHidden(true);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvClass->setExpandsOnDoubleClick(true);
    auto* root = new QTreeWidgetItem(tvClass, QStringList{u"所有往来单位"_s});
    for (const QString& kind : {u"客户信息"_s, u"供应商信息"_s, u"其它信息"_s})
        new QTreeWidgetItem(root, QStringList{kind});
    tvClass->setCurrentItem(root);

    edtCustom = new QLineEdit;
    edtCustom->setObjectName(u"edtCustom"_s);
    edtCustom->setFixedHeight(24);
    edtCustom->installEventFilter(this);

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
        {u"CusCode", u"往来单位简码", 90}, {u"CusName", u"往来单位名称", 160}, {u"CusMan", u"联系人", 70},
        {u"CusAddr", u"联系地址", 150},    {u"CusPhone", u"联系电话", 100},    {u"CusEmail", u"电子邮箱", 110},
        {u"CusUrl", u"企业网址", 110},     {u"CusFax", u"传真号码", 90},
    };
    for (const auto& c : columns)
        gdGrid->AddColumn(QString::fromUtf16(c.field), QString::fromUtf16(c.title), c.width);

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(4);
    rightLayout->addWidget(edtCustom);
    rightLayout->addWidget(gdGrid, 1);

    auto* splitter = new QSplitter(Qt::Horizontal);
    splitter->setObjectName(u"Splitter1"_s);
    splitter->addWidget(tvClass);
    splitter->addWidget(right);
    splitter->setStretchFactor(1, 1);
    splitter->setSizes({160, 700});

    btnSelect = new QPushButton(u"确定(&Y)"_s);
    btnSelect->setObjectName(u"btnSelect"_s);
    btnAddUnit = new QPushButton(u"新客户供应商录入(&A)"_s);
    btnAddUnit->setObjectName(u"btnAddUnit"_s);
    btnClose = new QPushButton(u"取消(&C)"_s);
    btnClose->setObjectName(u"btnClose"_s);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    for (QPushButton* b : {btnAddUnit, btnSelect, btnClose}) {
        b->setMinimumSize(110, 28);
        buttons->addWidget(b);
    }

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(splitter, 1);
    layout->addLayout(buttons);

    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this] { tvClassChange(); });
    connect(tvClass, &QTreeWidget::currentItemChanged, this, [](QTreeWidgetItem* cur) {
        if (cur)
            cur->setExpanded(true);
    });
    connect(gdGrid, &QAbstractItemView::doubleClicked, this, [this] { gdGridDblClick(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnAddUnit, &QPushButton::clicked, this, [this] { btnAddUnitClick(); });
    connect(btnClose, &QPushButton::clicked, this, [this] { btnCloseClick(); });

    FormCreate();
}

TfrmSelectCustom::~TfrmSelectCustom()
{
    // The grid outlives the record set member: let it go first.
    gdGrid->SetRecordSet(nullptr);
}

void TfrmSelectCustom::FormCreate()
{
    // Enter belongs to the keyword box and the grid; it does not move the focus.
    FEnterMovesFocus = false;
    setToolTip(u"双击可选中往来单位信息"_s);
    showHint();
    gdGrid->setFocus();
}

QString TfrmSelectCustom::listText() const
{
    return ado_ds.CommandText().isEmpty() ? kCustomPickerSql : ado_ds.CommandText();
}

void TfrmSelectCustom::showHint()
{
    edtCustom->setText(KeyHint());
    SetGreyText(edtCustom, true);
}

void TfrmSelectCustom::showEvent(QShowEvent* e)
{
    TfrmBase::showEvent(e);
    if (!e->spontaneous())
        FormShow();
}

void TfrmSelectCustom::FormShow()
{
    btnAddUnit->setEnabled(MenuItemEnabled(u"mmCustom"_s));
    LoadCustomList(QString());
    if (QTreeWidgetItem* root = tvClass->topLevelItem(0))
        root->setExpanded(true);
    if (dm)
        dm->GetDBGridCol(objectName(), gdGrid);
}

void TfrmSelectCustom::LoadCustomList(const QString& AText)
{
    try {
        const QString sql = CutWhere(listText()) + CustomListCondition(AText);
        ado_ds.Close();
        ado_ds.Open(dm->ADOCon, sql);
    } catch (const EDatabaseError& e) {
        ShowError(u"获取往来单位资料失败，请重试。"_s + e.Message());
    }
}

void TfrmSelectCustom::tvClassChange()
{
    QTreeWidgetItem* node = tvClass->currentItem();
    if (node && !node->text(0).isEmpty())
        LoadCustomList(node->text(0));
}

void TfrmSelectCustom::edtCustomEnter()
{
    edtCustom->clear();
    SetGreyText(edtCustom, false);
}

void TfrmSelectCustom::edtCustomExit()
{
    if (edtCustom->text().trimmed().isEmpty())
        showHint();
}

void TfrmSelectCustom::edtCustomKeyDown(int key)
{
    if (IsEnterKey(key)) {
        if (!IsPickerKeyword(edtCustom->text(), KeyHint()))
            return;
        try {
            const TPickerClause c = CustomKeywordClause(edtCustom->text());
            const QString sql = CutWhere(listText()) + c.where;
            ado_ds.Close();
            ado_ds.Open(dm->ADOCon, sql, c.params);
        } catch (const EDatabaseError& e) {
            ShowError(e.Message());
        }
    } else if (key == Qt::Key_Down) {
        showHint();
        gdGrid->setFocus();
    }
}

void TfrmSelectCustom::btnSelectClick()
{
    if (!ado_ds.Active() || ado_ds.CurrentRow() < 0) {
        ShowWarning(u"没有往来单位信息。"_s);
        return;
    }
    FstrCusCode = PickedCustomText(ado_ds.FieldByName(u"CusCode"_s).AsString(),
                                   ado_ds.FieldByName(u"CusName"_s).AsString());
    YfMoney = ado_ds.FieldByName(u"YfMoney"_s).AsMoney();
    YsMoney = ado_ds.FieldByName(u"YsMoney"_s).AsMoney();
    accept();
}

void TfrmSelectCustom::btnCloseClick()
{
    FstrCusCode.clear();
    YsMoney = Money();
    YfMoney = Money();
    reject();
}

void TfrmSelectCustom::btnAddUnitClick()
{
    if (!AddThroughListRecordSet(dm->dsQryZlCustom, [] {
            TfrmEditCustom editor(nullptr);
            editor.AddRecord();
        }))
        return;
    LoadCustomList(QString());
}

void TfrmSelectCustom::gdGridKeyDown(int key)
{
    if (IsEnterKey(key))
        btnSelectClick();
}

bool TfrmSelectCustom::FormKeyPress(QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        // Closes without a choice; the result is still empty.
        reject();
        return true;
    }
    QWidget* f = focusWidget();
    if (f == edtCustom && (IsEnterKey(key) || key == Qt::Key_Down)) {
        edtCustomKeyDown(key);
        return true;
    }
    if (f == gdGrid && IsEnterKey(key)) {
        gdGridKeyDown(key);
        return true;
    }
    return false;
}

bool TfrmSelectCustom::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtCustom) {
        if (event->type() == QEvent::FocusIn)
            edtCustomEnter();
        else if (event->type() == QEvent::FocusOut)
            edtCustomExit();
    }
    return TfrmBase::eventFilter(watched, event);
}

void TfrmSelectCustom::mouseDoubleClickEvent(QMouseEvent* e)
{
    TfrmBase::mouseDoubleClickEvent(e);
    btnSelectClick();
}

void TfrmSelectCustom::done(int r)
{
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    TfrmBase::done(r);
}

void TfrmSelectCustom::FormClose()
{
    if (dm)
        dm->SaveDBGridCol(objectName(), gdGrid);
    ado_ds.Close();
}
