/*
 * Builds the summary report descriptors from two tables instead of one function per report. A row
 * of kSummaries names a report's document kind, wording and groupings; a row of kGroupings holds a
 * column template that several reports share. SummaryReport joins the two: it takes the table
 * names and handler column from the trading or money kind, fills them and the wording into the
 * templates, and adds one grouping per listed id. The registrations at the end tie each page name
 * to a call with its kind.
 */
#include "queries/SummaryReports.h"

#include "documents/TradingKinds.h"
#include "framework/ReportPage.h"
#include "money/MoneyKinds.h"
#include "queries/DetailReports.h"

using namespace Qt::StringLiterals;

namespace {

// The groupings: their columns ({P} partner word, {H} handler column, {q}
// quantity title, {m} amount title), and whether they read the header
// alone (header totals) or the header joined with its lines.
enum TGroupingId { gPartnerTotals, gHandlerTotals, gGoods, gHandlerLines, gPartnerSettled, gHandlerSettled };

// One grouping as a template. `headerOnly` must agree with the aliases in `columns`: the header is
// `a` in both cases, but `b` exists only when the lines are joined.
struct TGroupingDef {
    TGroupingId id;
    bool headerOnly;
    // Entries are separated by ';', each an SQL expression, '=' and its title.
    const char* columns;
};

// The rows stand in the order of TGroupingId, because SummaryReport uses the id as index; a new id
// needs its row at the same position. The header totals must stay off the join: a document with
// BillQty 10 and three lines would add 30.
const TGroupingDef kGroupings[] = {
    {gPartnerTotals, true,
     "a.UnitCode={P}编码;a.TheUnit={P}名称;SUM(a.BillQty) AS Qty={q}+;SUM(a.BillMoney) AS Amount={m}+;"
     "SUM(a.NotGetMoney) AS Discount=优惠总金额+"},
    {gHandlerTotals, true,
     "a.{H}=经手人;SUM(a.BillQty) AS Qty={q}+;SUM(a.BillMoney) AS Amount={m}+;SUM(a.NotGetMoney) AS Discount=优惠总金额+"},
    {gGoods, false,
     "b.SpCode=商品编码;b.SpName=商品名称;b.SpKg=规格型号;b.SpColor=颜色;b.SpDw=单位;SUM(b.SpQty) AS Qty={q}+;"
     "SUM(b.SpMoney) AS Amount={m}+"},
    {gHandlerLines, false, "a.{H}=经手人;SUM(b.SpQty) AS Qty={q}+;SUM(b.SpMoney) AS Amount={m}+"},
    {gPartnerSettled, false, "a.UnitCode={P}编码;a.TheUnit={P}名称;SUM(b.ThisGet) AS Amount={m}+"},
    {gHandlerSettled, false, "a.{H}=经手人;SUM(b.ThisGet) AS Amount={m}+"},
};

enum TSource { srcTrading, srcMoney };

// `source` decides which enum `kind` is cast to, so the two must be changed together. Wording that
// no template of the row uses is empty: the stock kinds have no partner grouping, and the money
// kinds no quantity column.
struct TSummaryMember {
    TSummaryKindId id;
    TSource source;
    int kind;  // TTradingKindId or TMoneyKindId
    const char* name;
    const char* caption;
    std::vector<TGroupingId> groupings;
    const char* partner;          // "供应商" / "客户"
    const char* partnerGrouping;  // "按供应商统计" / "按销售客户统计"
    const char* qty;
    const char* amount;
    const char* failureLead;
    TBillType print;
};

// These lists must stay above kSummaries, which copies them while the statics of this file are
// initialized from top to bottom.
const std::vector<TGroupingId> kTradingGroupings{gPartnerTotals, gHandlerTotals, gGoods};
const std::vector<TGroupingId> kStockGroupings{gHandlerLines, gGoods};
const std::vector<TGroupingId> kMoneyGroupings{gPartnerSettled, gHandlerSettled};

const TSummaryMember kSummaries[] = {
    {skPurchase, srcTrading, tkPurchase, "CKJH", "采购入库单统计报表", kTradingGroupings, "供应商", "按供应商统计",
     "采购总数量", "采购总金额", "生成采购统计报表出错,请重试：", btCKJHCount},
    {skPurchaseReturn, srcTrading, tkPurchaseReturn, "CKTH", "采购退货单统计报表", kTradingGroupings, "供应商",
     "按供应商统计", "退货总数量", "退货总金额", "生成采购退货统计报表出错,请重试：", btCKTHCount},
    {skSale, srcTrading, tkSale, "SXCH", "销售出库单统计报表", kTradingGroupings, "客户", "按销售客户统计",
     "销售总数量", "销售总金额", "生成销售统计报表出错,请重试：", btSXCHCount},
    {skSalesReturn, srcTrading, tkSalesReturn, "SXTH", "销售退货单统计报表", kTradingGroupings, "客户",
     "按销售客户统计", "退货总数量", "退货总金额", "生成销售退货统计报表出错,请重试：", btSXTHCount},
    {skStockIn, srcTrading, tkStockIn, "SPRK", "其它入库单统计报表", kStockGroupings, "", "", "入库总数量",
     "入库总金额", "生成入库统计报表出错,请重试：", btSPRKCount},
    {skStockOut, srcTrading, tkStockOut, "SPCK", "其它出库单统计报表", kStockGroupings, "", "", "出库总数量",
     "出库总金额", "生成出库统计报表出错,请重试：", btSPCKCount},
    {skReceipt, srcMoney, mkReceipt, "SXSK", "销售收款单统计报表", kMoneyGroupings, "客户", "按销售客户统计", "",
     "收款总额", "生成收款统计报表出错,请重试：", btSXSKCount},
    {skPayment, srcMoney, mkPayment, "JHFK", "采购付款单统计报表", kMoneyGroupings, "供应商", "按供应商统计", "",
     "付款总额", "生成付款统计报表出错,请重试：", btJHFKCount},
};

} // namespace

