#include "queries/SalesReports.h"

#include "core/db/AccountSetUpgrade.h"
#include "core/db/Schema.h"
#include "core/db/SqlDialect.h"
#include "framework/ReportPage.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace {

TReportKind Kind(const QString& objectName, const QString& caption, TReportSource source)
{
    return TReportKind{objectName, caption, {std::move(source)}};
}

// `expr` summed, negated for the returns.
QString Sum(const QString& expr, bool negated)
{
    return (negated ? u"0 - SUM("_s : u"SUM("_s) + expr + u')';
}

// The goods as stored on the lines, the grouping of the period pages.
const QString kGoodsGroup = u"b.SpCode, b.SpName, b.SpKg, b.SpDw, b.SpColor"_s;

// The period page's columns for the sales (SXCH) or the returns (SXTH).
TReportSource PeriodSource(const QString& table, bool negated, const QString& periodColumns,
                           const QString& groupBy)
{
    TReportSource source = DocumentLines(table, table + u"_2"_s, ReportSource(periodColumns +
                            u"b.SpCode AS \"商品编码\", b.SpName AS \"商品名称\", b.SpKg AS \"规格型号\", "
                            "b.SpColor AS \"颜色\", b.SpDw AS \"单位\", "_s +
                            Sum(u"b.SpQty"_s, negated) + u" AS \"总销售数量\", "_s + Sum(u"b.SpMoney"_s, negated) +
                            u" AS \"总销售金额\""_s,
                        table + u" a, "_s + table + u"_2 b"_s, u"a.BillCode = b.BillCode"_s, groupBy));
    // The footer: the period's lines summed at once.
    source.footerSelect = u"CAST("_s + Sum(u"b.SpQty"_s, negated) + u" AS BIGINT) AS \"总销售数量\", CAST("_s +
                          Sum(u"b.SpMoney"_s, negated) + u" AS BIGINT) AS \"总销售金额\""_s;
    return source;
}

// The year page's own statement: on SQLite for a period over up to
// kMostFileYearsApart calendar years, on the server up to kMostYearsApart,
// each year's rows in turn; none for other periods.
//
// On SQLite the lines are read in the order of their goods index (SpCode,
// SpName, SpKg, SpDw, SpColor, then the number and the two sums), or of
// the index that leads with the year their number was drawn in and then
// has the same columns (FileYearRowsByNumberYear), so each goods' rows
// arrive together and are summed as they come, where grouping the period's
// lines by way of their documents would sort them all first.
// The period's documents are asked once, as the list of their numbers, and
// the "+" keeps the number's own index from being taken for that list. A
// document number is unique, so a line names one document at most and the
// list keeps exactly the lines of the join; the texts compare as the stored
// columns do, without regard to letter case.
//
// On the server the texts are citext, and every compare or hash of one
// lower-cases it: joining the lines to their documents through the number
// would lower-case the number of every line stored, and grouping the
// year's lines the five goods texts of each. So the period's documents
// give the list of their numbers folded once as citext folds them, and the
// lines are read through the index of their folded numbers
// (ServerFolded): folded texts are equal exactly when citext holds them
// equal, so the lines are those of the join, whatever letter case a line
// spells its number in. The list keeps the plan on that index whatever the
// server's cost settings. The lines are grouped by the exact texts first,
// and those few groups then by the folded texts: the sums are integers, so
// they come out as when grouped at once; a row shows the least of its
// group's spellings, byte by byte. A set that its upgrade could not bring
// to the version with that index (opened by operators' own logins only)
// keeps the general statement: the list would be searched for every line
// stored.

