/*
 * Builds the business overview page and fills it for the month picked in dMonth. The constructor
 * makes one button per entry of OverviewTiles, a chart bound to trend_ and two grids bound to
 * goods_ and customers_; RefreshRecord refills those members in place and redraws. It is started
 * by the refresh button, by a change of the date and by a zero timer after construction, and
 * refreshing_ keeps two runs from overlapping. Clicks on tiles and double-clicks in the lists go
 * through openAsMenu, which respects a disabled menu item, and showPeriodOn, which hands the
 * period to the opened page.
 */
#include "queries/Unit_JYGK.h"

#include "ui/DataGrid.h"
#include "ui/Dialogs.h"
#include "core/Progress.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "framework/ReportChart.h"
#include "framework/UnitBaseQueryLeftManagerForm.h"
#include "framework/UnitMain.h"
#include "framework/Unit_ShowStockWarning.h"

#include <QTimer>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

namespace {

// The tiles' left bars: different in lightness as well as in hue, so that
// they stay apart in grey.
const QColor kTileBars[] = {QColor(31, 78, 140), QColor(84, 150, 214), QColor(46, 125, 50), QColor(129, 199, 132),
                            QColor(150, 60, 30), QColor(230, 140, 60), QColor(90, 60, 140), QColor(60, 60, 60),
                            QColor(200, 40, 40)};

QLabel* tileLabel(QWidget* parent, const QString& name, int pointSize, bool bold, const QString& colour)
{
    auto* l = new QLabel(parent);
    l->setObjectName(name);
    // The labels cover the tile button, so mouse events must pass through them; otherwise a click
    // on the text would not reach the button and TileClick would not run.
    l->setAttribute(Qt::WA_TransparentForMouseEvents);
    QFont f = l->font();
    f.setPointSize(pointSize);
    f.setBold(bold);
    l->setFont(f);
    l->setStyleSheet(u"color: %1; background: transparent;"_s.arg(colour));
    return l;
}

// "上月 ▲ +12.5%": the arrow says the direction without colour.
QString changeText(const QString& lead, Money now, Money before)
{
    const QString change = OverviewChange(now, before);
    // No arrow when the amounts are equal or the base is zero. With 120 now, a base of 100 gives
    // ▲, 150 gives ▼, and 0 leaves just the lead, the space and the text of OverviewChange.
    const QString arrow = now > before && !before.isZero() ? u"▲ "_s : now < before && !before.isZero() ? u"▼ "_s : QString();
    return lead + u' ' + arrow + change;
}

} // namespace

