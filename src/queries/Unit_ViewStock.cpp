/*
 * Shows the goods in stock in one grid over dm->dsQryViewStock, filters them, recounts the stock
 * and changes cost prices. The class tree, the search bar and the refresh each make a condition
 * and hand it to QueryStock, which reopens the record set in place. Row colours are worked out
 * from the threshold text and IsShowWarning whenever the grid asks for them, so changing the
 * warning needs a repaint and no query. The recount and the cost changes run one at a time through
 * once and do not query again: the operator is told to refresh.
 */
#include "queries/Unit_ViewStock.h"

#include "basicinfo/Unit_SelectSp.h"
#include "ui/ClassTree.h"
#include "ui/DataGrid.h"
#include "ui/InputPrompt.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "core/db/MoneyInput.h"
#include "core/db/TRecordSet.h"
#include "ui/TRecordSetModel.h"
#include "documents/StockRecount.h"
#include "framework/GridChart.h"
#include "framework/MainMenu.h"
#include "ui/DmWindows.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolButton>
#include <QTreeWidget>

using namespace Qt::StringLiterals;

namespace {

const QString kRecountBusy = u"正在核算库存，请稍后...因计算机环境因素影响，需少许时间。"_s;
const QString kRecountQuestion = u"重算库存将只按已审核的单据重新计算每个商品的库存数量：草稿单据不计算，"
                                 "没有记入已审核单据的库存将被清除。确定要重算库存吗？"_s;
const QString kNoRows = u"没有库存数据。"_s;
const QString kCostFailed = u"修改成本失败。"_s;

QString singleDone(const QString& code)
{
    return u"商品编码： "_s + code + u" 的商品成本价修改成功，点刷新按钮获取最新数据。"_s;
}

QColor colourOf(TStockColour c)
{
    // There is no default label, so a compiler that warns about unhandled enumerators will point
    // out a new colour; until it gets a case it is drawn black.
    switch (c) {
    case TStockColour::Red:
        return Qt::red;
    case TStockColour::Blue:
        return Qt::blue;
    case TStockColour::Green:
        return QColor(0, 128, 0);
    case TStockColour::Black:
        break;
    }
    return Qt::black;
}

// A key edtCount lets through: digits, ".", Backspace, Tab and Enter.
bool countKey(const QKeyEvent* k)
{
    switch (k->key()) {
    case Qt::Key_Backspace:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return true;
    default:
        break;
    }
    const QString t = k->text();
    if (t.isEmpty())
        return true; // moving keys and modifiers type nothing
    // The comparison accepts just the ASCII digits, whereas QChar::isDigit would also take those
    // of other scripts, such as full-width ones. One key is judged at a time, not the whole text,
    // so 1.2.3 can be typed.
    return t.size() == 1 && ((t[0] >= u'0' && t[0] <= u'9') || t[0] == u'.');
}

} // namespace

TfrmViewStock::TfrmViewStock(QWidget* parent) : TfrmBaseQueryNotLeftManager(parent)
{
    setObjectName(u"frmViewStock"_s);
    setWindowTitle(u"查看商品库存"_s);
    btnView->hide();

    // The search bar comes before the grid because the grid's row colours read edtCount, which has
    // to exist when the first rows are drawn.
    buildToolbar();
    buildSearchBar();
    buildClassTree();
    buildGrid();

    // Opening: the warning as the box stands, the class tree, whose root
    // lists every goods.
    IsShowWarning = btnCheckCount->isChecked();
    {
        const QSignalBlocker block(tvSpClass);
        LoadClassTree(u"ZlSpClass"_s, tvSpClass);
    }
    // Connected after the tree is filled and then called once by hand, so that opening the page
    // runs one query, not one for each change of the current item during loading.
    connect(tvSpClass, &QTreeWidget::currentItemChanged, this, [this] { tvSpClassChange(); });
    tvSpClassChange();
}

