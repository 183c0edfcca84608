#include "queries/BusinessOverview.h"

#include "core/RunState.h"
#include "core/StockWarning.h"
#include "core/db/TRecordSet.h"
#include "documents/TradingKinds.h"
#include "money/MoneyKinds.h"
#include "money/OpenDocumentQuery.h"
#include "queries/SalesReports.h"
#include "queries/StockView.h"

#include "core/db/DbWork.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QFileInfo>
#include <QHash>
#include <QThread>

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <thread>

using namespace Qt::StringLiterals;

namespace {

using T = TOverviewTile;

// The reviewed state as the statements bind it.
constexpr int kReviewed = 1;

// The three months' bounds as the statements bind them: c, p, y for this
// month, the month before and a year before, 1 the first day, 2 the day
// after the last.
void BindMonths(const TOverviewMonths& m, TParams& params)
{
    const auto bind = [&](const QString& name, const TReportPeriod& p) {
        params.insert(name + u'1', QDateTime(p.begin, QTime(0, 0)));
        params.insert(name + u'2', QDateTime(p.end.addDays(1), QTime(0, 0)));
    };
    bind(u"c"_s, m.current);
    bind(u"p"_s, m.previous);
    bind(u"y"_s, m.lastYear);
}

const QStringList kMonthNames{u"c"_s, u"p"_s, u"y"_s};
const QStringList kFigureColumns{u"FigCurrent"_s, u"FigPrevious"_s, u"FigLastYear"_s};

// `column` within the month `name`, half-open.
QString InMonth(const QString& column, const QString& name)
{
    return u"%1 >= :%2%3 AND %1 < :%2%4"_s.arg(column, name, u"1"_s, u"2"_s);
}

// The rows of the three months, as two ranges that each can use the
// date's index: the month before with this one (adjacent), and a year
// before. A statement reads each range in a member of its own.
const QStringList kRanges{u"%1 >= :p1 AND %1 < :c2"_s, u"%1 >= :y1 AND %1 < :y2"_s};

// `member` (holding %1 for the date range on `column`) once per range.
QString PerRange(const QString& member, const QString& column)
{
    QStringList members;
    for (const QString& r : kRanges)
        members << member.arg(r.arg(column));
    return members.join(u" UNION ALL "_s);
}

// "FROM <header> a ... <lines> b WHERE ", joined on the document number,
// for a period of at most two months on the header's date that the caller
// appends. The server reads the period's documents from the date's index
// and then the lines of each by its number, as the report pages do (no
// second join condition, which would make it guess one line a document);
// the file engine does that with the plain join. Given the `columns` of
// the lines a statement reads (all of them in the number's wider index),
// the server reads them from that index alone, the numbers compared as
// the column compares them (the same case-blind equality as the folded
// texts').
QString DocumentsAndLines(const QString& header, const QString& lines, const SqlDialect& dialect,
                          const QStringList& columns = {})
{
    if (dialect->LinesByDocumentDays() > 0 && !columns.isEmpty()) {
        QStringList named;
        for (const QString& c : columns)
            named << u"b."_s + c;
        return u" FROM "_s + header + u" a CROSS JOIN LATERAL (SELECT "_s + named.join(u", "_s) + u" FROM "_s + lines +
               u" b WHERE b.BillCode = a.BillCode OFFSET 0) b WHERE "_s;
    }
    if (dialect->LinesByDocumentDays() > 0)
        return u" FROM "_s + ServerLinesOfEachDocument(header, lines) + u" WHERE "_s;
    return u" FROM "_s + header + u" a, "_s + lines + u" b WHERE a.BillCode = b.BillCode AND "_s;
}

// The three sums of `value` over the rows of `from` (which selects the
// date as d), one per month.
QString ThreeSums(const QString& value, const QString& from)
{
    QStringList sums;
    for (int i = 0; i < 3; ++i)
        sums << u"COALESCE(SUM(CASE WHEN %1 THEN %2 END), 0) AS %3"_s.arg(InMonth(u"t.d"_s, kMonthNames[i]), value,
                                                                          kFigureColumns[i]);
    return u"SELECT "_s + sums.join(u", "_s) + u" FROM ("_s + from + u") t"_s;
}

// The reviewed lines' `column` of the kind (negated for `returns`) in
// the three months, as d and v.
QString ReviewedLines(const QString& header, const QString& lines, const QString& column, bool negated,
                      const SqlDialect& dialect)
{
    const QString member = u"SELECT a.dDate AS d, "_s + (negated ? u"0 - "_s : QString()) + u"b."_s + column +
                           u" AS v"_s + DocumentsAndLines(header, lines, dialect, {column}) + u"a.IsSH = :sh AND %1"_s;
    return PerRange(member, u"a.dDate"_s);
}

// Sales less returns (purchases less purchase returns): the lines' amounts.
TReportSql NetLines(TTradingKindId kind, TTradingKindId returns, const TOverviewMonths& months,
                    const SqlDialect& dialect)
{
    TReportSql q;
    BindMonths(months, q.params);
    q.params.insert(u"sh"_s, kReviewed);
    const TTradingKind& k = TradingKind(kind);
    const TTradingKind& r = TradingKind(returns);
    q.sql = ThreeSums(u"t.v"_s, ReviewedLines(k.headerTable, k.lineTable, u"SpMoney"_s, false, dialect) +
                                    u" UNION ALL "_s +
                                    ReviewedLines(r.headerTable, r.lineTable, u"SpMoney"_s, true, dialect));
    return q;
}

TReportSql SettledLines(TMoneyKindId kind, const TOverviewMonths& months, const SqlDialect& dialect)
{
    TReportSql q;
    BindMonths(months, q.params);
    q.params.insert(u"sh"_s, kReviewed);
    const TMoneyKind& k = MoneyKind(kind);
    q.sql = ThreeSums(u"t.v"_s, ReviewedLines(k.headerTable, k.lineTable, u"ThisGet"_s, false, dialect));
    return q;
}

// The goods profit page's rule for several months at once: per month
// and goods (as the lines name it) the net amount less the net quantity
// times the goods' average cost, the returns negated; a goods gone from
// ZlSpInfo has no cost and adds no profit. `months` holds the month's place
// (m, a number, no function of the date on every line) and one date range
// on a.dDate, each read from the date's index in a member of its own. The
// lines are summed per goods first and each sum then meets its goods' cost
// once (SpCode is ZlSpInfo's key, so this is the page's join of every line
// to its goods).
using TMonthRanges = std::vector<std::pair<int, QString>>;

QString ProfitByMonthAndGoods(const TMonthRanges& months, const SqlDialect& dialect)
{
    const auto lines = [&](const QString& table, bool negated) {
        const QString sign = negated ? u"0 - "_s : QString();
        QStringList members;
        for (const auto& [m, range] : months)
            members << u"SELECT %1 AS m, b.SpCode, b.SpName, b.SpKg, b.SpColor, b.SpDw, %2b.SpQty AS SpQty, "
                       "%2b.SpMoney AS SpMoney%3%4 AND a.IsSH = :sh"_s
                           .arg(QString::number(m), sign, DocumentsAndLines(table, table + u"_2"_s, dialect), range);
        return members.join(u" UNION ALL "_s);
    };
    return u"SELECT t.m, t.s, t.s - MMUL(CAST(t.q AS BIGINT), k.SpCosPrice) AS p FROM (SELECT u.m, u.SpCode, "
           "SUM(u.SpMoney) AS s, SUM(u.SpQty) AS q FROM ("_s +
           lines(TradingKind(tkSale).headerTable, false) + u" UNION ALL "_s +
           lines(TradingKind(tkSalesReturn).headerTable, true) +
           u") u GROUP BY u.m, u.SpCode, u.SpName, u.SpKg, u.SpColor, u.SpDw) t "
           "LEFT JOIN ZlSpInfo k ON t.SpCode = k.SpCode"_s;
}

// A line whose quantity is whole and whose quantity times its goods' cost
// lies well inside the stored range; `q`, `v` and `c` its quantity, amount
// and cost.
QString EvenLine(const QString& q, const QString& v, const QString& c)
{
    return u"%1 % 10000 = 0 AND %2 IS NOT NULL AND (%3 IS NULL OR ABS(CAST(%1 AS DOUBLE PRECISION) * %3) < 9.2e22)"_s
        .arg(q, v, c);
}

// The same figures read line by line, without grouping by goods: per month
// m, s the net amount, p the profit and n the lines for which p may differ
// from the page's. The page rounds each goods row's quantity times its
// cost to ten-thousandths (MMUL); when every line of a month has a whole
// quantity, each row's quantity is whole, its product exact, and the sum
// over the rows is the sum over the lines of the quantity in units times
// the cost: no grouping of a year's lines by five texts. A month where n
// is not 0 (a part quantity, a line without quantity or amount, a product
// near the range's end) is read by goods (ProfitByMonthAndGoods).
// The file engine sums each member on its own (an aggregate without
// groups: no sort of the lines), meeting each line's goods by the code's
// index; the server, which reads each document's lines by document
// (DocumentsAndLines), joins the goods to all the lines at once by hash and
// groups by the month.
QString ProfitByMonth(const TMonthRanges& months, const SqlDialect& dialect)
{
    if (dialect->LinesByDocumentDays() > 0) {
        const auto lines = [&](const QString& table, bool negated) {
            const QString sign = negated ? u"0 - "_s : QString();
            QStringList members;
            for (const auto& [m, range] : months)
                members << u"SELECT %1 AS m, b.SpCode, %2b.SpQty AS q, %2b.SpMoney AS v%3%4 AND a.IsSH = :sh"_s.arg(
                    QString::number(m), sign,
                    DocumentsAndLines(table, table + u"_2"_s, dialect, {u"SpCode"_s, u"SpQty"_s, u"SpMoney"_s}), range);
            return members.join(u" UNION ALL "_s);
        };
        return u"SELECT u.m, SUM(u.v) AS s, SUM(CASE WHEN k.SpCosPrice IS NOT NULL THEN u.v - (u.q / 10000) * "
               "k.SpCosPrice END) AS p, SUM(CASE WHEN "_s +
               EvenLine(u"u.q"_s, u"u.v"_s, u"k.SpCosPrice"_s) + u" THEN 0 ELSE 1 END) AS n FROM ("_s +
               lines(TradingKind(tkSale).headerTable, false) + u" UNION ALL "_s +
               lines(TradingKind(tkSalesReturn).headerTable, true) +
               u") u LEFT JOIN ZlSpInfo k ON k.SpCode = u.SpCode GROUP BY u.m"_s;
    }
    QStringList members;
    for (const TTradingKindId kind : {tkSale, tkSalesReturn}) {
        const QString table = TradingKind(kind).headerTable;
        const QString sign = kind == tkSalesReturn ? u"0 - "_s : QString();
        for (const auto& [m, range] : months)
            members << u"SELECT %1 AS m, SUM(%2b.SpMoney) AS s, SUM(CASE WHEN k.SpCosPrice IS NOT NULL THEN "
                       "%2(b.SpMoney - (b.SpQty / 10000) * k.SpCosPrice) END) AS p, SUM(CASE WHEN %3 THEN 0 "
                       "ELSE 1 END) AS n FROM %4 a, %4_2 b LEFT JOIN ZlSpInfo k ON k.SpCode = b.SpCode "
                       "WHERE a.BillCode = b.BillCode AND %5 AND a.IsSH = :sh"_s.arg(
                           QString::number(m), sign, EvenLine(u"b.SpQty"_s, u"b.SpMoney"_s, u"k.SpCosPrice"_s),
                           table, range);
    }
    return u"SELECT t.m, SUM(t.s) AS s, SUM(t.p) AS p, SUM(t.n) AS n FROM ("_s + members.join(u" UNION ALL "_s) +
           u") t GROUP BY t.m"_s;
}

// The three months' ranges as the tiles bind them.
TMonthRanges TileMonths()
{
    TMonthRanges ranges;
    for (int i = 0; i < 3; ++i)
        ranges.push_back({i, InMonth(u"a.dDate"_s, kMonthNames[i])});
    return ranges;
}

// The profit tile: its three figures, and (ByGoods) the lines that make
// the goods' grouping needed; when it is not 0 the tile is read again by
// goods (ProfitByGoods).
const QString kByGoods = u"ByGoods"_s;

// The tile's three figures summed from `byMonth` (rows of month m and
// profit p), with the count of lines that need the goods' grouping (n)
// beside them when `byGoodsColumn` is set.
TReportSql ProfitFigures(const TOverviewMonths& months, const QString& byMonth, bool byGoodsColumn)
{
    TReportSql q;
    BindMonths(months, q.params);
    q.params.insert(u"sh"_s, kReviewed);
    QStringList sums;
    for (int i = 0; i < 3; ++i)
        sums << u"COALESCE(SUM(CASE WHEN g.m = %1 THEN g.p END), 0) AS %2"_s.arg(i).arg(kFigureColumns[i]);
    if (byGoodsColumn)
        sums << u"COALESCE(SUM(g.n), 0) AS "_s + kByGoods;
    q.sql = u"SELECT "_s + sums.join(u", "_s) + u" FROM ("_s + byMonth + u") g"_s;
    return q;
}

TReportSql Profit(const TOverviewMonths& months, const SqlDialect& dialect)
{
    return ProfitFigures(months, ProfitByMonth(TileMonths(), dialect), true);
}

TReportSql ProfitByGoods(const TOverviewMonths& months, const SqlDialect& dialect)
{
    return ProfitFigures(months, ProfitByMonthAndGoods(TileMonths(), dialect), false);
}

// The ledger's 本期应收余额 (本期应付余额) summed over every partner, up to
// the end of each month: the reviewed documents' totals less discount and
// settled amount, the returns negated, with the reviewed opening balances
// of the side less what was settled of them. A document's settled amount
// is what every reviewed receipt (payment) has settled of it so far; what
// was settled after a month's end was still open at that end, so each
// reviewed settlement line dated from that end on gives its amount back to
// the month's balance (a return's line is negative, as its balance is).
// Lines are matched to their documents as the settlement's review matches
// them: by the line's kind, the document's number and its partner.
TReportSql LedgerBalance(bool receivable, const TOverviewMonths& months, const SqlDialect& dialect)
{
    TReportSql q;
    BindMonths(months, q.params);
    q.params.insert(u"sh"_s, kReviewed);
    q.params.insert(u"it"_s, receivable ? 1 : 2);
    const TTradingKind& k = TradingKind(receivable ? tkSale : tkPurchase);
    const TTradingKind& r = TradingKind(receivable ? tkSalesReturn : tkPurchaseReturn);
    const QString due = DocAmount::Bill + u" - "_s + DocAmount::Discount + u" - "_s + DocAmount::Settled;
    // d the document's date, s the date from which on a row counts no more
    // (the document's own rows: their date, never reached).
    const auto documents = [&](const QString& table, bool negated) {
        return u"SELECT dDate AS d, 0 AS l, dDate AS s, %1(%2) AS v FROM %3 WHERE IsSH = :sh AND dDate < :c2"_s.arg(
            negated ? u"0 - "_s : QString(), due, table);
    };
    const QString opening = u"SELECT dDate AS d, 0 AS l, dDate AS s, %1 - %2 AS v FROM ZlInitMoney WHERE "
                            "BillType = :it AND IsSH = :sh AND dDate < :c2"_s.arg(DocAmount::Bill, DocAmount::Settled);
    const TMoneyKind& m = MoneyKind(receivable ? mkReceipt : mkPayment);
    QStringList members{documents(k.headerTable, false), documents(r.headerTable, true), opening};
    // On SQLite the "+" keeps the partner's index of the documents from
    // being taken: each settlement line finds its document by the number
    // (unique), where the partner's index read every document the partner
    // ever had for each line, more with every year stored.
    const QString partnerOfDocument = dialect->NoIndex(u"d.UnitCode"_s);
    for (const TSettledKind& sk : m.settledKinds) {
        const QString kindText = u"k"_s + QString::number(members.size());
        q.params.insert(kindText, sk.kindText);
        members << u"SELECT d.dDate AS d, 1 AS l, a.dDate AS s, COALESCE(b.ThisGet, 0) AS v FROM %1 a "
                   "JOIN %2 b ON b.BillCode = a.BillCode JOIN %3 d ON d.BillCode = b.BusBillCode AND "
                   "%6 = a.UnitCode%4 WHERE a.IsSH = :sh AND a.dDate >= :y2 AND TRIM(b.BillType) = :%5 "
                   "AND d.IsSH = :sh AND d.dDate < :c2"_s.arg(
                       m.headerTable, m.lineTable, sk.table,
                       sk.initBillType != 0 ? u" AND d.BillType = :it"_s : QString(), kindText, partnerOfDocument);
    }
    QStringList sums;
    for (int i = 0; i < 3; ++i) {
        const QString end = u":"_s + kMonthNames[i] + u'2';
        sums << u"COALESCE(SUM(CASE WHEN t.d < %1 AND (t.l = 0 OR t.s >= %1) THEN t.v END), 0) AS %2"_s.arg(
            end, kFigureColumns[i]);
    }
    q.sql = u"SELECT "_s + sums.join(u", "_s) + u" FROM ("_s + members.join(u" UNION ALL "_s) + u") t"_s;
    return q;
}

// The sum of one column over the rows of another statement.
TReportSql SumOver(const QString& column, const QString& sql, const TParams& params)
{
    return {u"SELECT COALESCE(SUM(s.%1), 0) AS %2 FROM (%3) s"_s.arg(column, kFigureColumns[0], sql), params};
}

TReportChoices ReviewedIn(const TReportPeriod& month)
{
    TReportChoices c;
    c.period = month;
    c.review = TReviewState::Reviewed;
    return c;
}

// While it lives, the server compiles none of the statements on `con` to
// machine code: the overview's statements are short reads whose plans the
// planner prices high (many members), so that it would spend seconds
// compiling them (6 of the trend's 9.5 s on the 1,000,000-line set) for a
// read of a few hundred milliseconds. The session's own setting comes back
// after.
class TNoCompiling {
public:
    explicit TNoCompiling(TAdoConnection& con)
        : con_(con.Dialect().NoCompiling().isEmpty() ? nullptr : &con)
    {
        if (con_)
            con_->Execute(con_->Dialect().NoCompiling());
    }
    ~TNoCompiling()
    {
        if (!con_)
            return;
        try {
            con_->Execute(con_->Dialect().CompilingBack());
        } catch (...) {
        }
    }
    TNoCompiling(const TNoCompiling&) = delete;
    TNoCompiling& operator=(const TNoCompiling&) = delete;

private:
    TAdoConnection* con_;
};

TOverviewFigures TileFigures(TAdoConnection& con, TOverviewTile tile, const TOverviewMonths& months);

TReportDef ProfitDef()
{
    static const TReportDef d = SalesProfitReport();
    return d;
}

} // namespace