TfrmJYGK::TfrmJYGK(QWidget* parent) : TfrmBaseManager(parent)
{
    setObjectName(u"frmJYGK"_s);
    setWindowTitle(u"经营概况"_s);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    ttBar = CreateToolBar(this);
    btnRefresh = AddToolButton(ttBar, u"btnRefresh"_s, u"      刷新      "_s, u"重新统计各项数据"_s,
                               QStyle::SP_BrowserReload);
    btnClose = AddToolButton(ttBar, u"btnClose"_s, u"退出"_s, u"关闭经营概况"_s, QStyle::SP_DialogCloseButton);
    // The cast is not checked at run time: it relies on CreateToolBar giving the bar a
    // QHBoxLayout.
    auto* barLay = static_cast<QHBoxLayout*>(ttBar->layout());
    auto* lbMonth = new QLabel(u"  统计月份 "_s, ttBar);
    dMonth = new QDateEdit(QDate::currentDate(), ttBar);
    dMonth->setObjectName(u"dMonth"_s);
    dMonth->setDisplayFormat(u"yyyy年MM月"_s);
    dMonth->setCalendarPopup(true);
    dMonth->setMinimumWidth(110);
    lbMonth->setBuddy(dMonth);
    lbCompare = new QLabel(ttBar);
    lbCompare->setObjectName(u"lbCompare"_s);
    // Each insertion goes before the bar's last item, which therefore stays last. The count is
    // asked again every time because it grows, so the order becomes label, date, gap, comparison
    // text.
    barLay->insertWidget(barLay->count() - 1, lbMonth);
    barLay->insertWidget(barLay->count() - 1, dMonth);
    barLay->insertSpacing(barLay->count() - 1, 16);
    barLay->insertWidget(barLay->count() - 1, lbCompare);
    lay->addWidget(ttBar);

    auto* body = new QWidget(this);
    auto* bodyLay = new QVBoxLayout(body);
    bodyLay->setContentsMargins(8, 8, 8, 8);
    bodyLay->setSpacing(8);
    lay->addWidget(body, 1);

    // Two rows of tiles: the month's business, then the balances and stock.
    auto* tileGrid = new QGridLayout;
    tileGrid->setSpacing(8);
    // The tile's position picks both its bar colour and its cell: position 4 lands in row 0,
    // column 4, and position 5 in row 1, column 0.
    int i = 0;
    for (const TOverviewTileDef& def : OverviewTiles()) {
        auto* b = new QPushButton(body);
        b->setObjectName(def.objectName);
        b->setToolTip(def.hint);
        b->setCursor(Qt::PointingHandCursor);
        b->setMinimumHeight(84);
        b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        // The colours wrap around after the ninth, so a tenth tile would get the first bar colour
        // again instead of reading past the array.
        b->setStyleSheet(u"QPushButton { background: white; border: 1px solid rgb(190, 190, 190); "
                         "border-left: 6px solid %1; text-align: left; }"
                         "QPushButton:hover { background: rgb(240, 244, 250); }"
                         "QPushButton:focus { border-top: 2px solid rgb(60, 60, 60); }"_s
                             .arg(kTileBars[size_t(i) % std::size(kTileBars)].name()));
        auto* v = new QVBoxLayout(b);
        v->setContentsMargins(10, 4, 6, 4);
        v->setSpacing(1);
        QLabel* caption = tileLabel(b, u"lbCaption"_s, 10, false, u"#333333"_s);
        caption->setText(def.caption);
        // The order has to follow the struct: value, previous, lastYear. They share one type, so a
        // swap would compile and show the texts in the wrong lines.
        TTileLabels l{tileLabel(b, u"lbValue"_s, 15, true, u"#000000"_s),
                      tileLabel(b, u"lbPrevious"_s, 9, false, u"#444444"_s),
                      tileLabel(b, u"lbLastYear"_s, 9, false, u"#444444"_s)};
        v->addWidget(caption);
        v->addWidget(l.value);
        v->addWidget(l.previous);
        v->addWidget(l.lastYear);
        tiles_.insert(def.id, b);
        labels_.insert(def.id, l);
        // The handler outlives the loop, so it captures a copy of the id instead of the reference
        // def.
        const TOverviewTile id = def.id;
        connect(b, &QPushButton::clicked, this, [this, id] { TileClick(id); });
        // Five business tiles above, the four balances and stock below.
        tileGrid->addWidget(b, i < 5 ? 0 : 1, i < 5 ? i : i - 5);
        ++i;
    }
    bodyLay->addLayout(tileGrid);

    // The trend beside the two lists.
    auto* lower = new QHBoxLayout;
    lower->setSpacing(8);
    auto* gbTrend = new QGroupBox(u"近12个月销售额与毛利"_s, body);
    gbTrend->setObjectName(u"gbTrend"_s);
    auto* trendLay = new QVBoxLayout(gbTrend);
    trendLay->setContentsMargins(4, 4, 4, 4);
    // The chart gets the address of the member, which RefreshRecord closes and reopens; each such
    // change is followed by Redraw.
    chTrend = new TReportChart(OverviewTrendChart(), &trend_, gbTrend);
    chTrend->setObjectName(u"chTrend"_s);
    trendLay->addWidget(chTrend);
    lower->addWidget(gbTrend, 10);

    // Makes one boxed list and stores its grid through the reference parameter, so gdGoods and
    // gdCustomers are set by the calls below. The double-click handler keeps its own copy of
    // pageClass, since the argument is gone when the click comes. In width the trend and the two
    // lists share the row 10 : 7 : 7.
    const auto list = [&](const QString& boxName, const QString& title, const QString& gridName, TRecordSet* rows,
                          const QList<std::pair<QString, QString>>& columns, const QString& pageClass,
                          DataGrid*& grid) {
        auto* box = new QGroupBox(title, body);
        box->setObjectName(boxName);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(4, 4, 4, 4);
        grid = new DataGrid(box);
        grid->setObjectName(gridName);
        grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
        grid->setSelectionBehavior(QAbstractItemView::SelectRows);
        grid->setSelectionMode(QAbstractItemView::SingleSelection);
        grid->SetRecordSet(rows);
        grid->SetUnreviewedInRed(false);
        for (const auto& [field, caption] : columns)
            grid->AddColumn(field, caption, field == columns.front().first ? 130 : 90);
        grid->SetRowHeight(20);
        grid->setToolTip(u"双击打开明细报表"_s);
        connect(grid, &QAbstractItemView::doubleClicked, this, [this, pageClass] { OpenListPage(pageClass); });
        v->addWidget(grid);
        lower->addWidget(box, 7);
    };
    list(u"gbGoods"_s, u"本月销售额前十商品"_s, u"gdGoods"_s, &goods_,
         {{u"商品名称"_s, u"商品名称"_s}, {u"销售总金额"_s, u"销售额"_s}, {u"商品利润"_s, u"毛利"_s}},
         OverviewTopGoodsPage(), gdGoods);
    list(u"gbCustomers"_s, u"本月销售额前十客户"_s, u"gdCustomers"_s, &customers_,
         {{u"客户名称"_s, u"客户名称"_s}, {u"销售额"_s, u"销售额"_s}, {u"销售量"_s, u"销售量"_s}},
         OverviewTopCustomersPage(), gdCustomers);
    bodyLay->addLayout(lower, 1);

    connect(btnRefresh, &QToolButton::clicked, this, [this] { RefreshRecord(); });
    connect(btnClose, &QToolButton::clicked, this, &QWidget::close);
    // Connected after dMonth got its first date, so that setting it reads nothing. Picking another
    // day of the same month also changes the date and refreshes.
    connect(dMonth, &QDateEdit::dateChanged, this, [this] { RefreshRecord(); });

    // The page shows at once, its tiles empty; the first figures are read
    // once it is on the screen, so the tiles paint as soon as they are read
    // and the trend and the lists follow (unless a refresh came first).
    QTimer::singleShot(0, this, [this] {
        // The timer has the page as its context, so the call is dropped if the page is destroyed
        // before the event loop gets to it.
        if (!refreshed_)
            RefreshRecord();
    });
}