// 重算库存 and 修改成本 with its menu after 刷新.
void TfrmViewStock::buildToolbar()
{
    ToolButton1 = AddToolButton(ttBar, u"ToolButton1"_s, u"重算库存"_s,
                                u"按已审核的单据重新计算所有商品的库存数量"_s, QStyle::SP_BrowserReload);
    btnCost = AddToolButton(ttBar, u"btnCost"_s, u"修改成本"_s, u"修改商品的成本价"_s,
                            QStyle::SP_FileDialogDetailedView);
    auto* bar = static_cast<QBoxLayout*>(ttBar->layout());
    // Both are put directly behind btnRefresh, so the one handled last ends up nearer to it. With
    // btnRefresh at 3, btnCost goes to 4, then ToolButton1 takes 4 and moves btnCost to 5. Each is
    // removed first, so that the index is worked out without it.
    for (QToolButton* b : {btnCost, ToolButton1}) {
        bar->removeWidget(b);
        bar->insertWidget(bar->indexOf(btnRefresh) + 1, b);
    }
    pmCost = new QMenu(btnCost);
    pmCost->setObjectName(u"pmCost"_s);
    auto item = [](QMenu* menu, const QString& name, const QString& text) {
        QAction* a = menu->addAction(text);
        a->setObjectName(name);
        return a;
    };
    N3 = item(pmCost, u"N3"_s, u"自定义成本价"_s);
    N4 = item(pmCost, u"N4"_s, u"设为商品预设进价"_s);
    N1 = item(pmCost, u"N1"_s, u"设为最后一次采购价"_s);
    pmCost->addSeparator();
    N2 = pmCost->addMenu(u"批量修改成本价"_s);
    N2->setObjectName(u"N2"_s);
    N5 = item(N2, u"N5"_s, u"设为商品预设进价"_s);
    N6 = item(N2, u"N6"_s, u"设为最后一次采购价"_s);
    btnCost->setMenu(pmCost);
    // The button has no action of its own: pressing it opens the menu at once.
    btnCost->setPopupMode(QToolButton::InstantPopup);

    connect(ToolButton1, &QToolButton::clicked, this, [this] {
        if (ButtonActive(ToolButton1))
            ToolButton1Click();
    });
    connect(N3, &QAction::triggered, this, [this] { N3Click(); });
    connect(N4, &QAction::triggered, this, [this] { N4Click(); });
    connect(N1, &QAction::triggered, this, [this] { N1Click(); });
    connect(N5, &QAction::triggered, this, [this] { N5Click(); });
    connect(N6, &QAction::triggered, this, [this] { N6Click(); });
}