const std::vector<TOverviewTileDef>& OverviewTiles()
{
    static const std::vector<TOverviewTileDef> tiles{
        {T::Sales, u"btnSales"_s, u"销售额"_s, u"已审核销售出库金额减去已审核销售退货金额"_s, u"TfrmDaySale"_s},
        {T::Profit, u"btnProfit"_s, u"毛利"_s, u"已审核销售净额减去按商品成本均价计算的销售成本"_s,
         u"TfrmCountSpCos"_s},
        {T::Purchases, u"btnPurchases"_s, u"采购额"_s, u"已审核采购入库金额减去已审核采购退货金额"_s,
         u"TfrmCKJHDetail"_s},
        {T::Received, u"btnReceived"_s, u"销售收款"_s, u"已审核销售收款单的本次收款合计"_s, u"TfrmSXSKDetail"_s},
        {T::Paid, u"btnPaid"_s, u"采购付款"_s, u"已审核采购付款单的本次付款合计"_s, u"TfrmJHFKDetail"_s},
        {T::Receivable, u"btnReceivable"_s, u"应收账款"_s, u"截至月末的应收客户账款余额"_s, u"TfrmYsSum"_s,
         TTileSpan::UpToMonthEnd},
        {T::Payable, u"btnPayable"_s, u"应付账款"_s, u"截至月末的应付供应商账款余额"_s, u"TfrmYfSum"_s,
         TTileSpan::UpToMonthEnd},
        {T::StockValue, u"btnStockValue"_s, u"库存金额"_s, u"当前库存数量乘以成本均价"_s, u"TfrmViewStock"_s,
         TTileSpan::Now},
        {T::StockWarning, u"btnStockWarning"_s, u"库存警报"_s, u"当前库存低于下限或高于上限的商品数"_s, QString(),
         TTileSpan::Now, true},
    };
    return tiles;
}