TfrmJYGK::~TfrmJYGK() = default;

// Follows dMonth at the moment of the call, not the figures last read; after a failed or cancelled
// refresh the two can differ.
TReportPeriod TfrmJYGK::Month() const { return OverviewMonths(dMonth->date()).current; }

QString TfrmJYGK::TileText(TOverviewTile tile) const
{
    // A tile without labels gives an empty string; looking it up with find avoids going through
    // label pointers that were never set.
    const auto it = labels_.find(tile);
    return it == labels_.end() ? QString() : it->value->text();
}

bool TfrmJYGK::RefreshRecord()
{
    // A call that comes while a refresh runs is dropped, not queued, and returns false just as a
    // failure does, but without a message.
    if (refreshing_ || !dm)
        return false;
    refreshing_ = true;
    // Set before anything is read, so that a first refresh that fails is not repeated by the
    // opening timer.
    refreshed_ = true;
    const TOverviewMonths months = OverviewMonths(dMonth->date());
    bool ok = false;
    try {
        TProgress work(u"正在统计经营概况..."_s);
        TAdoConnection& con = dm->ADOCon;
        // One step per tile and three more for the trend, the goods and the customers: nine tiles
        // make 12.
        work.SetStage(u"正在统计经营概况..."_s, qint64(OverviewTiles().size()) + 3);
        // Nothing on the page has been changed yet. If this read throws, the former figures, texts
        // and lists stay as they were.
        figures_ = ReadOverviewTiles(con, months, [&work] { work.Step(); });
        // The tiles are shown at once; the trend and the two lists, which
        // read far more lines, follow each as it is read (until then
        // empty, never another month's).
        lbCompare->setText(u"与上月（%1）及去年同月（%2）比较"_s.arg(months.previous.begin.toString(u"yyyy年M月"_s),
                                                                     months.lastYear.begin.toString(u"yyyy年M月"_s)));
        showFigures();
        trend_.Close();
        goods_.Close();
        customers_.Close();
        chTrend->Redraw();
        paintNow();
        OpenOverviewTrend(con, trend_, months.current.begin);
        chTrend->Redraw();
        paintNow();
        work.Step();
        OpenOverviewTopGoods(con, goods_, months.current);
        paintNow();
        work.Step();
        OpenOverviewTopCustomers(con, customers_, months.current);
        work.Step();
        // Reached only when the last read is through. If the goods fail, for instance, the new
        // tiles and trend stay on the page, the customers stay closed, and the result is false.
        ok = true;
    } catch (const ECancelled&) {
        ShowInfo(kCancelledText);
    } catch (const EDatabaseError& e) {
        ShowError(u"生成经营概况出错："_s + e.Message());
    } catch (const std::exception& e) {
        // This general handler has to stay last, or it would take the exceptions above as well if
        // they derive from std::exception.
        ShowError(u"生成经营概况出错："_s + QString::fromUtf8(e.what()));
    }
    // The handlers above fall through to here, so a reported error does not block later refreshes.
    // While their box is open the flag is still set, and a refresh asked for then is ignored.
    refreshing_ = false;
    return ok;
}

