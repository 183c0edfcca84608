/*
 * Lets the user choose one or several goods by class tree or keyword, on the shared record set
 * dm->dsQrySelectSp. RunGoodsPicker sets the scan flag, calls ShowSpInfo and, after a choice,
 * collects the code and the marked rows while the grid still exists. A tree click, a keyword and
 * an addition each build a condition and pass it to RefreshRecord, which reopens the set. Choosing
 * stores the current row's code and leaves the set open, so the row numbers stay usable after the
 * dialog is gone.
 */
#include "basicinfo/Unit_SelectSp.h"

#include "basicinfo/PickerAdd.h"
#include "basicinfo/PickerRules.h"
#include "basicinfo/Unit_EditSp.h"
#include "ui/FormRoutines.h"
#include "ui/ClassTree.h"
#include "core/Common.h"
#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "framework/AppGuard.h"
#include "framework/PickerHooks.h"
#include "ui/DmWindows.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// The grid's columns in design order: field, title, width, shown.
struct TSpColumn {
    const char16_t* field;
    const char16_t* title;
    int width;
    // Only the starting state: ShowSpInfo applies the stored layout and the price rule on top of
    // it.
    bool visible;
};
// Hidden columns are still added to the grid. The two price columns start visible here, but the
// picking kind decides them at showing time.
constexpr TSpColumn kColumns[] = {
    {u"SpCode", u"商品编码", 90, true},       {u"SpName", u"商品名称", 140, true},
    {u"SpPinPai", u"品牌", 70, true},         {u"SpColor", u"颜色", 60, true},
    {u"SpKg", u"规格型号", 90, true},         {u"SpSn", u"条码", 110, true},
    {u"SpClass", u"商品类别", 60, false},     {u"SpDw", u"单位", 50, true},
    {u"SpPrice", u"参考进价", 75, true},      {u"SpOutPrice", u"参考售价", 75, true},
    {u"SpNote", u"备注", 100, false},         {u"SpCount", u"库存数量", 75, true},
    {u"InputDate", u"录入日期", 120, false},  {u"LastModDate", u"修改日期", 120, false},
    {u"OperMan", u"操作员", 70, false},       {u"SpState", u"状态", 50, true},
    {u"SpCosPrice", u"成本均价", 75, false},  {u"SpCosQty", u"成本数量", 75, false},
    {u"SpLow", u"库存下限", 70, true},        {u"SpHi", u"库存上限", 70, true},
};

// The wait cursor over one load; pending window messages go through first
// so that the picker repaints.
struct TLoadCursor {
    TLoadCursor()
    {
        // Override cursors form a stack in Qt, so each set needs exactly one restore; the
        // destructor gives it even when a load throws.
        QApplication::setOverrideCursor(Qt::BusyCursor);
        // Clicks and keys are held back during this call, so the user cannot start a second load
        // from inside the first.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
    ~TLoadCursor() { QApplication::restoreOverrideCursor(); }
};

// The goods picker as the forms below this library open it.
const bool kGoodsPickerSet = (SetGoodsPicker(RunGoodsPicker), true);

} // namespace

TGoodsPick RunGoodsPicker(const QString& kind, bool snScan)
{
    TfrmSelectSp frm(nullptr);
    // Must be set before ShowSpInfo, which reads it to decide whether to load goods.
    frm.bIsSnScan = snScan;
    frm.ShowSpInfo(kind);
    TGoodsPick pick{frm.GetSpCode(), {}};
    // A cancel leaves the code empty and so the rows too, even if some were marked in the grid.
    if (!pick.code.isEmpty())
        pick.rows = frm.SelectedRows();
    return pick;
}

// Walks depth first: a node with key 5 and children 7 and 8, where 7 has a child 9, gives 5, 7, 9,
// 8. A node without a record ends the walk at once, so the root gives an empty list although its
// children have keys. tvClassClick passes that on as the condition without a class.
QList<int> ClassKeysUnder(const QTreeWidgetItem* node)
{
    QList<int> keys;
    const auto rec = NodeRecord(node);
    if (!rec)
        return keys;
    keys << rec->MainKey;
    for (int i = 0; i < node->childCount(); ++i)
        keys << ClassKeysUnder(node->child(i));
    return keys;
}