// The server's statement of one calendar year's rows (of the kind's
// `table`): `documentsOf` is the FROM and WHERE of the year's documents,
// `ofLines` the lines' own conditions.
QString ServerYearRows(const QString& table, bool returns, int year, const QString& documentsOf,
                       const QStringList& ofLines)
{
    const auto exact = SqlDialect::ServerExact;
    QString where = SqlDialect::ServerFolded(u"b.BillCode"_s) + u" = ANY (ARRAY(SELECT "_s +
                    SqlDialect::ServerFolded(u"a.BillCode"_s) + documentsOf + u"))"_s;
    for (const QString& c : ofLines)
        where += u" AND "_s + c;
    // The exact groups are sorted by their folded texts, each folded once,
    // and summed as they come in that order, which is the rows' order too:
    // a hash table of the folded groups (12 MB for 10,000 goods, met anew by
    // every statement) took twice the time.
    static const QStringList texts{u"c"_s, u"n"_s, u"k"_s, u"dw"_s, u"co"_s};
    QStringList foldedAs, sorted, folded;
    for (const QString& t : texts) {
        foldedAs << SqlDialect::ServerFolded(u"g."_s + t) + u" AS f"_s + t;
        sorted << u"f"_s + t;
        folded << u"t.f"_s + t;
    }
    return u"SELECT "_s + QString::number(year) + u" AS \"年份\", CAST(MIN(t.c) AS CITEXT) AS \"商品编码\", "
           "CAST(MIN(t.n) AS CITEXT) AS \"商品名称\", CAST(MIN(t.k) AS CITEXT) AS \"规格型号\", "
           "CAST(MIN(t.co) AS CITEXT) AS \"颜色\", CAST(MIN(t.dw) AS CITEXT) AS \"单位\", "_s +
           Sum(u"t.q"_s, returns) + u" AS \"总销售数量\", "_s + Sum(u"t.m"_s, returns) +
           u" AS \"总销售金额\" FROM (SELECT g.*, "_s + foldedAs.join(u", "_s) + u" FROM (SELECT "_s +
           exact(u"b.SpCode"_s) + u" AS c, "_s + exact(u"b.SpName"_s) + u" AS n, "_s + exact(u"b.SpKg"_s) + u" AS k, "_s +
           exact(u"b.SpColor"_s) + u" AS co, "_s + exact(u"b.SpDw"_s) +
           u" AS dw, SUM(b.SpQty) AS q, SUM(b.SpMoney) AS m FROM "_s + table + u"_2 b WHERE "_s + where +
           u" GROUP BY 1, 2, 3, 4, 5) g ORDER BY "_s + sorted.join(u", "_s) + u") t GROUP BY "_s + folded.join(u", "_s) +
           u" ORDER BY "_s + folded.join(u", "_s);
}

// `x IN (select)` on SQLite through IN_RESULT: the named values of
// `select` (those of `params`) become its ?1, ?2 ... in the order they first
// appear, each passed by its name in the call.
QString SqliteInResult(const QString& x, const QString& select, const TParams& params)
{
    static const QRegularExpression named(u":([A-Za-z_][A-Za-z0-9_]*)"_s);
    QString inner;
    QStringList names;
    qsizetype at = 0;
    for (QRegularExpressionMatchIterator it = named.globalMatch(select); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        const QString name = m.captured(1);
        if (!params.contains(name) && !params.contains(u':' + name))
            continue;
        if (!names.contains(name))
            names << name;
        inner += QStringView(select).mid(at, m.capturedStart() - at);
        inner += u'?' + QString::number(names.indexOf(name) + 1);
        at = m.capturedEnd();
    }
    inner += QStringView(select).mid(at);
    QString call = u"IN_RESULT("_s + x + u", '"_s + QString(inner).replace(u'\'', u"''"_s) + u'\'';
    for (const QString& name : names)
        call += u", :"_s + name;
    return call + u')';
}

// A period over more calendar years than this keeps the general statement.
// On SQLite a set without the index by the numbers' year reads every line's
// index entry for each year, so there the page's own statement serves up to
// kMostFileYearsApart years; with the index each year reads its own lines,
// and the own statement serves as many years as on the server: a period of
// many years then reads each year's parts in turn, its rows in the years'
// order, and each group shows the spelling of its year's first line along
// the index, as a shorter period does.
constexpr int kMostYearsApart = 20;
constexpr int kMostFileYearsApart = 3;

// SQLite's statement of one calendar year's rows, as the server's above.
//
// The least and the greatest of the numbers first: a line outside them
// names none of the period's documents, and as a number is drawn with the
// day's date, most lines of the other years stop at that compare, before
// looking in the list, which is kept as a hash set (IN_RESULT: the engine's
// own list compares each line's number letter by letter down a tree, half
// of the statement's time).
QString FileYearRows(const QString& table, bool returns, int year, const QString& ofYear, const QStringList& ofLines,
                     const TParams& params)
{
    QString where = u"+b.BillCode >= (SELECT MIN(a.BillCode)"_s + ofYear +
                    u") AND +b.BillCode <= (SELECT MAX(a.BillCode)"_s + ofYear + u") AND "_s +
                    SqliteInResult(u"b.BillCode"_s, u"SELECT a.BillCode"_s + ofYear, params);
    for (const QString& c : ofLines)
        where += u" AND "_s + c;
    return u"SELECT "_s + QString::number(year) + u" AS \"年份\", "
           "b.SpCode AS \"商品编码\", b.SpName AS \"商品名称\", b.SpKg AS \"规格型号\", "
           "b.SpColor AS \"颜色\", b.SpDw AS \"单位\", "_s +
           Sum(u"b.SpQty"_s, returns) + u" AS \"总销售数量\", "_s + Sum(u"b.SpMoney"_s, returns) +
           u" AS \"总销售金额\" FROM "_s + table + u"_2 b WHERE "_s + where + u" GROUP BY "_s + kGoodsGroup;
}

