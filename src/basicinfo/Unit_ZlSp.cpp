/*
 * Manages the goods list: a class tree with a context menu on the left, a grid on dm->dsQrySp on
 * the right, and buttons for pinyin codes and labels. FormShow sets the state switch, then
 * N20Click loads the tree and lists the goods. Tree changes, the switch and searches go through
 * RefreshRecord, which also applies the switch. The editing methods check the current row first
 * and report failures as messages.
 */
#include "basicinfo/Unit_ZlSp.h"

#include "basicinfo/GoodsRules.h"
#include "basicinfo/Unit_EditSp.h"
#include "ui/ClassTree.h"
#include "ui/DataGrid.h"
#include "core/IniFile.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "framework/MainMenu.h"
#include "framework/UnitBaseEditorRules.h"
#include "framework/AppGuard.h"
#include "ui/DmWindows.h"

#include <QCheckBox>
#include <QMenu>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSplitter>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

// The page now open, or null; a later page takes the pointer over from an earlier one.
TfrmZlSp* frmZlSp = nullptr;

namespace {
const QString kBarCodeDialog = u"TfrmPrintBarCode"_s;
const QString kImportDialog = u"TfrmExcelToSp"_s;
const QString kNoGoods = u"当前没有商品记录。"_s;
} // namespace

TfrmZlSp::TfrmZlSp(QWidget* parent) : TfrmBaseBaseInfoLeftManager(parent)
{
    setObjectName(u"frmZlSp"_s);
    setWindowTitle(u"商品资料管理"_s);
    frmZlSp = this;
    SetHistorySource(u"ZlSpInfo"_s, u"SpCode"_s);

    AddClassTree();
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvClass->setToolTip(u"右键可进行类别的操作：新增、修改等"_s);

    pMenu = new QMenu(this);
    pMenu->setObjectName(u"pMenu"_s);
    // Creates one entry of the tree's context menu and connects it; the object name is the handle
    // by which the action can be found.
    auto item = [this](const char* name, const QString& caption, void (TfrmZlSp::*slot)()) {
        QAction* a = pMenu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    N20 = item("N20", u"刷新商品分类"_s, &TfrmZlSp::N20Click);
    N16 = item("N16", u"新增同级类别"_s, &TfrmZlSp::N16Click);
    N18 = item("N18", u"新增下级类别"_s, &TfrmZlSp::N18Click);
    N19 = item("N19", u"修改商品类别"_s, &TfrmZlSp::N19Click);
    N17 = item("N17", u"删除商品类别"_s, &TfrmZlSp::N17Click);
    tvClass->setContextMenuPolicy(Qt::CustomContextMenu);
    // The position arrives in viewport coordinates, while popup needs screen coordinates.
    connect(tvClass, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& p) { pMenu->popup(tvClass->viewport()->mapToGlobal(p)); });

    BitBtn1 = new QPushButton(u"生成拼音简码"_s, pnlSearch);
    BitBtn1->setObjectName(u"BitBtn1"_s);
    BitBtn2 = new QPushButton(u"打印条码标签"_s, pnlSearch);
    BitBtn2->setObjectName(u"BitBtn2"_s);
    btnState = new QCheckBox(u"不显示已停用商品"_s, pnlSearch);
    btnState->setObjectName(u"btnState"_s);
    for (QWidget* w : std::initializer_list<QWidget*>{BitBtn1, BitBtn2, btnState})
        AddToSearchBar(w);
    // The base's print button serves the goods import on this page, which is why FormShow enables
    // it by the import dialog.
    ImportOnPrintButton(kImportDialog);

    DBGrid->SetRecordSet(&dm->dsQrySp);
    SetRowKey(QStringLiteral("SpCode"));
    struct Col {
        const char16_t* field;
        const char16_t* title;
        int width;
    };
    static const Col cols[] = {
        {u"SpCode", u"商品编号", 90},    {u"SpName", u"商品名称", 160},      {u"SpPinPai", u"商品品牌", 80},
        {u"SpColor", u"商品颜色", 70},   {u"SpKg", u"规格型号", 90},         {u"SpSn", u"条形码", 110},
        {u"SpClass", u"所属类别", 70},   {u"SpDw", u"计量单位", 70},         {u"SpPrice", u"预设进价", 80},
        {u"SpOutPrice", u"预设售价", 80}, {u"SpNote", u"备注说明", 140},     {u"SpCount", u"库存数量", 80},
        {u"InputDate", u"录入时间", 150}, {u"LastModDate", u"最后修改时间", 150}, {u"OperMan", u"操作员", 80},
        {u"SpState", u"商品状态", 70},   {u"SpCosPrice", u"", 80},           {u"SpLow", u"库存下限", 70},
        {u"SpHi", u"库存上限", 70},      {u"IMCode", u"拼音简码", 90},
    };
    for (const Col& c : cols)
        DBGrid->AddColumn(QString::fromUtf16(c.field), QString::fromUtf16(c.title), c.width);
    // Hidden after all columns are added, because the position is looked up by field name.
    DBGrid->SetColumnVisible(DBGrid->ColumnPosition(u"SpClass"_s), false);
    DBGrid->SetColumnVisible(DBGrid->ColumnPosition(u"SpCosPrice"_s), false);

    connect(tvClass, &QTreeWidget::currentItemChanged, this, [this] { tvClassChange(); });
    connect(BitBtn1, &QPushButton::clicked, this, &TfrmZlSp::BitBtn1Click);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmZlSp::BitBtn2Click);
    connect(btnState, &QCheckBox::toggled, this, [this] { btnStateClick(); });
}