TfrmSelectSp::TfrmSelectSp(QWidget* parent)
    : TfrmBase(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint)
{
    setObjectName(u"frmSelectSp"_s);
    setWindowTitle(u"商品选择"_s);
    resize(900, 540);

    tvClass = new QTreeWidget;
    tvClass->setObjectName(u"tvClass"_s);
    tvClass->setHeaderHidden(true);
    tvClass->setEditTriggers(QAbstractItemView::NoEditTriggers);

    edtSpKey = new QLineEdit;
    edtSpKey->setObjectName(u"edtSpKey"_s);
    edtSpKey->setFixedHeight(24);
    // The filter turns the box's focus changes into edtSpKeyEnter and edtSpKeyExit.
    edtSpKey->installEventFilter(this);

    gdGrid = new DataGrid;
    gdGrid->setObjectName(u"gdGrid"_s);
    gdGrid->setSelectionMode(QAbstractItemView::ExtendedSelection);
    // Without a data module the form is still built, only with no record set behind the grid.
    if (dm) {
        // The first rows show as soon as the engine gives them; the rest is
        // read as the grid scrolls, the footer's sum comes from the engine.
        dm->dsQrySelectSp.SetFetchBatch(kPageFetchBatch);
        gdGrid->SetRecordSet(&dm->dsQrySelectSp);
    }
    for (const TSpColumn& c : kColumns) {
        gdGrid->AddColumn(QString::fromUtf16(c.field), QString::fromUtf16(c.title), c.width);
        // The column just added is the last one, hence the index ColumnCount() - 1.
        if (!c.visible)
            gdGrid->SetColumnVisible(gdGrid->ColumnCount() - 1, false);
    }

    auto* right = new QWidget;
    auto* rightLayout = new QVBoxLayout(right);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->setSpacing(4);
    rightLayout->addWidget(edtSpKey);
    rightLayout->addWidget(gdGrid, 1);

    Splitter1 = new QSplitter(Qt::Horizontal);
    Splitter1->setObjectName(u"Splitter1"_s);
    Splitter1->addWidget(tvClass);
    Splitter1->addWidget(right);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({180, 720});

    btnAddSp = new QPushButton(u"新商品录入(&A)"_s);
    btnAddSp->setObjectName(u"btnAddSp"_s);
    btnSelect = new QPushButton(u"确定(&Y)"_s);
    btnSelect->setObjectName(u"btnSelect"_s);
    btnOut = new QPushButton(u"取消(&E)"_s);
    btnOut->setObjectName(u"btnOut"_s);
    for (QPushButton* b : {btnAddSp, btnSelect, btnOut}) {
        b->setMinimumSize(110, 28);
    }

    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnAddSp);
    buttons->addWidget(btnSelect);
    buttons->addWidget(btnOut);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(Splitter1, 1);
    layout->addLayout(buttons);

    // RefreshRecord lets database errors through, so the handlers that reach it run inside
    // GuardedCall. Choosing and cancelling load nothing and are connected plainly.
    connect(tvClass, &QTreeWidget::itemClicked, this, [this] { GuardedCall([this] { tvClassClick(); }); });
    connect(gdGrid, &QAbstractItemView::doubleClicked, this, [this] { gdGridDblClick(); });
    connect(btnSelect, &QPushButton::clicked, this, [this] { btnSelectClick(); });
    connect(btnOut, &QPushButton::clicked, this, [this] { btnOutClick(); });
    connect(btnAddSp, &QPushButton::clicked, this, [this] { GuardedCall([this] { btnAddSpClick(); }); });

    FormCreate();
}

TfrmSelectSp::~TfrmSelectSp() = default;