// SQLite's statement of one calendar year's rows through the lines' index
// led by the year their number was drawn in (Schema::NumberYear), so that
// only the lines of the years the period's documents were numbered in are
// read, each such year's in the goods' order, and summed as they come: as
// many lines read whatever the years the set holds, and none sorted. A
// number is drawn with the day's date, so a year's documents were mostly
// numbered in it: then the rows are those of FileYearRows, read from that
// number-year alone. Now and then some were numbered in the year before or
// after (a document dated back or ahead): then each number-year's groups
// are merged by goods, which sorts their few thousand rows, a merged group
// showing the texts of its least number's group (HAVING MIN; the sort
// promises no order among equal groups), whose texts are those of its
// first line in the goods index's order, as FileYearRows shows them. Only
// the member for the case at hand reads anything: the other's range of the
// index is empty (a bound NULL; a condition of the number-years beside the
// range would be asked at every line). The numbers' range and the
// list of the period's documents keep exactly the lines of the join, as
// there.
QString FileYearRowsByNumberYear(const QString& table, bool returns, int year, const QString& ofYear,
                                 const QStringList& ofLines, const TParams& params)
{
    const QString drawn = Schema::NumberYear(u"b.BillCode"_s), drawnOfYear = Schema::NumberYear(u"a.BillCode"_s);
    const QString first = u"(SELECT MIN("_s + drawnOfYear + u')' + ofYear + u')',
                  last = u"(SELECT MAX("_s + drawnOfYear + u')' + ofYear + u')';
    QString lines = u" AND +b.BillCode >= (SELECT MIN(a.BillCode)"_s + ofYear +
                    u") AND +b.BillCode <= (SELECT MAX(a.BillCode)"_s + ofYear + u") AND "_s +
                    SqliteInResult(u"b.BillCode"_s, u"SELECT a.BillCode"_s + ofYear, params);
    for (const QString& c : ofLines)
        lines += u" AND "_s + c;
    const QString yearColumn = u"SELECT "_s + QString::number(year) + u" AS \"年份\", "_s;
    const auto goods = [](const QString& alias) {
        return alias + u".SpCode AS \"商品编码\", "_s + alias + u".SpName AS \"商品名称\", "_s + alias +
               u".SpKg AS \"规格型号\", "_s + alias + u".SpColor AS \"颜色\", "_s + alias + u".SpDw AS \"单位\", "_s;
    };
    const QString one = yearColumn + goods(u"b"_s) + Sum(u"b.SpQty"_s, returns) + u" AS \"总销售数量\", "_s +
                        Sum(u"b.SpMoney"_s, returns) + u" AS \"总销售金额\" FROM "_s + table + u"_2 b WHERE "_s + drawn +
                        u" = CASE WHEN "_s + last + u" = "_s + first + u" COLLATE NOCASE THEN "_s + first + u" END"_s +
                        lines + u" GROUP BY "_s + kGoodsGroup;
    const QString several = yearColumn + goods(u"g"_s) + Sum(u"g.q"_s, returns) + u" AS \"总销售数量\", "_s +
                            Sum(u"g.m"_s, returns) + u" AS \"总销售金额\" FROM (SELECT "_s + kGoodsGroup +
                            u", MIN(b.BillCode) AS f, SUM(b.SpQty) AS q, SUM(b.SpMoney) AS m FROM "_s + table +
                            u"_2 b WHERE "_s + drawn + u" >= "_s + first + u" AND "_s + drawn + u" <= CASE WHEN "_s + last +
                            u" > "_s + first + u" COLLATE NOCASE THEN "_s + last + u" END"_s + lines + u" GROUP BY "_s +
                            drawn + u", "_s +
                            kGoodsGroup +
                            u") g GROUP BY g.SpCode, g.SpName, g.SpKg, g.SpDw, g.SpColor HAVING MIN(g.f COLLATE NOCASE) IS "
                            "NOT NULL"_s;
    return one + u" UNION ALL "_s + several;
}