TfrmZlSp::~TfrmZlSp()
{
    // The test keeps an old page that is destroyed late from clearing the pointer of a newer one.
    if (frmZlSp == this)
        frmZlSp = nullptr;
}

void TfrmZlSp::FormClose()
{
    TfrmBaseBaseInfoLeftManager::FormClose();
    // Cleared already at closing, since the object may live on for a while before its destructor
    // runs.
    if (frmZlSp == this)
        frmZlSp = nullptr;
}

void TfrmZlSp::FormShow()
{
    // Ticking the switch runs its change: the setting is written again and
    // the active goods load.
    btnState->setChecked(gSpState == 1);
    // Labels and the import need their dialogs in the program.
    BitBtn2->setEnabled(bool(FindMenuCommand(kBarCodeDialog)));
    btnPrint->setEnabled(bool(FindMenuCommand(kImportDialog)));
    GuardedCall([this] { ModuleIfTrue(*dm, u"mmSpInfo"_s, this); });
    N20Click(); // the tree, its root selected, all goods listed
    RestoreGridLayout();
}

void TfrmZlSp::FillComboBoxField()
{
    try {
        for (const TGoodsSearchField& f : GoodsSearchFields())
            AddSearchField(f.column, f.caption);
    } catch (...) {
    }
}

// --- list -------------------------------------------------------------------

void TfrmZlSp::RefreshRecord(const QString& AWhere)
{
    // Lives until the end of the method and so covers the whole load, also when it throws.
    TBusyBox busy;
    TRecordSet& rs = dm->dsQrySp;
    // The switch is read at each load, so a class or search condition in AWhere is joined by the
    // state filter while the box is ticked.
    OpenListQuery(&rs, AWhere, GoodsListConditions(btnState->isChecked()), GoodsListOrder());
    rs.SetDisplayFormat(u"SpPrice"_s, gPriceSet);
    rs.SetDisplayFormat(u"SpOutPrice"_s, gPriceSet);
    rs.SetDisplayFormat(u"SpCount"_s, gCountSet);
}

// Collects the class and all classes below it, parents first: a node 3 with children 4 and 6 gives
// 3, 4, 6. Unlike ClassKeysUnder of the goods picker, it goes on below a node that has no record.
QList<int> TfrmZlSp::ClassIdsOf(const QTreeWidgetItem* node)
{
    QList<int> ids;
    if (!node)
        return ids;
    if (const auto rec = NodeRecord(node))
        ids << rec->MainKey;
    for (int i = 0; i < node->childCount(); ++i)
        ids << ClassIdsOf(node->child(i));
    return ids;
}

void TfrmZlSp::tvClassChange()
{
    const QTreeWidgetItem* node = tvClass->currentItem();
    // The root has no record and stands for every class, so it loads without a class condition.
    if (!node || !NodeRecord(node))
        RefreshRecord(QString());
    else
        RefreshRecord(GoodsClassWhere(ClassIdsOf(node)));
}

void TfrmZlSp::btnStateClick()
{
    const int on = btnState->isChecked() ? 1 : 0;
    // A failed write is reported but does not stop the switch: gSpState and the list still follow
    // the box for this session.
    try {
        TIniFile ini(SettingsFilePath(AppPath));
        ini.WriteInteger(kSecSysSet, u"SpState"_s, on);
    } catch (const std::exception& e) {
        ShowError(ExceptionMessage(e));
    }
    gSpState = on;
    // The reload starts from the whole list, not from the class current in the tree.
    RefreshRecord(on ? u" where SpState='启用' "_s : QString());
}

// --- editor -----------------------------------------------------------------

void TfrmZlSp::AddRecord()
{
    try {
        TfrmEditSp frm;
        frm.AddRecord();
    } catch (const std::exception& e) {
        ShowError(u"打开窗体失败。"_s + ExceptionMessage(e));
    }
}