void TfrmSelectSp::FormCreate()
{
    // Enter belongs to the keyword box and the grid here.
    FEnterMovesFocus = false;
    bIsSnScan = false;
    setToolTip(u"双击可选中商品信息"_s);
    btnAddSp->setEnabled(MenuItemEnabled(u"mmSpInfo"_s));
    showHint();
    // The focus goes to the grid and not to the keyword box, because gaining focus would clear the
    // hint just shown.
    gdGrid->setFocus();
}

// The hint is ordinary text in the box, so code that reads the keyword has to tell the two apart.
void TfrmSelectSp::showHint()
{
    edtSpKey->setText(KeyHint());
    SetGreyText(edtSpKey, true);
}

void TfrmSelectSp::ShowSpInfo(const QString& AstrBillType)
{
    LoadClassTree(u"ZlSpClass"_s, tvClass);
    // In scan mode the caller's rows are already in the record set, and a class load would replace
    // them.
    if (!bIsSnScan)
        tvClassClick();
    // The stored layout comes first and the price rule second, so a layout saved under another
    // picking kind cannot decide which price is shown.
    GetDBGridCol(objectName(), gdGrid);
    const TPriceColumns shown = PriceColumnsFor(AstrBillType);
    const int buy = gdGrid->ColumnPosition(u"SpPrice"_s);
    const int sale = gdGrid->ColumnPosition(u"SpOutPrice"_s);
    // A negative position means the grid has no such column, and the step is skipped.
    if (buy >= 0)
        gdGrid->SetColumnVisible(buy, shown.SpPrice);
    if (sale >= 0)
        gdGrid->SetColumnVisible(sale, shown.SpOutPrice);
    ExecModal(*this);
}

void TfrmSelectSp::RefreshRecord(const QString& sWhere, const TParams& params)
{
    TLoadCursor wait;
    TRecordSet& rs = dm->dsQrySelectSp;
    // The new text is derived from the set's present SQL, and the earlier condition is replaced,
    // not added to. Class and keyword therefore do not combine: a keyword search covers goods
    // outside the clicked class as well.
    const QString sql = GoodsQueryText(Tdm::SQLOf(rs), sWhere);
    rs.Close();
    rs.Open(dm->ADOCon, sql, params);
    rs.SetDisplayFormat(u"SpCount"_s, gCountSet);
    // The column is named by its title in kColumns, so a changed title there must be changed here
    // too.
    DBGridEhSum(gdGrid, u"库存数量"_s, fvtSum);
}