const TOverviewTileDef& OverviewTileDef(TOverviewTile tile)
{
    for (const TOverviewTileDef& t : OverviewTiles())
        if (t.id == tile)
            return t;
    return OverviewTiles().front();
}

TOverviewMonths OverviewMonths(const QDate& day)
{
    const QDate first(day.year(), day.month(), 1);
    const auto month = [](const QDate& f) { return TReportPeriod{f, f.addMonths(1).addDays(-1)}; };
    return {month(first), month(first.addMonths(-1)), month(first.addYears(-1))};
}

QDate OverviewHistoryStart() { return QDate(1900, 1, 1); }

TReportPeriod TilePeriod(const TOverviewTileDef& tile, const TReportPeriod& month)
{
    switch (tile.span) {
    case TTileSpan::Month: return month;
    case TTileSpan::UpToMonthEnd: return {OverviewHistoryStart(), month.end};
    case TTileSpan::Now: break;
    }
    return {};
}

TReportSql OverviewTileQuery(TOverviewTile tile, const TOverviewMonths& months, const SqlDialect& dialect)
{
    switch (tile) {
    case T::Sales: return NetLines(tkSale, tkSalesReturn, months, dialect);
    case T::Purchases: return NetLines(tkPurchase, tkPurchaseReturn, months, dialect);
    case T::Received: return SettledLines(mkReceipt, months, dialect);
    case T::Paid: return SettledLines(mkPayment, months, dialect);
    case T::Profit: return Profit(months, dialect);
    case T::Receivable: return LedgerBalance(true, months, dialect);
    case T::Payable: return LedgerBalance(false, months, dialect);
    case T::StockValue: {
        const TStockQuery q = StockValueQuery(gShowZero, gSpState);
        return SumOver(u"SpMoney"_s, q.sql, q.params);
    }
    case T::StockWarning:
        return {u"SELECT COUNT(*) AS %1 FROM ZlSpInfo WHERE "_s.arg(kFigureColumns[0]) + StockWarningCondition(), {}};
    }
    return {};
}

