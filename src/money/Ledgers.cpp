/*
 * Builds and opens the SQL behind the partner ledger and the document statement. Both join three
 * sources with UNION ALL: the side's documents, its returns and the opening balances in
 * ZlInitMoney. Return amounts are negated so that they reduce the sums, which is why the settled
 * filters test returns with the comparison turned round. SourcesOf supplies what differs between
 * the sides; the Query functions compose text and parameters, and the Open functions declare the
 * field kinds and run the result. Field lists, titles and selected values are matched by position,
 * so their order is part of the contract.
 */
#include "money/Ledgers.h"

#include "core/Common.h"
#include "core/db/TRecordSet.h"
#include "money/OpenDocumentQuery.h"

using namespace Qt::StringLiterals;

namespace {

// Filled by position in SourcesOf. Nearly all members are strings, so two swapped values would
// still compile and read the wrong table or column.
struct TSideSources {
    QString sale, ret;         // document tables
    QString saleMan, retMan;   // handler columns
    QString saleNote, retNote; // note columns
    QString saleText, retText, openingText;
    int openingType;
    // Both the caption and the SQL alias of the statement's due column; the settled filter refers
    // to it by this text.
    QString dueTitle;
};

// The two sets are built once and live until the program ends, so callers may keep the reference.
const TSideSources& SourcesOf(TLedgerSide side)
{
    static const TSideSources receivable{u"SXCH"_s,       u"SXTH"_s,       u"SXMan"_s,    u"SXMan"_s,
                                         u"SxNote"_s,     u"SxNote"_s,     u"销售出货单"_s, u"销售退货单"_s,
                                         u"期初应收"_s,   1,               u"本单应收"_s};
    static const TSideSources payable{u"CKJH"_s,       u"CKTH"_s,       u"JhMan"_s,    u"ThMan"_s,
                                      u"JhNote"_s,     u"ThNote"_s,     u"采购入库单"_s, u"采购退货单"_s,
                                      u"期初应付"_s,   2,               u"本单应付"_s};
    return side == TLedgerSide::Receivable ? receivable : payable;
}


// The brackets matter when v is itself a difference: for 100 - 10 the result is 0 - (100 - 10) =
// -90, while without them it would be -110.
QString Negated(const QString& v) { return u"0 - ("_s + v + u')'; }

} // namespace

// ------------------------------------------------------------------ ledger

QStringList LedgerFields()
{
    // The order is shared with LedgerTitles, and code that sets up the sums starts at index 2. Two
    // names are easily confused: NoGetMoney is the balance still open, NotGetMoney the discount.
    return {u"UnitCode"_s, u"TheUnit"_s, u"BillMoney"_s, u"GetedMoney"_s, u"NoGetMoney"_s, u"NotGetMoney"_s,
            u"GetPay"_s};
}

QStringList LedgerTitles(TLedgerSide side)
{
    if (side == TLedgerSide::Receivable)
        return {u"往来单位编码"_s, u"往来单位名称"_s, u"单据总金额"_s, u"已收款总金额"_s,
                u"本期应收余额"_s, u"优惠总金额"_s,   u"应收款总金额"_s};
    return {u"往来单位编码"_s, u"往来单位名称"_s, u"单据总金额"_s, u"已付款总金额"_s,
            u"本期应付余额"_s, u"优惠总金额"_s,   u"应付款总金额"_s};
}

// The captions must be spelled as in LedgerTitles, though their order here is another one.
QString LedgerFooterCaptions(TLedgerSide side)
{
    return side == TLedgerSide::Receivable ? u"单据总金额,优惠总金额,应收款总金额,已收款总金额,本期应收余额"_s
                                           : u"单据总金额,优惠总金额,应付款总金额,已付款总金额,本期应付余额"_s;
}