// What the year page's own statement is on an engine.
struct TYearSaleOn {
    // True when it serves a period over `years` calendar years of `table`.
    bool (*serves)(int years, const QString& table);
    // One calendar year's rows (`params` those bound so far); `firstGoods`
    // when the lines' conditions keep the first goods by code alone (the
    // first part of a read in two, or the lines without a code).
    QString (*yearRows)(const QString& table, bool returns, int year, const QString& ofYear,
                        const QStringList& ofLines, const TParams& params, bool firstGoods);
    // A year's rows as a member of the UNION of several years: SQLite takes
    // no parenthesised member of a UNION, so there each is a subquery's rows.
    QString (*member)(const QString& rows);
};

const TYearSaleOn kFileYearSale{
    [](int years, const QString& table) {
        return years <= kMostFileYearsApart ||
               (years <= kMostYearsApart && OpenAccountSetHasNumberYearIndex(table + u"_2"_s));
    },
    [](const QString& table, bool returns, int year, const QString& ofYear, const QStringList& ofLines,
       const TParams& params, bool firstGoods) {
        // The first goods' lines of every year are few, and come in the
        // goods index's order from its first entries: read along it, as
        // a set does that its upgrade could not bring to the version with
        // the index by the numbers' year (a file that cannot be written).
        return OpenAccountSetHasNumberYearIndex(table + u"_2"_s) && !firstGoods
                   ? FileYearRowsByNumberYear(table, returns, year, ofYear, ofLines, params)
                   : FileYearRows(table, returns, year, ofYear, ofLines, params);
    },
    [](const QString& rows) { return u"SELECT * FROM ("_s + rows + u')'; },
};

const TYearSaleOn kServerYearSale{
    [](int years, const QString& table) {
        return years <= kMostYearsApart && OpenAccountSetHasFoldedIndex(table + u"_2"_s, u"BillCode"_s);
    },
    [](const QString& table, bool returns, int year, const QString& ofYear, const QStringList& ofLines,
       const TParams&, bool) { return ServerYearRows(table, returns, year, ofYear, ofLines); },
    [](const QString& rows) { return u"("_s + rows + u')'; },
};

std::optional<TReportSql> YearSaleQuery(const TReportDef& def, const TReportChoices& choices,
                                        const SqlDialect& dialect, const TYearSaleOn& on)
{
    const TReportPeriod& p = choices.period;
    if (!p.begin.isValid() || !p.end.isValid() || p.begin > p.end || choices.kind < 0 ||
        size_t(choices.kind) >= def.kinds.size())
        return std::nullopt;
    const int years = p.end.year() - p.begin.year() + 1;
    const bool returns = choices.kind == 1;
    const QString table = returns ? u"SXTH"_s : u"SXCH"_s;
    if (!on.serves(years, table))
        return std::nullopt;
    TReportSql q;
    // No joining condition: the documents' own conditions go into the list,
    // those of the lines (the goods filters) beside it.
    TReportSource documents;
    QStringList ofDocuments, ofLines;
    for (const QString& c : ReportConditions(def, documents, choices, dialect, q.params))
        (c.startsWith(u"b."_s) || c.startsWith(u"+b."_s) ? ofLines : ofDocuments) << c;
    const auto documentsOf = [&](const QStringList& more) {
        const QStringList all = ofDocuments + more;
        return u" FROM "_s + table + u" a"_s + (all.isEmpty() ? QString() : u" WHERE "_s + all.join(u" AND "_s));
    };
    // One calendar year's rows, of its documents `ofYear` (FROM and WHERE).
    // The lines without a goods code are the goods index's very first.
    const bool firstGoods = (choices.part == 1 || choices.part == 3) && !choices.partBefore.isEmpty();
    const auto yearRows = [&](int y, const QString& ofYear) {
        return on.yearRows(table, returns, y, ofYear, ofLines, q.params, firstGoods);
    };
    if (years == 1) {
        q.sql = yearRows(p.begin.year(), documentsOf({}));
        return q;
    }
    // A period over several calendar years: each year's rows in turn, of
    // the period's documents of that year (the general statement sorted the
    // period's lines: 0.6 s for twelve months on a busy shop's set).
    QStringList members;
    for (int y = p.begin.year(); y <= p.end.year(); ++y) {
        const QString rows = yearRows(y, documentsOf({dialect.Year(u"a.dDate"_s) + u" = "_s + QString::number(y)}));
        members << on.member(rows);
    }
    q.sql = members.join(u" UNION ALL "_s);
    return q;
}

} // namespace

