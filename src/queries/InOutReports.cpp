#include "queries/InOutReports.h"

#include "basicinfo/GoodsRules.h"
#include "documents/StockMoves.h"
#include "framework/ReportPage.h"
#include "queries/DetailReports.h"

#include <QStringList>

using namespace Qt::StringLiterals;

namespace {

QString Literal(const QString& text)
{
    QString s = text;
    return u"'"_s + s.replace(u"'"_s, u"''"_s) + u"'"_s;
}

// The summary's own columns of a kind: its quantity and amount (the
// stocktaking has no amount).
struct TSumColumns {
    TTradingKindId kind;
    QString qty;
    QString money;
};

const QList<TSumColumns>& SumColumns()
{
    static const QList<TSumColumns> columns{
        {tkPurchase, u"采购入库数量"_s, u"采购入库金额"_s},     {tkPurchaseReturn, u"采购退货数量"_s, u"采购退货金额"_s},
        {tkSale, u"销售出库数量"_s, u"销售出库金额"_s},         {tkSalesReturn, u"销售退货数量"_s, u"销售退货金额"_s},
        {tkStockIn, u"其它入库数量"_s, u"其它入库金额"_s},      {tkStockOut, u"其它出库数量"_s, u"其它出库金额"_s},
        {tkStocktaking, u"盘点盈亏"_s, QString()},
    };
    return columns;
}

// A member over the header and lines of a stock-moving kind, with its own
// date column.
TReportSource MoveSource(const TStockMoveKind& k, const QString& select, const QString& groupBy = {})
{
    TReportSource s = ReportSource(select, StockMoveFrom(k, u"a"_s, u"b"_s), QString(), groupBy);
    s.dateColumn = u"a."_s + k.dateColumn;
    s.reviewColumn = u"a.IsSH"_s;
    s.documents = k.headerTable;
    s.documentLines = k.lineTable;
    return s;
}

int SignOf(TTradingKindId id)
{
    for (const TStockMoveKind& k : StockMoveKinds())
        if (k.id == id)
            return k.sign;
    return 0;
}

// The goods texts of the summary, in their order in the result.
const QStringList& GoodsTexts()
{
    static const QStringList goods{u"商品编码"_s, u"商品名称"_s, u"规格型号"_s, u"单位"_s, u"颜色"_s};
    return goods;
}

// The line columns the goods texts are taken from.
const QStringList& LineColumns()
{
    static const QStringList columns{u"SpCode"_s, u"SpName"_s, u"SpKg"_s, u"SpDw"_s, u"SpColor"_s};
    return columns;
}

// A member's column list: the goods texts as `texts` give them, then its
// own pair of sums and `zero` in the other kinds' columns.
QString MemberSelect(const TStockMoveKind& k, const QStringList& texts, const QString& zero)
{
    QStringList select;
    for (int i = 0; i < texts.size(); ++i)
        select << texts[i] + u" AS "_s + GoodsTexts()[i];
    for (const TSumColumns& c : SumColumns()) {
        const bool own = c.kind == k.id;
        select << (own ? u"SUM(b.SpQty)"_s : zero) + u" AS "_s + c.qty;
        if (!c.money.isEmpty())
            select << (own ? u"SUM(b.SpMoney)"_s : zero) + u" AS "_s + c.money;
    }
    return select.join(u", "_s);
}

// The summary's number columns after the goods texts: the thirteen kind
// columns, then the totals with the expression each takes over the
// members' rows T (the stock on hand over the goods S).
struct TSumParts {
    QStringList kindColumns;
    QList<std::pair<QString, QString>> totals;
};

const TSumParts& SumParts()
{
    static const TSumParts parts = [] {
        TSumParts p;
        QStringList inQty, inMoney, outQty, outMoney;
        for (const TSumColumns& c : SumColumns()) {
            const int sign = SignOf(c.kind);
            p.kindColumns << c.qty;
            (sign > 0 ? inQty : outQty) << u"SUM(T.%1)"_s.arg(c.qty);
            if (!c.money.isEmpty()) {
                p.kindColumns << c.money;
                (sign > 0 ? inMoney : outMoney) << u"SUM(T.%1)"_s.arg(c.money);
            }
        }
        const QString inQtyExpr = inQty.join(u" + "_s), outQtyExpr = outQty.join(u" + "_s);
        p.totals = {
            {u"入库总数量"_s, inQtyExpr},
            {u"入库总金额"_s, inMoney.join(u" + "_s)},
            {u"出库总数量"_s, outQtyExpr},
            {u"出库总金额"_s, outMoney.join(u" + "_s)},
            {u"本期库存量"_s, u"("_s + inQtyExpr + u") - ("_s + outQtyExpr + u")"_s},
            {u"现有库存量"_s, u"S.SpCount"_s},  // the goods' own, met after the sums
        };
        return p;
    }();
    return parts;
}

bool OfGoods(const QString& total) { return total == u"现有库存量"_s; }

// The sums per goods over the members' rows T, after the goods texts.
QStringList GroupedSums()
{
    QStringList sums;
    for (const QString& c : SumParts().kindColumns)
        sums << u"SUM(T.%1) AS %1"_s.arg(c);
    for (const auto& t : SumParts().totals)
        if (!OfGoods(t.first))
            sums << t.second + u" AS "_s + t.first;
    return sums;
}

// The result's columns over the grouped rows G, the goods S and their top
// class K.
QString OuterColumns()
{
    QStringList outer;
    for (const QString& g : GoodsTexts())
        outer << u"G."_s + g;
    for (const QString& c : SumParts().kindColumns)
        outer << u"G."_s + c;
    for (const auto& t : SumParts().totals)
        outer << (OfGoods(t.first) ? t.second + u" AS "_s + t.first : u"G."_s + t.first);
    outer << u"K.ClsName AS 一级类别"_s << u"K.TopID AS 一级类别编号"_s;
    return outer.join(u", "_s);
}

// The server's form of the summary. Its texts are citext, and every
// comparison and hash of one folds both sides to lower case anew: grouping
// the month's lines by the five texts, grouping the members' rows again and
// looking each goods up by code did that a few hundred thousand times. Here
// the members group by the exact texts under the binary collation; the
// members' rows, a few thousand, are then grouped once by their texts
// folded as citext folds them (lower() under the database's collation), and
// the goods are met by a hash join of that folded code with the goods'
// folded code. The groups are those of the citext form; a group whose
// members differ only in case shows the least of its spellings byte by
// byte. The members' conditions are those of every other page: ReportQuery
// over the descriptor with these member and outer texts.
std::optional<TReportSql> InOutSumOnServer(const TReportDef& def, const TReportChoices& choices,
                                           const SqlDialect& dialect)
{
    // The folded texts compare byte by byte: lower() has already made
    // equal what citext holds equal.
    QStringList exact, folded, inner;
    for (int i = 0; i < LineColumns().size(); ++i) {
        const QString& g = GoodsTexts()[i];
        exact << SqlDialect::ServerExact(u"b."_s + LineColumns()[i]);
        folded << SqlDialect::ServerFolded(u"T."_s + g);
        inner << u"MIN(T.%1) AS %1"_s.arg(g);
    }
    inner << folded.first() + u" AS 编码小写"_s << GroupedSums();

    TReportDef own = def;
    own.query = nullptr;
    // Zeros of the members' sums' own type: the members then append as
    // they are, without a conversion of every row at each step.
    own.sources.clear();
    for (const TStockMoveKind& k : StockMoveKinds())
        own.sources.push_back(MoveSource(k, MemberSelect(k, exact, u"0::numeric"_s), exact.join(u", "_s)));
    own.unionSelect = u"SELECT "_s + OuterColumns() + u" FROM (SELECT "_s + inner.join(u", "_s) +
                      u" FROM (%1) T GROUP BY "_s + folded.join(u", "_s) +
                      u") G JOIN ZlSpInfo S ON "_s + SqlDialect::ServerFolded(u"S.SpCode"_s) + u" = G.编码小写 LEFT JOIN "_s +
                      GoodsTopClassTable(u"K"_s) + u" ON K.MainID = S.SpClass"_s;
    return ReportQuery(own, choices, dialect);
}

} // namespace