// The search bar and the warning threshold above the grid.
void TfrmViewStock::buildSearchBar()
{
    auto* top = new QWidget(this);
    top->setObjectName(u"pnlTop"_s);
    auto* topLay = new QVBoxLayout(top);
    topLay->setSpacing(4);
    topLay->setContentsMargins(6, 4, 6, 4);
    auto* lbField = new QLabel(u"查询字段 "_s, top);
    cbbField = new QComboBox(top);
    cbbField->setObjectName(u"cbbField"_s);
    cbbField->addItems(StockSearchItems());
    cbbField->setCurrentIndex(0);
    cbbField->setEditable(false); // a field can only be picked
    cbbField->installEventFilter(this);
    auto* lbKey = new QLabel(u"查询内容"_s, top);
    edtKey = new QLineEdit(top);
    edtKey->setObjectName(u"edtKey"_s);
    edtKey->setMinimumWidth(160);
    // Despite its name, the box is captioned as the exact search, so ticked means 精确查询.
    cbxLike = new QCheckBox(u"精确查询"_s, top);
    cbxLike->setObjectName(u"cbxLike"_s);
    btnSearch = new QPushButton(u"查询(&S)"_s, top);
    btnSearch->setObjectName(u"btnSearch"_s);
    btnCheckCount = new QCheckBox(u"启用库存报警，当库存数量小于"_s, top);
    btnCheckCount->setObjectName(u"btnCheckCount"_s);
    btnCheckCount->setChecked(false);
    edtCount = new QLineEdit(top);
    edtCount->setObjectName(u"edtCount"_s);
    edtCount->setMaximumWidth(70);
    // The filter sees a key before the edit does, which lets eventFilter drop keys that do not
    // belong in a number.
    edtCount->installEventFilter(this);
    lbCount = new QLabel(u"时用红色来显示该记录"_s, top);
    lbCount->setObjectName(u"lbCount"_s);
    // The search on the first line, the warning on the second, so that
    // neither is cut in a narrow window.
    auto* searchLay = new QHBoxLayout;
    // The list type is spelled out because the widgets are of different classes, from which a
    // common element type could not be deduced.
    for (QWidget* w : std::initializer_list<QWidget*>{lbField, cbbField, lbKey, edtKey, cbxLike, btnSearch})
        searchLay->addWidget(w);
    searchLay->addStretch(1);
    auto* warnLay = new QHBoxLayout;
    for (QWidget* w : std::initializer_list<QWidget*>{btnCheckCount, edtCount, lbCount})
        warnLay->addWidget(w);
    warnLay->addStretch(1);
    topLay->addLayout(searchLay);
    topLay->addLayout(warnLay);
    // Inserting at the splitter's own index pushes the splitter down and puts the search bar
    // directly above it.
    layMain->insertWidget(layMain->indexOf(splBody), top);

    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });
    connect(edtKey, &QLineEdit::returnPressed, this, [this] { btnSearchClick(); });
    connect(btnCheckCount, &QCheckBox::toggled, this, [this] { btnCheckCountClick(); });
}

// The class tree on the left of the grid.
void TfrmViewStock::buildClassTree()
{
    pgcLeft = new QTabWidget(splBody);
    pgcLeft->setObjectName(u"pgcLeft"_s);
    tvSpClass = new QTreeWidget(pgcLeft);
    tvSpClass->setObjectName(u"tvSpClass"_s);
    tvSpClass->setHeaderHidden(true);
    tvSpClass->setEditTriggers(QAbstractItemView::NoEditTriggers);
    pgcLeft->addTab(tvSpClass, u"信息查询"_s);
    pgcLeft->setMinimumWidth(160);
    // QSplitter appends a child created with it as parent, so the tree is moved to the front here.
    // What was there before becomes index 1 and takes the extra width when the window grows.
    splBody->insertWidget(0, pgcLeft);
    splBody->setStretchFactor(0, 0);
    splBody->setStretchFactor(1, 1);
    splBody->setSizes({180, 900});
}