TReportDef SalesByPeriodReport(TSalesPeriod period)
{
    struct Member {
        const char16_t *form, *caption, *recordSet, *kindsCaption, *sales, *returns, *periodTitle, *lead;
        TBillType print;
    };
    static const Member members[] = {
        {u"frmDaySale", u"日销售报表", u"dsQryDaySale", u"日报表类型", u"销售出货日报表", u"销售退货日报表", u"日期",
         u"生成日销售报表错误：", btDayReport},
        {u"frmMonthSale", u"月度销售报表", u"dsQryMonthSale", u"月度报表类型", u"销售出货月报表", u"销售退货月报表",
         u"月份", u"生成月销售报表错误,请重试：", btMonthReport},
        {u"frmYearSale", u"年终销售报表", u"dsQryYearSale", u"年终报表类型", u"销售出货年终报表", u"销售退货年终报表",
         u"年份", u"生成年终销售报表错误：", btYearReport},
    };
    const Member& m = members[int(period)];
    const QString periodTitle = QString::fromUtf16(m.periodTitle);

    TReportDef d;
    d.formName = QString::fromUtf16(m.form);
    d.caption = QString::fromUtf16(m.caption);
    d.recordSet = QString::fromUtf16(m.recordSet);

    // The daily page groups by the document date itself; the others by the
    // date's "yyyy-MM" text or its year, through the grouping's date part,
    // so March of two years stays apart on both engines.
    QString periodColumns, groupBy;
    if (period == TSalesPeriod::Day) {
        periodColumns = u"a.dDate AS \""_s + periodTitle + u"\", "_s;
        groupBy = u"a.dDate, "_s + kGoodsGroup;
    } else {
        TReportGrouping g;
        g.datePart = period == TSalesPeriod::Month ? TDatePart::YearMonth : TDatePart::Year;
        g.columns = kGoodsGroup.split(u", "_s);
        d.groupings = {g};
        d.periodAlias = u'"' + periodTitle + u'"';
    }
    d.kindsCaption = QString::fromUtf16(m.kindsCaption);
    d.kinds = {Kind(u"btnSXCH"_s, QString::fromUtf16(m.sales), PeriodSource(u"SXCH"_s, false, periodColumns, groupBy)),
               Kind(u"btnSXTH"_s, QString::fromUtf16(m.returns), PeriodSource(u"SXTH"_s, true, periodColumns, groupBy))};
    // The year's rows are read whole, and their footer summed from them.
    if (period == TSalesPeriod::Year)
        for (TReportKind& k : d.kinds)
            k.sources.front().footerSelect.clear();

    const TFieldKind periodKind = period == TSalesPeriod::Day    ? TFieldKind::Date
                                  : period == TSalesPeriod::Year ? TFieldKind::Integer
                                                                 : TFieldKind::Text;
    d.columns = {TitledColumn(periodTitle, periodKind), CountSumColumn(u"总销售数量"_s),
                 MoneySumColumn(u"总销售金额"_s),      TitledColumn(u"商品编码"_s),
                 TitledColumn(u"商品名称"_s),          TitledColumn(u"规格型号"_s),
                 TitledColumn(u"单位"_s),              TitledColumn(u"颜色"_s)};

    // Only the daily page takes typed partners, handlers, names and
    // models (规格型号); the goods code is typed on all three.
    const bool typing = period == TSalesPeriod::Day;
    d.filters = {ReportFilter(u"a.UnitCode"_s, u"btnUnit"_s, u"cbbUnit"_s, u"往来单位"_s, TPickerKind::Partner, typing),
                 ReportFilter(u"a.SXMan"_s, u"btnMan"_s, u"cbbMan"_s, u"经手人"_s, TPickerKind::Handler, typing),
                 ReportFilter(u"b.SpCode"_s, u"btnSpCode"_s, u"cbbSpCode"_s, u"商品编码"_s, TPickerKind::GoodsCode, true),
                 ReportFilter(u"b.SpName"_s, u"btnSpName"_s, u"cbbSpName"_s, u"商品名称"_s, TPickerKind::GoodsName, typing),
                 ReportFilter(u"b.SpKg"_s, u"btnSpKg"_s, u"cbbSpKg"_s, u"规格型号"_s, TPickerKind::GoodsKg, typing)};
    d.review = TReviewChoice::Combo;

    d.period = period == TSalesPeriod::Year ? TDefaultPeriod::CurrentYear : TDefaultPeriod::CurrentMonth;
    d.quickRanges = period == TSalesPeriod::Day     ? TQuickRanges::None
                    : period == TSalesPeriod::Month ? TQuickRanges::Month
                                                    : TQuickRanges::Year;
    d.failureLead = QString::fromUtf16(m.lead);
    d.failureAsError = true;
    d.printType = m.print;
    // The amounts per period: the sales and the (negated) returns as their
    // own bars, the net as a line.
    d.chart.category = periodTitle;
    d.chart.categoryTitle = periodTitle;
    d.chart.valueTitle = u"金额"_s;
    d.chart.series = {ChartBars(u"销售金额"_s, u"总销售金额"_s, TChartSign::Positive),
                      ChartBars(u"退货金额"_s, u"总销售金额"_s, TChartSign::Negative),
                      ChartLine(u"净额"_s, u"总销售金额"_s)};
    d.restoreLayout = TLayoutRestore::AtOpen;
    // A year's rows are one per goods and year, few beside the year's lines
    // they group; the days and months of a long period are many, each
    // cheap to group, and keep being read as the grid scrolls.
    d.readWhole = period == TSalesPeriod::Year;
    if (period == TSalesPeriod::Year) {
        d.query
            .On(TEngine::File, [](const TReportDef& def, const TReportChoices& choices, const SqlDialect& dialect) {
                return YearSaleQuery(def, choices, dialect, kFileYearSale);
            })
            .On(TEngine::Server, [](const TReportDef& def, const TReportChoices& choices, const SqlDialect& dialect) {
                return YearSaleQuery(def, choices, dialect, kServerYearSale);
            });
        d.partColumn = u"b.SpCode"_s;
        d.partKeys = kGoodsPartKeys;
    } else
        d.monthByMonth = true;
    return d;
}

