#pragma once
#include <QMetaType>
// The figures of the business overview (经营概况), without widgets: a tile
// per figure for a month beside the month before and the same month a year
// before, a 12-month trend of sales and gross profit, and the month's top
// goods and customers. Each tile is one aggregate statement with every date
// and value bound and its period half-open (d >= :d1 AND d < :d2), under the
// rules of the report page the tile opens, so that the tile and that page's
// footer agree for the same period:
//   销售额   reviewed sales lines less reviewed sales-return lines (日销售报表:
//            the sales kind's footer plus the returns kind's, negated there);
//   毛利     商品利润 of the goods profit page (returns netted, cost per goods;
//            read line by line, by goods where a part quantity needs it);
//   采购额   reviewed purchase lines less reviewed purchase-return lines (the
//            two purchase detail pages);
//   收款/付款  reviewed receipt and payment lines (their detail pages);
//   应收/应付  本期应收余额 / 本期应付余额 of the ledgers over everything dated
//            up to the month's end;
//   库存金额  the stock view's 库存金额 now (no history: one value);
//   库存警报  the goods outside their stock limits now (the stock warning's rule).
//
//   TOverviewMonths m = OverviewMonths(QDate::currentDate());
//   TOverviewFigures sales = OverviewTileFigures(con, TOverviewTile::Sales, m);
#include "core/db/Money.h"
#include "core/db/SqlDialect.h"
#include "core/db/TAdoConnection.h"
#include "framework/ChartData.h"
#include "framework/ReportDef.h"

#include <QDate>
#include <QMap>
#include <functional>
#include <QString>
#include <vector>

class TRecordSet;

enum class TOverviewTile { Sales, Profit, Purchases, Received, Paid, Receivable, Payable, StockValue, StockWarning };
Q_DECLARE_METATYPE(TOverviewTile)

// What period a tile reads for a month.
enum class TTileSpan {
    Month,       // the month itself
    UpToMonthEnd,  // everything dated up to the month's last day
    Now,         // the stored state: no period, the same for every month
};

struct TOverviewTileDef {
    TOverviewTile id;
    QString objectName;  // "btnSales"
    QString caption;     // "销售额"
    QString hint;        // what the figure sums (the tile's tooltip)
    QString pageClass;   // the page the tile opens; "" for the stock warning box
    TTileSpan span = TTileSpan::Month;
    bool count = false;  // a number of goods, else an amount
    // The review state the opened page is given (pages with a review choice).
    TReviewState review = TReviewState::Reviewed;
};

// Every tile in display order.
const std::vector<TOverviewTileDef>& OverviewTiles();
const TOverviewTileDef& OverviewTileDef(TOverviewTile tile);

// The months compared: the month holding `day`, the one before it, and the
// same month a year before.
struct TOverviewMonths {
    TReportPeriod current, previous, lastYear;
};
TOverviewMonths OverviewMonths(const QDate& day);

// The first day a ledger tile reads from.
QDate OverviewHistoryStart();

// The period a tile reads (and the page it opens shows) for `month`: the
// month, from OverviewHistoryStart() to its end, or none.
TReportPeriod TilePeriod(const TOverviewTileDef& tile, const TReportPeriod& month);

// A tile's figures for the months compared; a figure of the stored state
// (TTileSpan::Now) is read once and its other two left 0.
struct TOverviewFigures {
    Money current, previous, lastYear;
};
// The tile's statement: one row holding its figure for each of the three
// months (FigCurrent, FigPrevious, FigLastYear); a figure of the stored
// state: FigCurrent alone. A count is a plain integer, an amount
// ten-thousandths.
TReportSql OverviewTileQuery(TOverviewTile tile, const TOverviewMonths& months, const SqlDialect& dialect);
TOverviewFigures OverviewTileFigures(TAdoConnection& con, TOverviewTile tile, const TOverviewMonths& months);
// Every tile's figures, `step` called after each tile (the page's progress).
// On the program's main thread they are read side by side: on `con` and on
// up to four connections of its settings opened for the reading, each on a
// thread of its own; inside a transaction of `con` (whose changes no other
// connection sees), and on a file account set that is no file on the disk,
// on `con` alone, one after the other.
QMap<TOverviewTile, TOverviewFigures> ReadOverviewTiles(TAdoConnection& con, const TOverviewMonths& months,
                                                        const std::function<void()>& step = {});
// The statements ReadOverviewTiles runs, in its order.
std::vector<TReportSql> OverviewTileQueries(const TOverviewMonths& months, const SqlDialect& dialect);

// The 12 months up to the month of `lastMonth`, each read from the date's
// index on its own: 月序 (0 the oldest month, 11 that of `lastMonth`; a
// month without sales has no row or empty sums), 销售额 and 毛利 as the
// profit page reads them for each month, summed line by line, and n, the
// lines of the month for which that sum may differ from the page's goods
// rows (part quantities: the page rounds each row's cost on its own).
TReportSql OverviewTrendQuery(const QDate& lastMonth, const SqlDialect& dialect);
// `rs` filled with all 12 months (a month without sales holds 0), the
// amounts as money in the money format of the settings; a month whose n is
// not 0 is read again by goods, as the profit page groups its lines.
void OpenOverviewTrend(TAdoConnection& con, TRecordSet& rs, const QDate& lastMonth);
// The trend's chart over those rows: sales as bars, profit as a line.
TChartDef OverviewTrendChart();

// The month's 10 goods with the largest net sales (the profit page's rows:
// 商品编码, 商品名称, 销售总数量, 销售总金额, 商品利润), and the 10 customers
// with the largest net sales (客户简码, 客户名称, 销售量, 销售额: the customer
// ranking's sales less its returns).
constexpr int kOverviewTop = 10;
TReportSql OverviewTopGoodsQuery(const TReportPeriod& month, const SqlDialect& dialect);
TReportSql OverviewTopCustomersQuery(const TReportPeriod& month, const SqlDialect& dialect);
void OpenOverviewTopGoods(TAdoConnection& con, TRecordSet& rs, const TReportPeriod& month);
void OpenOverviewTopCustomers(TAdoConnection& con, TRecordSet& rs, const TReportPeriod& month);

// The pages the two lists open.
QString OverviewTopGoodsPage();
QString OverviewTopCustomersPage();

// The change from `before` to `now` as the tile shows it under the figure:
// "+12.5%", "-3.0%", "0.0%"; "—" when `before` is 0 (no base to compare).
QString OverviewChange(Money now, Money before);