TChartDef LedgerChart(TLedgerSide side)
{
    // Index 4 is the title of NoGetMoney, the field the bars show; reordering the fields would put
    // a wrong title on the chart.
    const QString open = LedgerTitles(side).at(4);
    TChartDef c;
    c.category = u"TheUnit"_s;
    c.key = u"UnitCode"_s;
    c.categoryTitle = u"往来单位"_s;
    c.valueTitle = open;
    c.series = {ChartBars(open, u"NoGetMoney"_s)};
    c.horizontal = true;
    c.top = 20;
    return c;
}

// The inner selects give one row per source and partner, the settled filter drops some of these,
// and the outer select adds up the rest. Settlement is therefore judged on a source's sum and not
// per document: sales of 100, paid, and 50, unpaid, give a due of 150 against 100 settled, and the
// whole 150 counts as unsettled.
TReportQuery LedgerQuery(TLedgerSide side, const TReportPeriod& period, TSettledFilter settled)
{
    const TSideSources& s = SourcesOf(side);
    TReportQuery q;
    // Called once, so the parameters enter q.params once, while the clause text is used in all
    // three selects.
    const QString dates = period.Clause(u"dDate"_s, q.params);
    // One source's row per partner: its kind (Src: D document, R return, O
    // opening), the five sums, negated for returns.
    const auto documents = [&](const QString& table, bool isReturn) {
        const auto sum = [&](const QString& v) {
            const QString total = u"SUM("_s + v + u')';
            return isReturn ? Negated(total) : total;
        };
        return u"SELECT '%1' AS Src, UnitCode, TheUnit, %2 AS BillMoney, %3 AS NotGetMoney, %4 AS GetPay, "
               "%5 AS GetedMoney, %6 AS NoGetMoney FROM %7 WHERE IsSH = 1 AND %8 GROUP BY UnitCode, TheUnit"_s
            .arg(isReturn ? u"R"_s : u"D"_s, sum(DocAmount::Bill), sum(DocAmount::Discount), sum(DocAmount::Bill + u" - "_s + DocAmount::Discount),
                 sum(DocAmount::Settled), sum(DocAmount::Bill + u" - "_s + DocAmount::Discount + u" - "_s + DocAmount::Settled), table, dates);
    };
    // Opening balances know no discount, so the due sum GetPay equals BillMoney. The first arg
    // call replaces %1 and %2 together, which leaves %3 for the type and %4 for the dates.
    const QString opening =
        u"SELECT 'O' AS Src, UnitCode, TheUnit, SUM(%1) AS BillMoney, 0 AS NotGetMoney, SUM(%1) AS GetPay, "
        "SUM(%2) AS GetedMoney, SUM(%1 - %2) AS NoGetMoney FROM ZlInitMoney WHERE BillType = %3 AND IsSH = 1 AND "
        "%4 GROUP BY UnitCode, TheUnit"_s.arg(DocAmount::Bill, DocAmount::Settled)
            .arg(s.openingType)
            .arg(dates);
    // Without a filter this stays empty and all source rows are added up. A return with 80 due and
    // 30 settled stands as -80 and -30; -30 > -80 makes it unsettled.
    QString filter;
    // The return rows hold negated sums: settled there reads G <= due.
    if (settled == TSettledFilter::Settled)
        filter = u" WHERE ((Src = 'R' AND GetedMoney <= GetPay) OR (Src <> 'R' AND GetedMoney >= GetPay))"_s;
    else if (settled == TSettledFilter::Unsettled)
        filter = u" WHERE ((Src = 'R' AND GetedMoney > GetPay) OR (Src <> 'R' AND GetedMoney < GetPay))"_s;
    // Sales of 500 and returns of 80 give the partner a BillMoney of 420. A partner with no source
    // row left after the filter does not appear.
    q.sql = u"SELECT UnitCode, TheUnit, SUM(BillMoney) AS BillMoney, SUM(GetedMoney) AS GetedMoney, "
            "SUM(NoGetMoney) AS NoGetMoney, SUM(NotGetMoney) AS NotGetMoney, SUM(GetPay) AS GetPay FROM ("_s +
            documents(s.sale, false) + u" UNION ALL "_s + documents(s.ret, true) + u" UNION ALL "_s + opening +
            u") MyTable"_s + filter + u" GROUP BY UnitCode, TheUnit"_s;
    return q;
}