TOverviewFigures OverviewTileFigures(TAdoConnection& con, TOverviewTile tile, const TOverviewMonths& months)
{
    const TNoCompiling fast(con);
    return TileFigures(con, tile, months);
}

namespace {

TOverviewFigures TileFigures(TAdoConnection& con, TOverviewTile tile, const TOverviewMonths& months)
{
    const SqlDialect dialect(con.Engine());
    const bool count = OverviewTileDef(tile).count;
    TRecordSet rs;
    for (const QString& f : kFigureColumns)
        rs.SetFieldKind(f, count ? TFieldKind::Integer : TFieldKind::Money);
    const auto open = [&](const TReportSql& q) { rs.Open(con, q.sql, q.params); };
    open(OverviewTileQuery(tile, months, dialect));
    if (tile == T::Profit && rs.RecordCount() > 0 && rs.FieldAt(0, kByGoods).AsInteger() != 0)
        open(ProfitByGoods(months, dialect));
    Money figures[3];
    for (int i = 0; i < 3; ++i)
        if (rs.RecordCount() > 0 && rs.HasField(kFigureColumns[i]))
            figures[i] = count ? Money::FromInt(rs.FieldAt(0, kFigureColumns[i]).AsInteger())
                               : rs.FieldAt(0, kFigureColumns[i]).AsMoney();
    return {figures[0], figures[1], figures[2]};
}

} // namespace