QList<int> TfrmSelectSp::SelectedRows() const
{
    QList<int> rows;
    const TRecordSet* rs = gdGrid->RecordSet();
    if (!rs || !rs->Active())
        return rows;
    // Qt gives the selected rows in no promised order, hence the sort below: rows marked as 7, 2,
    // 5 come back as 2, 5, 7. Indexes at or past the record count are left out.
    for (const QModelIndex& i : gdGrid->selectionModel()->selectedRows())
        if (i.row() < rs->RecordCount())
            rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

void TfrmSelectSp::tvClassClick()
{
    QTreeWidgetItem* node = tvClass->currentItem();
    // With no current node, or one without text, the present rows stay.
    if (!node || node->text(0).isEmpty())
        return;
    RefreshRecord(GoodsClassCondition(ClassKeysUnder(node)));
}

void TfrmSelectSp::edtSpKeyEnter()
{
    // Runs at every focus gain, so it removes a keyword left from the last search as well as the
    // hint.
    edtSpKey->clear();
    SetGreyText(edtSpKey, false);
}

void TfrmSelectSp::edtSpKeyExit()
{
    // A typed keyword survives the loss of focus; only a blank box gets the hint back.
    if (edtSpKey->text().trimmed().isEmpty())
        showHint();
}

void TfrmSelectSp::edtSpKeyKeyDown(int key)
{
    if (IsEnterKey(key)) {
        // The hint is passed along so that it is not searched for as if the user had typed it.
        if (!IsPickerKeyword(edtSpKey->text(), KeyHint()))
            return;
        const TPickerClause c = GoodsKeywordClause(edtSpKey->text());
        RefreshRecord(c.where, c.params);
        // The next keyword, or the next scan, replaces this one.
        edtSpKey->selectAll();
    } else if (key == Qt::Key_Down) {
        // The hint replaces whatever was typed. The focus change then triggers edtSpKeyExit, which
        // finds the box filled and leaves it alone.
        showHint();
        gdGrid->setFocus();
    }
}

void TfrmSelectSp::btnSelectClick()
{
    const TRecordSet& rs = dm->dsQrySelectSp;
    if (!rs.Active() || rs.CurrentRow() < 0) {
        ShowWarning(u"没有商品信息。"_s);
        return;
    }
    // With no row marked the current row is what is chosen.
    auto* sel = gdGrid->selectionModel();
    // The row count check keeps the index inside the grid's model. Marking the row means that
    // SelectedRows returns at least this one to the caller.
    if (SelectedRows().isEmpty() && rs.CurrentRow() < gdGrid->model()->rowCount())
        sel->select(gdGrid->model()->index(rs.CurrentRow(), 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // The code comes from the current row, even when several rows are marked; the others are
    // reached through SelectedRows.
    FstrSpCode = rs.FieldByName(u"SpCode"_s).AsString().trimmed();
    accept();
}

void TfrmSelectSp::btnOutClick()
{
    FstrSpCode.clear();
    reject();
}

void TfrmSelectSp::btnAddSpClick()
{
    if (!AddThroughListRecordSet(dm->dsQrySp, [] {
            TfrmEditSp editor(nullptr);
            editor.AddRecord();
        }))
        return;
    // The empty key list reloads without a class, so the new goods can appear whichever class the
    // tree stands on.
    RefreshRecord(GoodsClassCondition({}));
}

void TfrmSelectSp::gdGridDblClick() { btnSelectClick(); }

void TfrmSelectSp::gdGridKeyDown(int key)
{
    if (!IsEnterKey(key))
        return;
    const QModelIndex cur = gdGrid->currentIndex();
    // Adds the current row to the marks and keeps the others: with rows 2 and 4 marked and the
    // current one at 6, the choice is 2, 4 and 6.
    if (cur.isValid())
        gdGrid->selectionModel()->select(cur, QItemSelectionModel::Select | QItemSelectionModel::Rows);
    btnSelectClick();
}

bool TfrmSelectSp::FormKeyPress(QKeyEvent* e)
{
    const int key = e->key();
    if (key == Qt::Key_Escape) {
        btnOutClick();
        return true;
    }
    // Enter and Down in the keyword box and Enter in the grid are used up here; other keys are
    // reported as unhandled. Down in the grid must stay free, since it moves the current row.
    QWidget* f = focusWidget();
    if (f == edtSpKey && (IsEnterKey(key) || key == Qt::Key_Down)) {
        GuardedCall([&] { edtSpKeyKeyDown(key); });
        return true;
    }
    if (f == gdGrid && IsEnterKey(key)) {
        gdGridKeyDown(key);
        return true;
    }
    return false;
}

bool TfrmSelectSp::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == edtSpKey) {
        if (event->type() == QEvent::FocusIn)
            edtSpKeyEnter();
        else if (event->type() == QEvent::FocusOut)
            edtSpKeyExit();
    }
    // The focus event still goes on to the box, which needs it for its own caret and selection.
    return TfrmBase::eventFilter(watched, event);
}

// Accept and reject both pass through here, so the layout is saved after a choice and after a
// cancel. The closed_ flag keeps a second call from saving again.
void TfrmSelectSp::done(int r)
{
    if (!closed_) {
        closed_ = true;
        FormClose();
    }
    TfrmBase::done(r);
}

void TfrmSelectSp::FormClose()
{
    // The object name is the key under which ShowSpInfo looks the layout up, so both must use the
    // same one.
    if (dm)
        SaveDBGridCol(objectName(), gdGrid);
}