void TfrmZlSp::EditRecord()
{
    if (!HasCurrentRow()) {
        ShowWarning(kNoGoods);
        return;
    }
    // The code is copied before the editor opens, so it does not depend on the list's current row
    // while the editor works.
    const QString code = CurrentText(u"SpCode"_s);
    if (code.isEmpty()) {
        ShowWarning(u"商品编码为空，不能修改。"_s);
        return;
    }
    try {
        TfrmEditSp frm;
        frm.EditRecord(code);
    } catch (const std::exception& e) {
        ShowError(u"打开窗体失败。"_s + ExceptionMessage(e));
    }
}

void TfrmZlSp::ViewRecord()
{
    if (!HasCurrentRow()) {
        ShowWarning(kNoGoods);
        return;
    }
    const QString code = CurrentText(u"SpCode"_s);
    // An empty code ends viewing without a message, whereas editing warns about it.
    if (code.isEmpty())
        return;
    try {
        TfrmEditSp frm;
        frm.ViewRecord(code);
    } catch (const std::exception& e) {
        ShowError(u"打开窗体失败。"_s + ExceptionMessage(e));
    }
}

void TfrmZlSp::DelRecord()
{
    if (!HasCurrentRow()) {
        ShowWarning(kNoGoods);
        return;
    }
    TRecordSet& rs = dm->dsQrySp;
    const QString code = CurrentText(u"SpCode"_s);
    try {
        // A non-empty result means the goods are already in use. This is checked before the
        // question, so the user is not asked to confirm a deletion that would be refused.
        if (!GoodsUsedIn(dm->ADOCon, code).isEmpty()) {
            ShowWarning(u"该商品已经开始使用，不能删除，如不使用请修改为停用状态。"_s);
            return;
        }
        if (!ShowQuestion(u"是否真的要删除当前选中的商品资料。"_s))
            return;
        // The database goes first: if it throws, the row stays in the list. DeleteCurrent then
        // drops that row without a reload, relying on the current row being the one whose code was
        // read.
        DeleteGoods(dm->ADOCon, code);
        rs.DeleteCurrent();
    } catch (const std::exception& e) {
        ShowError(u"删除失败。错误信息："_s + ExceptionMessage(e));
    }
}

// --- search bar buttons -----------------------------------------------------

void TfrmZlSp::BitBtn1Click()
{
    if (!HasCurrentRow()) {
        ShowWarning(kNoGoods);
        return;
    }
    // Only the goods in the record set get new codes. With one class chosen, or stopped goods
    // hidden, the others keep theirs.
    TRecordSet& rs = dm->dsQrySp;
    QList<TGoodsName> goods;
    for (int r = 0; r < rs.RecordCount(); ++r)
        goods.append({rs.FieldAt(r, u"SpCode"_s).AsString(), rs.FieldAt(r, u"SpName"_s).AsString()});
    try {
        RebuildIMCodes(dm->ADOCon, goods);
    } catch (const std::exception& e) {
        ShowInfo(u"错误:"_s + ExceptionMessage(e));
        return;
    }
    // Reached only after success; on an error the current row stays where it was.
    rs.First();
    ShowInfo(u"生成拼音简码成功。"_s);
}

void TfrmZlSp::BitBtn2Click()
{
    // The command is looked up at each click, and a missing one makes the click do nothing.
    if (const TMenuCommand labels = FindMenuCommand(kBarCodeDialog))
        labels(0);
}

// --- class tree -------------------------------------------------------------

void TfrmZlSp::N20Click()
{
    {
        // Rebuilding the tree changes its current item, and each change would load the goods.
        // Signals are blocked for this scope only, and the single load follows below.
        const QSignalBlocker block(tvClass);
        LoadClassTree(u"ZlSpClass"_s, tvClass);
    }
    tvClassChange();
}

void TfrmZlSp::N16Click()
{
    AddSameLevelClass(u"ZlSpClass"_s, tvClass);
    // The tree is rebuilt whatever the call above did, which also loads the goods again for the
    // node then current.
    N20Click();
}

void TfrmZlSp::N18Click()
{
    AddSubClass(u"ZlSpClass"_s, tvClass);
    N20Click();
}

void TfrmZlSp::N19Click()
{
    ModClass(u"ZlSpClass"_s, tvClass);
    N20Click();
}

void TfrmZlSp::N17Click()
{
    // A refusal leaves before the reload too, so the tree keeps its current node.
    if (!ShowQuestion(u"确定要删除选中的分类吗？"_s))
        return;
    // Unlike the other class calls, this one also gets the goods table, whose rows refer to the
    // classes.
    DelClass(u"ZlSpClass"_s, u"ZlSpInfo"_s, tvClass);
    N20Click();
}

JXC_REGISTER_PAGE(TfrmZlSp)