TReportDef InOutDetailReport()
{
    TReportDef d;
    d.formName = u"frmInOutDetail"_s;
    d.caption = u"商品出入库明细报表"_s;
    d.recordSet = u"dsQryInOutDetail"_s;
    d.columns = {TitledColumn(u"单据编号"_s),
                 TitledColumn(u"业务日期"_s, TFieldKind::Date),
                 TitledColumn(u"单据类型"_s),
                 TitledColumn(u"审核状态"_s),
                 CountSumColumn(u"库存变动"_s),
                 TitledColumn(u"商品编码"_s),
                 TitledColumn(u"商品名称"_s),
                 TitledColumn(u"颜色"_s),
                 TitledColumn(u"规格型号"_s)};
    for (const TStockMoveKind& k : StockMoveKinds()) {
        d.sources.push_back(MoveSource(
            k,
            u"a.BillCode AS 单据编号, a.%1 AS 业务日期, %2 AS 单据类型, CASE WHEN a.IsSH = 1 THEN '已审核' "
            "ELSE '未审核' END AS 审核状态, %3 AS 库存变动, b.SpCode AS 商品编码, b.SpName AS 商品名称, "
            "b.SpColor AS 颜色, b.SpKg AS 规格型号"_s.arg(k.dateColumn, Literal(k.kindText), SignedQty(k, u"b"_s))));
    }
    d.filters = GoodsFilters(u"cbbSpKg"_s, u"规格型号"_s, u"商品颜色"_s);
    d.review = TReviewChoice::Radios;
    d.period = TDefaultPeriod::CurrentMonth;
    d.failureLead = u"生成商品出入库明细报表错误,请重试："_s;
    d.failureAsError = true;
    d.showView = false;
    d.printType = btInOutReport;
    return d;
}