// The record set is closed before its field kinds and captions are set, and these are in place
// before the new rows are read.
void OpenLedger(TAdoConnection& con, TRecordSet& rs, TLedgerSide side, const TReportPeriod& period,
                TSettledFilter settled)
{
    rs.Close();
    const QStringList fields = LedgerFields();
    const QStringList titles = LedgerTitles(side);
    for (qsizetype i = 0; i < fields.size(); ++i) {
        if (i >= 2)
            rs.SetFieldKind(fields.at(i), TFieldKind::Money);
        rs.SetFieldCaption(fields.at(i), titles.at(i));
    }
    const TReportQuery q = LedgerQuery(side, period, settled);
    rs.Open(con, q.sql, q.params);
}

// --------------------------------------------------------------- statement

QStringList StatementFields(TLedgerSide side)
{
    // These names become the SQL aliases, so the grid, the money formats and the filters all find
    // the columns by them. A change of order must be made in both value lists of StatementQuery as
    // well.
    return {u"单据编号"_s,   u"业务日期"_s, u"经手人"_s,   u"单据类型"_s,   u"往来单位简码"_s, u"往来单位"_s,
            u"订单号"_s,     u"发票号码"_s, u"单据金额"_s, u"优惠金额"_s,   SourcesOf(side).dueTitle,
            u"已结算金额"_s, u"未结算金额"_s, u"结算状态"_s, u"操作员"_s,   u"审核人"_s,       u"摘要说明"_s};
}

QStringList StatementMoneyFields(TLedgerSide side)
{
    return {u"单据金额"_s, u"优惠金额"_s, SourcesOf(side).dueTitle, u"已结算金额"_s, u"未结算金额"_s};
}