// The grid's columns in their design order, the row colours and the chart
// under the grid.
void TfrmViewStock::buildGrid()
{
    // The record set belongs to the data module, so dm has to exist before the page is made. The
    // grid is bound to its address once; later queries reopen the same object.
    TRecordSet& rs = dm->dsQryViewStock;
    // 库存金额 is an amount: shown, summed, printed and exported in the money
    // format; 成本均价 a cost price, in the price format; the stock in the
    // quantity format.
    rs.SetFieldKind(u"SpMoney"_s, TFieldKind::Money);
    rs.SetFieldKind(u"SpCosPrice"_s, TFieldKind::Price);
    // The first rows show as soon as the engine gives them; the rest is read
    // as the grid scrolls, the footer's sums come from the engine, the chart
    // reads the rest when it is shown.
    rs.SetFetchBatch(kPageFetchBatch);
    DBGrid->SetRecordSet(&rs);
    const QList<std::tuple<QString, QString, int>> cols = {
        {u"SpCode"_s, u"商品编码"_s, 90},   {u"SpName"_s, u"商品名称"_s, 140},  {u"SpKg"_s, u"规格型号"_s, 90},
        {u"SpDW"_s, u"单位"_s, 50},         {u"SpCosPrice"_s, u"成本均价"_s, 80}, {u"SpMoney"_s, u"库存金额"_s, 90},
        {u"SpSn"_s, u"条码"_s, 100},        {u"SpPrice"_s, u"参考采购价"_s, 80}, {u"SpOutPrice"_s, u"参考出库价"_s, 80},
        {u"SpLow"_s, u"库存下限"_s, 70},    {u"SpHi"_s, u"库存上限"_s, 70},     {u"SpCount"_s, u"库存数量"_s, 80},
        {u"SpNote"_s, u"备注"_s, 140},      {u"SpColor"_s, u"颜色"_s, 60},      {u"SpPinPai"_s, u"品牌"_s, 70},
    };
    for (const auto& [field, caption, width] : cols)
        DBGrid->AddColumn(field, caption, width);
    chart_ = new TGridChart(this, ttBar, DBGrid, StockChart());
    // A callback, so the picture is taken from the chart when printing asks for it, not now.
    PrintPicture = [this] { return chart_->PrintPicture(); };
    DBGrid->GridModel()->Source()->SetRowColor([this](const TRecordSet& r, int row) -> QVariant {
        // The threshold is passed as the text of edtCount, so an empty or half-typed number
        // reaches StockCellColour as it stands.
        const TStockColour c =
            StockCellColour(r.FieldAt(row, u"SpCount"_s).AsMoney(), r.FieldAt(row, u"SpLow"_s).AsMoney(),
                            r.FieldAt(row, u"SpHi"_s).AsMoney(), edtCount->text(), IsShowWarning, gShowBlue,
                            gShowGreen);
        return colourOf(c);
    });
}

void TfrmViewStock::showEvent(QShowEvent* e)
{
    TfrmBaseQueryNotLeftManager::showEvent(e);
    // A show event comes each time the page is shown again. Restoring just at the first one keeps
    // column changes made since then from being overwritten.
    if (!layoutRestored_) {
        layoutRestored_ = true;
        RestoreGridLayout();
    }
}

bool TfrmViewStock::eventFilter(QObject* watched, QEvent* event)
{
    // Typing into the field choice is discarded (no jump to a matching item).
    if (watched == cbbField && event->type() == QEvent::KeyPress) {
        // Only keys that type a printable character are swallowed. The arrow keys carry no such
        // text and still move through the fields.
        const QString t = static_cast<QKeyEvent*>(event)->text();
        if (!t.isEmpty() && t[0].isPrint())
            return true;
    }
    if (watched == edtCount) {
        if (event->type() == QEvent::KeyPress && !countKey(static_cast<QKeyEvent*>(event)))
            return true;
        // The repaint waits for the release because at the press this filter runs before the edit
        // has taken the character, and the colours would still use the old threshold.
        if (event->type() == QEvent::KeyRelease)
            btnCheckCountClick();
    }
    return TfrmBaseQueryNotLeftManager::eventFilter(watched, event);
}

void TfrmViewStock::QueryStock(const TStockCondition& condition)
{
    // The refresh lets the window messages through while it reads: a second
    // click meanwhile starts nothing.
    if (querying_)
        return;
    querying_ = true;
    TRecordSet& rs = dm->dsQryViewStock;
    // Filled inside the refresh but shown after it, when querying_ is cleared, so that the open
    // warning box does not block another query.
    QString beyond;
    const bool ok = RunRefresh(
        u"查询商品库存出错,请重试："_s,
        [&] {
            const TStockQuery q = StockQuery(condition, gShowZero, gSpState);
            rs.Open(dm->ADOCon, q.sql, q.params);
            // The formats are taken from the settings variables at each query, unlike the field
            // kinds, which buildGrid sets once.
            rs.SetDisplayFormat(u"SpCount"_s, gCountSet);
            rs.SetDisplayFormat(u"SpCosPrice"_s, gPriceSet);
            rs.SetDisplayFormat(u"SpMoney"_s, gMoneySet);
            DBGridEhSum(DBGrid, u"库存数量,成本均价,库存金额"_s, fvtSum);
            beyond = StockMoneyOutOfRange(rs);
        },
        false);
    querying_ = false;
    if (ok && !beyond.isEmpty())
        ShowWarning(beyond);
}