TReportDef SummaryReport(TSummaryKindId kind)
{
    const TSummaryMember* m = &RowOf(kSummaries, &TSummaryMember::id, kind);
    QString header, lines, handler;
    if (m->source == srcTrading) {
        const TTradingKind& k = TradingKind(TTradingKindId(m->kind));
        header = k.headerTable, lines = k.lineTable, handler = k.handlerColumn;
    } else {
        const TMoneyKind& k = MoneyKind(TMoneyKindId(m->kind));
        header = k.headerTable, lines = k.lineTable, handler = k.handlerColumn;
    }
    // For skPurchase, "a.UnitCode={P}编码" becomes "a.UnitCode=供应商编码" and "{q}+" becomes "采购总数量+".
    const QMap<QString, QString> vars{
        {u"P"_s, Utf8(m->partner)}, {u"H"_s, handler}, {u"q"_s, Utf8(m->qty)}, {u"m"_s, Utf8(m->amount)}};

    TReportDef d;
    d.formName = u"frm"_s + Utf8(m->name) + u"Count"_s;
    d.recordSet = u"dsQry"_s + Utf8(m->name) + u"Count"_s;
    d.caption = Utf8(m->caption);
    d.sources = {ReportSource(QString(), header + u" a"_s)};
    for (TGroupingId id : m->groupings) {
        const TGroupingDef& def = kGroupings[id];
        const std::vector<TColumnEntry> columns = ParseColumns(Utf8(def.columns), vars);
        TReportGrouping g;
        g.caption = id == gGoods ? u"按商品统计"_s
                    : id == gHandlerTotals || id == gHandlerLines || id == gHandlerSettled ? u"按经手人统计"_s
                                                                                           : Utf8(m->partnerGrouping);
        g.select = SelectList(columns);
        // Whatever is not a sum becomes a grouping column. The test is the literal prefix "SUM(",
        // so another aggregate in a template would be taken for a grouping column. Goods are told
        // apart by all five stored columns: one code under two names gives two rows.
        for (const TColumnEntry& c : columns)
            if (!c.expr.startsWith(u"SUM("_s))
                g.columns << c.expr;
        // The inner join leaves out documents without lines, while the header totals count them.
        g.from = def.headerOnly ? header + u" a"_s
                                : header + u" a INNER JOIN "_s + lines + u" b ON a.BillCode = b.BillCode"_s;
        if (!def.headerOnly) {
            g.documents = header;
            g.documentLines = lines;
        }
        g.gridColumns = ColumnsOf(columns);
        d.groupings.push_back(g);
    }
    // The grid starts with the columns of the first grouping, so each list of groupings needs at
    // least one entry and its order matters.
    d.columns = d.groupings.front().gridColumns;
    d.failureLead = Utf8(m->failureLead);
    d.printType = m->print;
    // The layout is saved when the page closes but never applied at open;
    // columns fit their contents after every query.
    d.restoreLayout = TLayoutRestore::Never;
    d.autoColWidth = true;
    // The other stock-in summary shows a "查看" that opens nothing and no
    // refresh button; the others hide "查看".
    const bool stockIn = kind == skStockIn;
    d.showView = stockIn;
    d.showRefresh = !stockIn;
    d.showPrint = false;
    d.refreshCaption = u"    刷新    "_s;
    d.readWhole = true;
    return d;
}

JXC_REGISTER_REPORT(TfrmCKJHCount, [] { return SummaryReport(skPurchase); })
JXC_REGISTER_REPORT(TfrmCKTHCount, [] { return SummaryReport(skPurchaseReturn); })
JXC_REGISTER_REPORT(TfrmSXCHCount, [] { return SummaryReport(skSale); })
JXC_REGISTER_REPORT(TfrmSXTHCount, [] { return SummaryReport(skSalesReturn); })
JXC_REGISTER_REPORT(TfrmSPRKCount, [] { return SummaryReport(skStockIn); })
JXC_REGISTER_REPORT(TfrmSPCKCount, [] { return SummaryReport(skStockOut); })
JXC_REGISTER_REPORT(TfrmSXSKCount, [] { return SummaryReport(skReceipt); })
JXC_REGISTER_REPORT(TfrmJHFKCount, [] { return SummaryReport(skPayment); })