TReportDef CustomSaleReport()
{
    TReportDef d;
    d.formName = u"frmCustomSale"_s;
    d.caption = u"客户销售排行榜"_s;
    d.recordSet = u"dsQryCustomSale"_s;
    d.columns = {TitledColumn(u"客户简码"_s), TitledColumn(u"客户名称"_s), CountSumColumn(u"销售量"_s),
                 MoneySumColumn(u"销售额"_s)};
    const auto source = [](const QString& table, bool negated) {
        return DocumentLines(table, table + u"_2"_s, ReportSource(u"a.UnitCode AS \"客户简码\", a.TheUnit AS \"客户名称\", "_s +
                                                     Sum(u"b.SpQty"_s, negated) + u" AS \"销售量\", "_s +
                                                     Sum(u"b.SpMoney"_s, negated) + u" AS \"销售额\""_s,
                                                 table + u" a, "_s + table + u"_2 b"_s, u"a.BillCode = b.BillCode"_s,
                                                 u"a.UnitCode, a.TheUnit"_s));
    };
    d.kindsCaption = u"客户销售排行榜类型"_s;
    d.kinds = {Kind(u"btnSXCH"_s, u"客户销售出货排行榜"_s, source(u"SXCH"_s, false)),
               Kind(u"btnSXTH"_s, u"客户销售退货排行榜"_s, source(u"SXTH"_s, true))};
    // On the server each document's lines are summed first, read through
    // the index of their folded numbers, and the documents' sums grouped
    // by the customer after: grouping every line by the customer's two
    // citext texts lower-cased both at each line, most of a month's
    // statement (20 → 6.5 ms; twelve months 238 → 106). A document without
    // lines is no row of the join, so it is left out here too; the sums of
    // integers are the same summed in two steps.
    d.query.On(TEngine::Server, [](const TReportDef& def, const TReportChoices& choices,
                                   const SqlDialect& dialect) -> std::optional<TReportSql> {
        if (choices.kind < 0 || size_t(choices.kind) >= def.kinds.size())
            return std::nullopt;
        const bool returns = choices.kind == 1;
        const QString table = returns ? u"SXTH"_s : u"SXCH"_s;
        if (!OpenAccountSetHasFoldedIndex(table + u"_2"_s, u"BillCode"_s))
            return std::nullopt;
        TReportSql q;
        QStringList where = ReportConditions(def, TReportSource(), choices, dialect, q.params);
        where << u"s.n > 0"_s;
        q.sql = u"SELECT a.UnitCode AS \"客户简码\", a.TheUnit AS \"客户名称\", "_s + Sum(u"s.q"_s, returns) +
                u" AS \"销售量\", "_s + Sum(u"s.m"_s, returns) + u" AS \"销售额\" FROM "_s + table +
                u" a CROSS JOIN LATERAL (SELECT COUNT(*) AS n, SUM(b.SpQty) AS q, SUM(b.SpMoney) AS m FROM "_s + table +
                u"_2 b WHERE "_s + SqlDialect::ServerFolded(u"b.BillCode"_s) + u" = "_s +
                SqlDialect::ServerFolded(u"a.BillCode"_s) + u") s WHERE "_s + where.join(u" AND "_s) +
                u" GROUP BY a.UnitCode, a.TheUnit"_s;
        return q;
    });
    // On SQLite the first customers' rows are read as the period selects
    // them, from the date index, which holds the customer and its name
    // beside the number: through the customers' index each document's row
    // was read for the name, pages spread over the whole file. The "+"
    // keeps the customers' index from being taken (the compare stays the
    // column's, without regard to letter case).
    d.query.On(TEngine::File, [](const TReportDef& def, const TReportChoices& choices,
                                 const SqlDialect& dialect) -> std::optional<TReportSql> {
        if (choices.part != 1 || choices.partBefore.isEmpty() || def.partColumn.isEmpty())
            return std::nullopt;
        TReportDef whole = def;
        whole.query = TReportQueries();
        whole.partColumn.clear();
        TReportChoices period = choices;
        period.part = 0;
        period.partBefore.clear();
        TReportSql q = ReportQuery(whole, period, dialect);
        const qsizetype group = q.sql.lastIndexOf(u" GROUP BY "_s);
        if (group < 0 || q.sql.contains(u":gs"_s))
            return std::nullopt;
        q.sql.insert(group, u" AND "_s + dialect->NoIndex(def.partColumn) + u" < :gs"_s);
        q.params.insert(u"gs"_s, choices.partBefore);
        return q;
    });
    d.filters = {ReportFilter(u"a.UnitCode"_s, u"btnUnit"_s, u"cbbUnit"_s, u"往来单位"_s, TPickerKind::Partner, true)};
    d.review = TReviewChoice::Combo;
    d.failureLead = u"生成客户销售排行榜错误："_s;
    d.failureAsError = true;
    d.printType = btCustomReport;
    d.showView = false;
    d.chart.category = u"客户名称"_s;
    d.chart.key = u"客户简码"_s;
    d.chart.categoryTitle = u"客户"_s;
    d.chart.valueTitle = u"销售额"_s;
    d.chart.series = {ChartBars(u"销售额"_s, u"销售额"_s)};
    d.chart.horizontal = true;
    d.chart.top = 20;
    d.refreshCaption = u"    刷新    "_s;
    d.readWhole = true;
    // A screen of customers first (a row each, in their codes' order).
    d.partColumn = u"a.UnitCode"_s;
    d.partKeys = kPartnerPartKeys;
    d.partFirstKeys = 40;
    return d;
}