// Goes back to the full list, whatever class is selected or text is searched for; the tree and the
// search bar keep their state.
void TfrmViewStock::RefreshRecord() { QueryStock(StockAllCondition()); }

void TfrmViewStock::tvSpClassChange()
{
    // The condition is made from the tree alone, so choosing a class replaces a search and is not
    // combined with it; a search likewise ignores the class.
    QueryStock(StockClassCondition(ClassKeysUnder(tvSpClass->currentItem())));
}

void TfrmViewStock::btnSearchClick()
{
    QueryStock(StockSearchCondition(cbbField->currentText(), edtKey->text(), cbxLike->isChecked()));
}

void TfrmViewStock::btnCheckCountClick()
{
    // Runs for a toggle of the box and for a key released in edtCount. The repaint makes the grid
    // ask for the row colours again; the database is not read.
    IsShowWarning = btnCheckCount->isChecked();
    DBGrid->viewport()->update();
}

void TfrmViewStock::PrintRecord()
{
    TRecordSet* rs = ResultRows();
    if (!rs) {
        ShowWarning(u"没有数据可打印。"_s);
        return;
    }
    PrintResult(btStockView);
}

// Runs the action unless one is still running, in which case the call is dropped. The message
// boxes inside an action keep events flowing, so a second click could otherwise start another
// change in the middle of the first. The flag is shared, so the recount and the cost changes
// exclude each other too.
template <class F>
void TfrmViewStock::once(F&& action)
{
    if (busy_)
        return;
    busy_ = true;
    // An exception clears the flag before it travels on; otherwise these buttons would stay dead
    // until the page is reopened. A plain return inside the action leaves only the lambda and
    // reaches the reset at the end.
    try {
        action();
    } catch (...) {
        busy_ = false;
        throw;
    }
    busy_ = false;
}

void TfrmViewStock::ToolButton1Click()
{
    once([this] {
        if (!ShowQuestion(kRecountQuestion))
            return;
        // The outcome is collected in these two variables and reported after the block. A null
        // failure means success, so an error text that is empty but not null still counts as a
        // failure.
        QString failure;
        bool cancelled = false;
        {
            // The inner block ends the progress display before a result box opens.
            TProgressRun work(kRecountBusy);
            try {
                StockRecount(dm->ADOCon);
            } catch (const ECancelled&) {
                cancelled = true;
            } catch (const EDatabaseError& e) {
                failure = e.Message();
            }
        }
        if (cancelled)
            ShowInfo(kCancelledText);
        else if (failure.isNull())
            ShowInfo(u"核算库存成功，请点击本窗口的刷新按钮查看最新库存状态。"_s);
        else
            ShowWarning(u"核算失败。"_s + failure);
    });
}

QString TfrmViewStock::currentCode()
{
    const TRecordSet& rs = dm->dsQryViewStock;
    // Covers a query not yet opened, an empty result, and rows without a current one. The operator
    // is told here, so callers just stop on an empty code.
    if (!rs.Active() || rs.IsEmpty() || rs.CurrentRow() < 0) {
        ShowWarning(kNoRows);
        return QString();
    }
    const QString code = rs.FieldByName(u"SpCode"_s).AsString().trimmed();
    if (code.isEmpty())
        ShowWarning(kNoRows);
    return code;
}

// Taken from the record set as last queried, so a class or search narrows what the batch changes
// touch.
QStringList TfrmViewStock::shownCodes() const { return StockListedCodes(dm->dsQryViewStock); }