// Each source is selected under the same captions, then wrapped in an outer select so that the
// period and the filters can be written once, against those captions.
TReportQuery StatementQuery(TLedgerSide side, const TReportPeriod& period, const std::optional<QString>& partner,
                            const std::optional<QString>& handler, TSettledFilter settled)
{
    const TSideSources& s = SourcesOf(side);
    const QStringList names = StatementFields(side);
    // Pairs values with names by index. A value left out would shift all later ones under the
    // wrong caption, and the selects of the union would no longer have equal column counts.
    const auto select = [&](const QStringList& values) {
        QStringList columns;
        for (qsizetype i = 0; i < values.size(); ++i)
            columns << values.at(i) + u" AS \""_s + names.at(i) + u'"';
        return u"SELECT "_s + columns.join(u", "_s);
    };
    const QString due = DocAmount::Bill + u" - "_s + DocAmount::Discount;
    const QString open = due + u" - "_s + DocAmount::Settled;
    // Takes the due amount as stored, also for returns: the settled amount it is compared with is
    // not negated either, so both sides keep the same sign.
    const auto state = [](const QString& dueValue) {
        return u"CASE WHEN "_s + dueValue + u" = "_s + DocAmount::Settled + u" THEN '已结算' ELSE '未结算' END"_s;
    };
    const auto document = [&](const QString& table, const QString& man, const QString& note, const QString& text,
                              bool isReturn) {
        const auto shown = [&](const QString& v) { return isReturn ? Negated(v) : v; };
        return select({u"BillCode"_s, u"dDate"_s, man, u'\'' + text + u'\'', u"UnitCode"_s, u"TheUnit"_s,
                       u"DBillCode"_s, u"FpCode"_s, shown(DocAmount::Bill), shown(DocAmount::Discount), shown(due), shown(DocAmount::Settled),
                       shown(open), state(due), u"OperMan"_s, u"SHMan"_s, note}) +
               u" FROM "_s + table + u" WHERE IsSH = 1"_s;
    };
    // Opening balances have no order number, invoice or discount; two empty texts and a 0 hold
    // those places so that the columns line up with the document selects.
    const QString opening = select({u"BillCode"_s, u"dDate"_s, u"InMan"_s, u'\'' + s.openingText + u'\'',
                                    u"UnitCode"_s, u"TheUnit"_s, u"''"_s, u"''"_s, DocAmount::Bill, u"0"_s, DocAmount::Bill, DocAmount::Settled,
                                    DocAmount::Bill + u" - "_s + DocAmount::Settled, state(DocAmount::Bill), u"OperMan"_s, u"SHMan"_s,
                                    u"InNote"_s}) +
                            u" FROM ZlInitMoney WHERE BillType = %1"_s.arg(s.openingType);
    TReportQuery q;
    q.sql = u"SELECT * FROM ("_s + document(s.sale, s.saleMan, s.saleNote, s.saleText, false) + u" UNION ALL "_s +
            document(s.ret, s.retMan, s.retNote, s.retText, true) + u" UNION ALL "_s + opening + u") SXTable"_s +
            u" WHERE "_s + period.Clause(u"\"业务日期\""_s, q.params);
    // Only the part before the bracket is compared, as the column holds the partner's code:
    // "K01)Name" searches for K01. Typed filter values travel as parameters and never become part
    // of the SQL text.
    if (partner && !partner->trimmed().isEmpty()) {
        q.sql += u" AND \"往来单位简码\" = :sUnit"_s;
        q.params.insert(u"sUnit"_s, StrBefore(*partner, u")"_s));
    }
    if (handler && !handler->trimmed().isEmpty()) {
        q.sql += u" AND \"经手人\" = :sMan"_s;
        q.params.insert(u"sMan"_s, handler->trimmed());
    }
    // The settled test on each document's stored amounts: on a return's
    // negated columns it reads the other way round.
    const QString settledCol = u"\"已结算金额\""_s;
    const QString dueCol = u'"' + s.dueTitle + u'"';
    // Returns are recognised by the type text that the document select writes into each row, so
    // both must come from the same retText.
    const QString isReturn = u"\"单据类型\" = '"_s + s.retText + u'\'';
    // A sale with 100 due and 100 settled passes as 100 >= 100. A return with 80 due and 30
    // settled shows -80 and -30, and -30 <= -80 fails, so it is left out.
    if (settled == TSettledFilter::Settled)
        q.sql += u" AND ((%1 AND %2 <= %3) OR (NOT %1 AND %2 >= %3))"_s.arg(isReturn, settledCol, dueCol);
    else if (settled == TSettledFilter::Unsettled)
        q.sql += u" AND ((%1 AND %2 > %3) OR (NOT %1 AND %2 < %3))"_s.arg(isReturn, settledCol, dueCol);
    return q;
}

void OpenStatement(TAdoConnection& con, TRecordSet& rs, TLedgerSide side, const TReportPeriod& period,
                   const std::optional<QString>& partner, const std::optional<QString>& handler,
                   TSettledFilter settled)
{
    rs.Close();
    for (const QString& f : StatementMoneyFields(side))
        rs.SetFieldKind(f, TFieldKind::Money);
    // The date column has to be named here because StatementMoneyFields covers the amounts only.
    rs.SetFieldKind(u"业务日期"_s, TFieldKind::Date);
    const TReportQuery q = StatementQuery(side, period, partner, handler, settled);
    rs.Open(con, q.sql, q.params);
}

// The prefix counts only on its own side: SX opens from the receivable statement but gives None on
// the payable one. A blank number gives None too. TfrmStatement::ViewRecord relies on Trading
// meaning one of the side's two document prefixes.
TStatementView StatementViewOf(TLedgerSide side, const QString& billCode)
{
    const QString prefix = billCode.trimmed().left(2).toUpper();
    const bool receivable = side == TLedgerSide::Receivable;
    if (prefix == (receivable ? u"SX"_s : u"JH"_s) || prefix == (receivable ? u"ST"_s : u"TH"_s))
        return TStatementView::Trading;
    if (prefix == (receivable ? u"YS"_s : u"YF"_s))
        return TStatementView::Opening;
    return TStatementView::None;
}