TReportDef SalesProfitReport()
{
    TReportDef d;
    d.formName = u"frmCountSpCos"_s;
    d.caption = u"商品利润统计报表"_s;
    d.recordSet = u"dsQryCountSpCos"_s;
    d.columns = {TitledColumn(u"商品编码"_s),      TitledColumn(u"商品名称"_s),     TitledColumn(u"规格型号"_s),
                 TitledColumn(u"颜色"_s),          TitledColumn(u"单位"_s),         CountSumColumn(u"销售总数量"_s),
                 MoneySumColumn(u"销售总金额"_s), MoneySumColumn(u"平均成本"_s), MoneySumColumn(u"销售总成本"_s),
                 MoneySumColumn(u"商品利润"_s)};
    // Each member takes the period and the review state on its own header;
    // the returns are negated, so the sums are the net figures.
    const QString lines = u"b.SpCode, b.SpName, b.SpKg, b.SpColor, b.SpDw, "_s;
    d.sources = {DocumentLines(u"SXCH"_s, u"SXCH_2"_s, ReportSource(lines + u"b.SpQty, b.SpMoney"_s, u"SXCH a, SXCH_2 b"_s,
                                                       u"a.BillCode = b.BillCode"_s)),
                 DocumentLines(u"SXTH"_s, u"SXTH_2"_s, ReportSource(lines + u"0 - b.SpQty AS SpQty, 0 - b.SpMoney AS SpMoney"_s,
                                                       u"SXTH a, SXTH_2 b"_s, u"a.BillCode = b.BillCode"_s))};
    // The lines are summed per goods as stored on them first, and each
    // goods' cost is met once after (ZlSpInfo.SpCode is unique, so the
    // figures are those of joining every line). The net quantity is summed
    // as bigint for MMUL (PostgreSQL's SUM of bigint is numeric); a goods
    // missing from ZlSpInfo has no cost, so its cost and profit stay NULL.
    // A whole quantity times the cost is exact without rounding and is
    // multiplied as it stands; MMUL, on the server a function call that
    // costs more than the rest of the page, is asked only for part
    // quantities and for products beyond the range (where it raises).
    const QString cost = u"CASE WHEN t.SpQty % 10000 = 0 AND ABS(CAST(k.SpCosPrice AS DOUBLE PRECISION) * t.SpQty) "
                         "< 9.2e22 THEN (t.SpQty / 10000) * k.SpCosPrice ELSE MMUL(t.SpQty, k.SpCosPrice) END"_s;
    const QString ofGoods = u"SELECT t.SpCode AS \"商品编码\", t.SpName AS \"商品名称\", t.SpKg AS \"规格型号\", "
                    "t.SpColor AS \"颜色\", t.SpDw AS \"单位\", t.SpQty AS \"销售总数量\", "
                    "t.SpMoney AS \"销售总金额\", k.SpCosPrice AS \"平均成本\", "_s +
                    cost + u" AS \"销售总成本\", t.SpMoney - "_s + cost +
                    u" AS \"商品利润\" FROM (SELECT u.SpCode, u.SpName, u.SpKg, u.SpColor, u.SpDw, "
                    "CAST(SUM(u.SpQty) AS BIGINT) AS SpQty, SUM(u.SpMoney) AS SpMoney FROM (%1) u "
                    "GROUP BY u.SpCode, u.SpName, u.SpKg, u.SpColor, u.SpDw) t LEFT JOIN ZlSpInfo k ON "_s;
    d.unionSelect = ofGoods + u"t.SpCode = k.SpCode"_s;
    // On the server the goods are met by their folded codes (the same
    // goods: codes are unique without regard to case), compared byte by
    // byte: matching them as citext sorted both sides lower-casing both
    // texts at every compare, a quarter of the page's statement.
    d.query.On(TEngine::Server, [ofGoods](const TReportDef& def, const TReportChoices& choices,
                                          const SqlDialect& dialect) -> std::optional<TReportSql> {
        TReportDef own = def;
        own.query = nullptr;
        own.unionSelect =
            ofGoods + SqlDialect::ServerFolded(u"t.SpCode"_s) + u" = "_s + SqlDialect::ServerFolded(u"k.SpCode"_s);
        return ReportQuery(own, choices, dialect);
    });
    d.review = TReviewChoice::Fixed;
    d.fixedReview = TReviewState::Reviewed;
    d.quickRanges = TQuickRanges::Profit;
    d.failureLead = u"生成商品利润报表错误："_s;
    d.failureAsError = true;
    d.printType = btSpCos;
    d.showView = false;
    d.chart.category = u"商品名称"_s;
    d.chart.key = u"商品编码"_s;
    d.chart.categoryTitle = u"商品"_s;
    d.chart.valueTitle = u"商品利润"_s;
    d.chart.series = {ChartBars(u"商品利润"_s, u"商品利润"_s), ChartLine(u"利润率"_s, u"商品利润"_s, u"销售总金额"_s)};
    d.chart.top = 20;
    d.refreshCaption = u"    刷新    "_s;
    d.readWhole = true;
    d.partColumn = u"b.SpCode"_s;
    d.partKeys = kGoodsPartKeys;
    d.restReaders = 4;
    return d;
}

JXC_REGISTER_REPORT(TfrmDaySale, [] { return SalesByPeriodReport(TSalesPeriod::Day); })
JXC_REGISTER_REPORT(TfrmMonthSale, [] { return SalesByPeriodReport(TSalesPeriod::Month); })
JXC_REGISTER_REPORT(TfrmYearSale, [] { return SalesByPeriodReport(TSalesPeriod::Year); })
JXC_REGISTER_REPORT(TfrmCustomSale, CustomSaleReport)
JXC_REGISTER_REPORT(TfrmCountSpCos, SalesProfitReport)