TReportDef InOutSumReport()
{
    TReportDef d;
    d.formName = u"frmInOutSum"_s;
    d.caption = u"商品进出存汇总表"_s;
    d.recordSet = u"dsQryInOutSum"_s;

    const QStringList& goods = GoodsTexts();
    for (const QString& g : goods)
        d.columns.push_back(TitledColumn(g));

    for (const QString& c : SumParts().kindColumns)
        d.columns.push_back(c.endsWith(u"金额"_s) ? MoneySumColumn(c) : CountSumColumn(c));
    for (const auto& t : SumParts().totals)
        d.columns.push_back(t.first.endsWith(u"金额"_s) ? MoneySumColumn(t.first) : CountSumColumn(t.first));
    // The first level of the goods' class (its number and its name), for
    // the chart only.
    d.columns.push_back(ReportColumn(u"一级类别"_s, u"一级类别"_s, TFieldKind::Text, TReportFormat::None, false, false));
    d.columns.push_back(
        ReportColumn(u"一级类别编号"_s, u"一级类别编号"_s, TFieldKind::Integer, TReportFormat::None, false, false));

    // One member per kind, grouped by the goods as stored on its lines.
    QStringList lineTexts;
    for (const QString& c : LineColumns())
        lineTexts << u"b."_s + c;
    for (const TStockMoveKind& k : StockMoveKinds())
        d.sources.push_back(MoveSource(k, MemberSelect(k, lineTexts, u"0"_s), lineTexts.join(u", "_s)));
    // The members' rows are summed per goods as stored on the lines first;
    // each goods' stock and top class are met once after (ZlSpInfo.SpCode is
    // unique; a goods gone from it has no row, as when every line met it).
    QStringList inner, groupBy;
    for (const QString& g : goods) {
        inner << u"T.%1 AS %1"_s.arg(g);
        groupBy << u"T."_s + g;
    }
    inner << GroupedSums();
    // "%1" receives the members; nothing else in the text may look like a
    // place marker.
    d.unionSelect = u"SELECT "_s + OuterColumns() + u" FROM (SELECT "_s + inner.join(u", "_s) +
                    u" FROM (%1) T GROUP BY "_s + groupBy.join(u", "_s) + u") G, ZlSpInfo S LEFT JOIN "_s +
                    GoodsTopClassTable(u"K"_s) + u" ON K.MainID = S.SpClass WHERE G.商品编码 = S.SpCode"_s;

    d.filters = GoodsFilters(u"cbbkg"_s, u"规格型号"_s, u"颜色"_s);
    d.review = TReviewChoice::Fixed;
    d.fixedReview = TReviewState::Reviewed;
    d.period = TDefaultPeriod::CurrentMonth;
    d.note = u"提示：未审核单据不在汇总范围内"_s;
    d.failureLead = u"生成商品进出存汇总表出错,请重试："_s;
    d.failureAsError = false;
    d.showView = false;
    d.showPrint = false;
    d.restoreLayout = TLayoutRestore::EachRefresh;
    // A bar per first-level class, two of one name told apart by number.
    d.chart.category = u"一级类别"_s;
    d.chart.key = u"一级类别编号"_s;
    d.chart.categoryTitle = u"商品类别"_s;
    d.chart.valueTitle = u"金额"_s;
    d.chart.series = {ChartBars(u"入库总金额"_s, u"入库总金额"_s), ChartBars(u"出库总金额"_s, u"出库总金额"_s)};
    d.readWhole = true;
    d.partColumn = u"b.SpCode"_s;
    d.partKeys = kGoodsPartKeys;
    d.restReaders = 4;
    d.query.On(TEngine::Server, InOutSumOnServer);
    return d;
}

JXC_REGISTER_REPORT(TfrmInOutDetail, [] { return InOutDetailReport(); })
JXC_REGISTER_REPORT(TfrmInOutSum, [] { return InOutSumReport(); })