namespace {

// The tiles in the order they are begun side by side: those that read a
// month's lines or every document first, each on a connection of its own,
// the short ones after on whichever is free.
const std::vector<TOverviewTile>& TilesHeaviestFirst()
{
    static const std::vector<TOverviewTile> order{T::Sales,    T::Purchases, T::Profit,     T::Receivable,  T::Payable,
                                                  T::Received, T::Paid,      T::StockValue, T::StockWarning};
    return order;
}

// How many connections read the tiles side by side: the caller's and
// readers of the same settings, each on a thread of its own; 1 (the
// caller's alone) outside the program's main thread, where there is no
// second connection to the same data (a file account set that is no file
// on the disk), or on a machine of one core.
constexpr int kTileLanes = 5;

int TileLanes(const TAdoConnection& con)
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread() || !con.Connected() || con.InTransaction())
        return 1;
    if (con.Engine() == TEngine::File && !QFileInfo(con.Params().fileName).isFile())
        return 1;
    return qBound(1, QThread::idealThreadCount(), kTileLanes);
}

// The tiles read side by side (TileLanes): each lane takes the next tile
// not yet begun; the caller's connection is one of them. A reader that
// cannot open or whose statement fails leaves its tile to the caller's
// connection, which then reads it (and raises what fails there). While the
// readers run, the current work (TProgress) is checked: its 取消 lets no
// further tile begin, waits for the statements running and raises.
class TTilesSideBySide {
public:
    TTilesSideBySide(TAdoConnection& con, const TOverviewMonths& months, int lanes, const std::function<void()>& step)
        : con_(con), months_(months), step_(step)
    {
        for (int i = 1; i < lanes; ++i)
            readers_.emplace_back([this, name = con.Name() + u"-tiles-"_s + QString::number(i), p = con.Params()] {
                read(name, p);
            });
    }
    ~TTilesSideBySide()
    {
        stop_ = true;
        for (std::thread& t : readers_)
            t.join();
    }
    TTilesSideBySide(const TTilesSideBySide&) = delete;
    TTilesSideBySide& operator=(const TTilesSideBySide&) = delete;