void TfrmJYGK::paintNow()
{
    // repaint draws before it returns, whereas update would wait for the event loop, which the
    // next database read keeps from running. A hidden page has nothing to draw.
    if (isVisible())
        repaint();
}

void TfrmJYGK::showFigures()
{
    // Goods counts travel as Money too: a raw value of 7 times Money::Scale is shown as 7, without
    // the money format.
    const auto text = [](const TOverviewTileDef& def, Money v) {
        return def.count ? QString::number(v.raw() / Money::Scale) : v.Format(gMoneySet);
    };
    for (const TOverviewTileDef& def : OverviewTiles()) {
        // A figure that was not read comes back as a default value. The label lookup finds an
        // entry for each tile, because the constructor filled labels_ from the same OverviewTiles
        // list.
        const TOverviewFigures f = figures_.value(def.id);
        const TTileLabels& l = labels_[def.id];
        l.value->setText(text(def, f.current) + (def.count ? u" 种"_s : QString()));
        // A balance of the present moment has no earlier value to compare with, so the comparison
        // lines and the amounts in the tooltip are skipped.
        if (def.span == TTileSpan::Now) {
            l.previous->setText(u"当前数"_s);
            l.lastYear->setText(QString());
            tiles_[def.id]->setToolTip(def.hint);
            continue;
        }
        l.previous->setText(changeText(u"较上月"_s, f.current, f.previous));
        l.lastYear->setText(changeText(u"较去年同月"_s, f.current, f.lastYear));
        // The tooltip adds the two amounts themselves, since the lines on the tile show only the
        // change against them.
        tiles_[def.id]->setToolTip(def.hint + u"\n上月："_s + text(def, f.previous) + u"\n去年同月："_s +
                                   text(def, f.lastYear));
    }
}

namespace {

// The page of `pageClass` opened as its menu item opens it; none (after
// the box the menu shows) when the operator may not open it.
QWidget* openAsMenu(const QString& pageClass)
{
    TfrmMain* m = MainForm();
    if (!m)
        return nullptr;
    // Only an action that is found and disabled refuses the page; its kind and target must both
    // match the menu definition.
    for (const TMenuItemDef& d : MainMenuItems())
        if (d.kind == TMenuKind::Page && pageClass == QString::fromUtf16(d.target))
            if (QAction* a = m->MenuItem(QString::fromUtf16(d.name)); a && !a->isEnabled()) {
                ShowInfo(kNoRightText);
                return nullptr;
            }
    return m->ShowMPIForm(pageClass);
}

// The cast gives null for a null page, as after a refusal, and for a page of another kind, so the
// result of openAsMenu can be passed on unchecked. A period without a valid begin leaves the page
// with its own.
void showPeriodOn(QWidget* page, const TReportPeriod& period)
{
    if (auto* q = qobject_cast<TfrmBaseQueryLeftManager*>(page); q && period.begin.isValid())
        q->ShowPeriod(period);
}

} // namespace

void TfrmJYGK::TileClick(TOverviewTile tile)
{
    const TOverviewTileDef& def = OverviewTileDef(tile);
    // A tile without a page class stands for the stock warning, which opens a modal box instead of
    // a page.
    if (def.pageClass.isEmpty()) {
        try {
            if (dm && dm->IfShowStockWarning()) {
                TfrmShowStockWarning dlg(nullptr);
                ExecModal(dlg);
            } else {
                ShowInfo(u"没有超出库存上下限的商品。"_s);
            }
        } catch (const EDatabaseError& e) {
            ShowError(u"读取库存警报出错："_s + e.Message());
        }
        return;
    }
    // TilePeriod decides from the tile's definition which period goes with it, so it need not be
    // the month shown.
    showPeriodOn(openAsMenu(def.pageClass), TilePeriod(def, Month()));
}

void TfrmJYGK::OpenListPage(const QString& pageClass) { showPeriodOn(openAsMenu(pageClass), Month()); }

JXC_REGISTER_PAGE(TfrmJYGK)