void TfrmViewStock::N3Click()
{
    once([this] {
        // The code is read before the boxes open, so the change goes to the goods that were
        // current when the action began, even if the current row moves meanwhile.
        const QString code = currentCode();
        if (code.isEmpty() || !ShowQuestion(u"确定要设置当前的库存成本吗？"_s))
            return;
        QString price;
        // Cancelling the box and leaving the price blank both end the action without a message or
        // a change.
        if (!InputQuery(u"请输入成本"_s, u"请输入成本价"_s, price) || price.trimmed().isEmpty())
            return;
        try {
            // The price goes over as typed. An unusable or too large number comes back as a result
            // with its own message, while a database error comes as an exception.
            const CostService::TResult r = CostService(dm->ADOCon).SetCustomPrice(code, price);
            if (r == CostService::crBadNumber || r == CostService::crTooLarge) {
                ShowInfo(r == CostService::crTooLarge ? MoneyTexts::InputTooLarge : StockViewTexts::BadNumber);
                return;
            }
        } catch (const EDatabaseError& e) {
            ShowWarning(kCostFailed + e.Message());
            return;
        }
        ShowInfo(singleDone(code));
    });
}

void TfrmViewStock::N4Click()
{
    once([this] {
        const QString code = currentCode();
        if (code.isEmpty() || !ShowQuestion(u"是否设置当前选中的库存成本价为商品资料中的预设进价？"_s))
            return;
        try {
            // The price comes from the goods' own record, so there is no input to check and only a
            // database error is handled.
            CostService(dm->ADOCon).SetPresetPrice(code);
        } catch (const EDatabaseError& e) {
            ShowWarning(kCostFailed + e.Message());
            return;
        }
        ShowInfo(singleDone(code));
    });
}

void TfrmViewStock::N1Click()
{
    once([this] {
        const QString code = currentCode();
        if (code.isEmpty() || !ShowQuestion(u"确定要设置当前库存成本为最后一次采购价吗？"_s))
            return;
        try {
            // Goods that were never purchased come back as a result, not as an exception; the
            // action then ends without the success message.
            if (CostService(dm->ADOCon).SetLastPurchasePrice(code) == CostService::crNoPurchase) {
                ShowInfo(StockViewTexts::NoPurchase);
                return;
            }
        } catch (const EDatabaseError& e) {
            ShowError(e.Message());
            return;
        }
        ShowInfo(u"当前库存成本价已更新为最后一次采购价。点刷新按钮获取最新数据。"_s);
    });
}

void TfrmViewStock::N5Click()
{
    once([this] {
        // Here currentCode merely checks that there is something to work on; its value is dropped.
        // An empty list, or a current row with a blank code, stops the batch before the question.
        if (currentCode().isEmpty() || !ShowQuestion(u"是否批量设置库存成本价为商品资料中的预设进价？"_s))
            return;
        try {
            // The codes are gathered after the operator's yes, from the rows as they stand then.
            CostService(dm->ADOCon).BatchPresetPrice(shownCodes());
        } catch (const EDatabaseError& e) {
            ShowWarning(kCostFailed + e.Message());
            return;
        }
        ShowInfo(u"成本价修改成功，点刷新按钮获取最新数据。"_s);
    });
}

void TfrmViewStock::N6Click()
{
    once([this] {
        if (currentCode().isEmpty() || !ShowQuestion(u"确定要批量修改成本价为最后一次采购价吗？"_s))
            return;
        try {
            CostService(dm->ADOCon).BatchLastPurchasePrice(shownCodes());
        } catch (const EDatabaseError& e) {
            // As in N1Click, the database message is shown alone as an error; the preset price
            // actions put kCostFailed before it and show a warning.
            ShowError(e.Message());
            return;
        }
        ShowInfo(u"批量修改成本价成功。点击刷新按钮获取最新数据"_s);
    });
}

JXC_REGISTER_PAGE(TfrmViewStock)