    QMap<TOverviewTile, TOverviewFigures> Read()
    {
        {
            const TNoCompiling fast(con_);
            while (const std::optional<TOverviewTile> tile = next()) {
                const TOverviewFigures f = TileFigures(con_, *tile, months_);
                finish(*tile, f);
                stepDone();
            }
        }
        std::unique_lock lock(m_);
        while (done_.size() + left_.size() < TilesHeaviestFirst().size() || running_ > 0) {
            done_cv_.wait_for(lock, std::chrono::milliseconds(10));
            lock.unlock();
            stepDone();
            if (TDbWork* work = TDbWork::Current())
                work->Check();
            lock.lock();
        }
        const std::vector<TOverviewTile> left = left_;
        lock.unlock();
        stepDone();
        if (!left.empty()) {
            const TNoCompiling fast(con_);
            for (TOverviewTile tile : left) {
                const TOverviewFigures f = TileFigures(con_, tile, months_);
                std::lock_guard g(m_);
                done_.insert(tile, f);
                if (step_)
                    step_();
            }
        }
        std::lock_guard g(m_);
        return done_;
    }

private:
    std::optional<TOverviewTile> next()
    {
        std::lock_guard g(m_);
        if (stop_ || next_ >= TilesHeaviestFirst().size())
            return std::nullopt;
        return TilesHeaviestFirst()[next_++];
    }
    void finish(TOverviewTile tile, const TOverviewFigures& f)
    {
        std::lock_guard g(m_);
        done_.insert(tile, f);
        done_cv_.notify_all();
    }
    // The caller's step for every tile read since the last call.
    void stepDone()
    {
        int n = 0;
        {
            std::lock_guard g(m_);
            n = int(done_.size()) - stepped_;
            stepped_ = int(done_.size());
        }
        for (int i = 0; step_ && i < n; ++i)
            step_();
    }
    void read(const QString& name, const TConnectionParams& p)
    {
        {
            std::lock_guard g(m_);
            if (stop_ || next_ >= TilesHeaviestFirst().size())
                return;
            ++running_;
        }
        std::optional<TOverviewTile> tile;
        try {
            TAdoConnection own(name);
            own.Open(p);
            const TNoCompiling fast(own);
            while ((tile = next())) {
                const TOverviewFigures f = TileFigures(own, *tile, months_);
                finish(*tile, f);
                tile.reset();
            }
        } catch (...) {
            // The caller's connection reads it.
        }
        std::lock_guard g(m_);
        if (tile)
            left_.push_back(*tile);
        --running_;
        done_cv_.notify_all();
    }

    TAdoConnection& con_;
    const TOverviewMonths months_;
    const std::function<void()>& step_;
    std::mutex m_;
    std::condition_variable done_cv_;
    size_t next_ = 0;
    int running_ = 0;
    int stepped_ = 0;
    std::atomic<bool> stop_{false};
    QMap<TOverviewTile, TOverviewFigures> done_;
    std::vector<TOverviewTile> left_;
    std::vector<std::thread> readers_;
};

} // namespace

QMap<TOverviewTile, TOverviewFigures> ReadOverviewTiles(TAdoConnection& con, const TOverviewMonths& months,
                                                        const std::function<void()>& step)
{
    const int lanes = TileLanes(con);
    if (lanes > 1)
        return TTilesSideBySide(con, months, lanes, step).Read();
    const TNoCompiling fast(con);
    QMap<TOverviewTile, TOverviewFigures> read;
    for (const TOverviewTileDef& def : OverviewTiles()) {
        read.insert(def.id, TileFigures(con, def.id, months));
        if (step)
            step();
    }
    return read;
}

std::vector<TReportSql> OverviewTileQueries(const TOverviewMonths& months, const SqlDialect& dialect)
{
    std::vector<TReportSql> out;
    for (const TOverviewTileDef& def : OverviewTiles())
        out.push_back(OverviewTileQuery(def.id, months, dialect));
    return out;
}

// ------------------------------------------------------------------ trend

namespace {

// The trend's twelve months, m 0 the oldest; `only` not empty: those alone.
TReportSql TrendQuery(const QDate& lastMonth, const SqlDialect& dialect, const QList<int>& only, bool byGoods)
{
    const QDate first = OverviewMonths(lastMonth).current.begin.addMonths(-11);
    TReportSql q;
    TMonthRanges months;
    for (int i = 0; i < 12; ++i)
        if (only.isEmpty() || only.contains(i))
            months.push_back(
                {i, OverviewMonths(first.addMonths(i)).current.Clause(u"a.dDate"_s, q.params, u"m%1_"_s.arg(i))});
    q.params.insert(u"sh"_s, kReviewed);
    if (byGoods)
        q.sql = u"SELECT g.m AS \"月序\", SUM(g.s) AS \"销售额\", SUM(g.p) AS \"毛利\", 0 AS n FROM ("_s +
                ProfitByMonthAndGoods(months, dialect) + u") g GROUP BY g.m ORDER BY g.m"_s;
    else
        q.sql = u"SELECT g.m AS \"月序\", g.s AS \"销售额\", g.p AS \"毛利\", g.n FROM ("_s +
                ProfitByMonth(months, dialect) + u") g ORDER BY g.m"_s;
    return q;
}

} // namespace

TReportSql OverviewTrendQuery(const QDate& lastMonth, const SqlDialect& dialect)
{
    return TrendQuery(lastMonth, dialect, {}, false);
}

void OpenOverviewTrend(TAdoConnection& con, TRecordSet& rs, const QDate& lastMonth)
{
    QHash<int, std::pair<Money, Money>> byMonth;
    QList<int> byGoods;  // the months to read again by goods
    const auto read = [&](const TReportSql& q) {
        TRecordSet months;
        months.SetFieldKind(u"销售额"_s, TFieldKind::Money);
        months.SetFieldKind(u"毛利"_s, TFieldKind::Money);
        {
            const TNoCompiling fast(con);
            months.Open(con, q.sql, q.params);
        }
        for (int r = 0; r < months.RecordCount(); ++r) {
            const int m = int(months.FieldAt(r, u"月序"_s).AsInteger());
            byMonth.insert(m, {months.FieldAt(r, u"销售额"_s).AsMoney(), months.FieldAt(r, u"毛利"_s).AsMoney()});
            if (months.FieldAt(r, u"n"_s).AsInteger() != 0)
                byGoods << m;
        }
    };
    const SqlDialect dialect(con.Engine());
    read(TrendQuery(lastMonth, dialect, {}, false));
    if (!byGoods.isEmpty())
        read(TrendQuery(lastMonth, dialect, byGoods, true));

    rs.Close();
    rs.CreateDataSet({TFieldDef(u"月份"_s, TFieldKind::Text), TFieldDef(u"销售额"_s, TFieldKind::Money),
                      TFieldDef(u"毛利"_s, TFieldKind::Money)});
    const QDate last(lastMonth.year(), lastMonth.month(), 1);
    for (int i = 11; i >= 0; --i) {
        const QString key = last.addMonths(-i).toString(u"yyyy-MM"_s);
        const auto [sales, profit] = byMonth.value(11 - i);
        rs.AppendRow({{u"月份"_s, key}, {u"销售额"_s, QVariant::fromValue(sales)}, {u"毛利"_s, QVariant::fromValue(profit)}});
    }
    rs.SetDisplayFormat(u"销售额"_s, gMoneySet);
    rs.SetDisplayFormat(u"毛利"_s, gMoneySet);
}

TChartDef OverviewTrendChart()
{
    TChartDef c;
    c.category = u"月份"_s;
    c.categoryTitle = u"月份"_s;
    c.valueTitle = u"金额"_s;
    c.series = {ChartBars(u"销售额"_s, u"销售额"_s), ChartLine(u"毛利"_s, u"毛利"_s)};
    return c;
}

// -------------------------------------------------------------------- top

// The tops put what has no amount last on both engines (the server would
// put it first in a descending order).
TReportSql OverviewTopGoodsQuery(const TReportPeriod& month, const SqlDialect& dialect)
{
    TReportSql q = ReportQuery(ProfitDef(), ReviewedIn(month), dialect);
    q.sql = u"SELECT p.\"商品编码\", p.\"商品名称\", p.\"销售总数量\", p.\"销售总金额\", p.\"商品利润\" FROM (%1) p "
            "ORDER BY p.\"销售总金额\" DESC NULLS LAST, p.\"商品编码\", p.\"商品名称\" LIMIT %2"_s.arg(q.sql, QString::number(kOverviewTop));
    return q;
}

TReportSql OverviewTopCustomersQuery(const TReportPeriod& month, const SqlDialect& dialect)
{
    // The ranking's two kinds (sales, returns negated) read with the same
    // period and review state, so their binds are the same values.
    const TReportDef def = CustomSaleReport();
    TReportChoices c = ReviewedIn(month);
    TReportSql q = ReportQuery(def, c, dialect);
    c.kind = 1;
    const TReportSql returns = ReportQuery(def, c, dialect);
    q.params.insert(returns.params);
    q.sql = u"SELECT u.\"客户简码\", u.\"客户名称\", SUM(u.\"销售量\") AS \"销售量\", SUM(u.\"销售额\") AS \"销售额\" "
            "FROM (%1 UNION ALL %2) u GROUP BY u.\"客户简码\", u.\"客户名称\" "
            "ORDER BY SUM(u.\"销售额\") DESC NULLS LAST, u.\"客户简码\", u.\"客户名称\" LIMIT %3"_s.arg(q.sql, returns.sql, QString::number(kOverviewTop));
    return q;
}

namespace {

void OpenTop(TAdoConnection& con, TRecordSet& rs, const TReportSql& q, const QStringList& counts,
             const QStringList& amounts)
{
    rs.Close();
    for (const QString& f : counts)
        rs.SetFieldKind(f, TFieldKind::Count);
    for (const QString& f : amounts)
        rs.SetFieldKind(f, TFieldKind::Money);
    {
        const TNoCompiling fast(con);
        rs.Open(con, q.sql, q.params);
    }
    for (const QString& f : counts)
        rs.SetDisplayFormat(f, gCountSet);
    for (const QString& f : amounts)
        rs.SetDisplayFormat(f, gMoneySet);
}

} // namespace

void OpenOverviewTopGoods(TAdoConnection& con, TRecordSet& rs, const TReportPeriod& month)
{
    OpenTop(con, rs, OverviewTopGoodsQuery(month, SqlDialect(con.Engine())), {u"销售总数量"_s},
            {u"销售总金额"_s, u"商品利润"_s});
}

void OpenOverviewTopCustomers(TAdoConnection& con, TRecordSet& rs, const TReportPeriod& month)
{
    OpenTop(con, rs, OverviewTopCustomersQuery(month, SqlDialect(con.Engine())), {u"销售量"_s}, {u"销售额"_s});
}

QString OverviewTopGoodsPage() { return u"TfrmCountSpCos"_s; }
QString OverviewTopCustomersPage() { return u"TfrmCustomSale"_s; }

QString OverviewChange(Money now, Money before)
{
    if (before.isZero())
        return u"—"_s;
    const double change = 100.0 * (now.toDouble() - before.toDouble()) / std::abs(before.toDouble());
    QString text = QString::number(change, 'f', 1);
    if (text == u"-0.0"_s)
        text = u"0.0"_s;
    return change > 0 && text != u"0.0"_s ? u'+' + text + u'%' : text + u'%';
}
