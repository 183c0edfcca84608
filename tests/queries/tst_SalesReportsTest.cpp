// The sales reports over one fixture on both engines: the daily, monthly
// and yearly sales (returns negated, March of two years apart), the
// customer ranking (a renamed partner in two rows), the profit (net of
// reviewed returns, goods only returned negative, goods gone from ZlSpInfo
// without cost), the period edges, filters and review states; the queries'
// text and binds; the quick ranges; the registered pages.
#include "core/db/TRecordSet.h"
#include "framework/ReportPage.h"
#include "queries/SalesReports.h"
#include "support/Fixtures.h"
#include "support/RecordRows.h"
#include "support/ReportQueryRows.h"
#include "support/TestRegistry.h"
#include "SalesFixture.h"

#include <QTest>

namespace tst_SalesReportsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Turns the short report name of a data row into its definition. Both text() and rows() go through
// it, so the SQL compared and the SQL run come from the same builders. A name not listed gives the
// profit report, as it does in FieldsOf(), and the two must be extended together.
TReportDef DefNamed(const QString& name)
{
    if (name == u"day"_s)
        return SalesByPeriodReport(TSalesPeriod::Day);
    if (name == u"month"_s)
        return SalesByPeriodReport(TSalesPeriod::Month);
    if (name == u"year"_s)
        return SalesByPeriodReport(TSalesPeriod::Year);
    if (name == u"rank"_s)
        return CustomSaleReport();
    return SalesProfitReport();
}

// The columns a row of each report is shown by in the expectations.
QStringList FieldsOf(const QString& name)
{
    if (name == u"day"_s)
        return {u"日期"_s, u"商品编码"_s, u"商品名称"_s, u"总销售数量"_s, u"总销售金额"_s};
    if (name == u"month"_s)
        return {u"月份"_s, u"商品编码"_s, u"商品名称"_s, u"总销售数量"_s, u"总销售金额"_s};
    if (name == u"year"_s)
        return {u"年份"_s, u"商品编码"_s, u"商品名称"_s, u"总销售数量"_s, u"总销售金额"_s};
    if (name == u"rank"_s)
        return {u"客户简码"_s, u"客户名称"_s, u"销售量"_s, u"销售额"_s};
    // The profit report, for the same names that DefNamed() sends there. The order of the fields
    // is the order of the values in the expected rows.
    return {u"商品编码"_s, u"商品名称"_s, u"销售总数量"_s, u"销售总金额"_s, u"平均成本"_s, u"销售总成本"_s, u"商品利润"_s};
}

// ReportChoices() with the kind added. Kind 0 reads the sales (SXCH), kind 1 the returns (SXTH)
// with their sums negated. The profit report is asked for with kind 0 and nets the two itself.
TReportChoices Choices(QDate begin, QDate end, const QMap<QString, QString>& filters = {},
                       TReviewState review = TReviewState::All, int kind = 0)
{
    TReportChoices c = ReportChoices(begin, end, filters, review);
    c.kind = kind;
    return c;
}

// The period is given by its first and last day, but bound as a half-open range: kMarch shows d2
// as midnight of 1 April, so a document written at any hour of 31 March is still in.
const QDate kBegin(2026, 3, 1), kEnd(2026, 3, 31);
const QString kMarch = u"d1=2026-03-01 00:00:00 d2=2026-04-01 00:00:00"_s;

} // namespace

// text() compares statements and binds, rows() runs the reports on stored data, quickRange() and
// registered() check plain values. Of these only rows() uses db_: it opens and fills the set for
// each data row, and cleanup() closes it again.
class SalesReportsTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"salesreports"_s};

private Q_SLOTS:
    // Also runs after the tests that never opened the set, and after each data row, so no row of
    // rows() adds its fixture on top of an earlier one.
    void cleanup() { db_.Close(); }

    void text_data()
    {
        AddReportTextColumns();
        // The goods columns shared by the sales statements. They are selected with the colour
        // before the unit but grouped with the unit before the colour; as the text is compared
        // literally, both orders matter here.
        const QString goods = u"b.SpCode AS \"商品编码\", b.SpName AS \"商品名称\", b.SpKg AS \"规格型号\", "
                              "b.SpColor AS \"颜色\", b.SpDw AS \"单位\", "_s;
        // Half-open, so the last day needs no time of 23:59:59 and the next day's midnight stays
        // out.
        const QString period = u"a.dDate >= :d1 AND a.dDate < :d2"_s;
        // On the server each document's own lines, read by its folded
        // number.
        const auto lines = [](const QString& t) {
            // OFFSET 0 keeps PostgreSQL from merging the subquery into the outer join, so the
            // lines are fetched document by document. Both numbers are folded by the same
            // expression, which has to match that of the index for the index to be used.
            return t + u" a CROSS JOIN LATERAL (SELECT * FROM "_s + t +
                   u"_2 b WHERE (LOWER(CAST(b.BillCode AS TEXT) COLLATE \"default\") COLLATE \"C\") = "
                   "(LOWER(CAST(a.BillCode AS TEXT) COLLATE \"default\") COLLATE \"C\") OFFSET 0) b"_s;
        };
        // Filters in panel order, a blank one left out, the partner code
        // before the first ")", the review state bound.
        QTest::newRow("day sales filters")
            << u"day"_s << TEngine::File
            << Choices(kBegin, kEnd, {{u"cbbSpKg"_s, u" K1 "_s}, {u"cbbMan"_s, u" "_s}, {u"cbbUnit"_s, u"C1)甲)公司"_s}},
                       TReviewState::Reviewed)
            << u"SELECT a.dDate AS \"日期\", "_s + goods +
                   u"SUM(b.SpQty) AS \"总销售数量\", SUM(b.SpMoney) AS \"总销售金额\" FROM SXCH a, SXCH_2 b WHERE "
                   "a.BillCode = b.BillCode AND "_s +
                   period +
                   u" AND a.UnitCode = :f0 AND b.SpKg = :f4 AND a.ISSH = :sh GROUP BY a.dDate, b.SpCode, b.SpName, "
                   "b.SpKg, b.SpDw, b.SpColor"_s
            << kMarch + u" f0=C1 f4=K1 sh=1"_s;
        // The month as "yyyy-MM" on both engines; the returns negated.
        QTest::newRow("pg month returns")
            << u"month"_s << TEngine::Server << Choices(kBegin, kEnd, {}, TReviewState::Unreviewed, 1)
            << u"SELECT to_char(a.dDate, 'YYYY-MM') AS \"月份\", "_s + goods +
                   u"0 - SUM(b.SpQty) AS \"总销售数量\", 0 - SUM(b.SpMoney) AS \"总销售金额\" FROM "_s + lines(u"SXTH"_s) +
                   u" WHERE "_s +
                   period +
                   u" AND a.ISSH = :sh GROUP BY to_char(a.dDate, 'YYYY-MM'), b.SpCode, b.SpName, b.SpKg, b.SpDw, "
                   "b.SpColor"_s
            << kMarch + u" sh=0"_s;
        // Over more than three years the year comes from each document's
        // date; within up to three, SQLite reads each year's lines in their
        // goods' order from the list of the year's documents (its values
        // passed by name, each once), the goods filters beside the list.
        // More calendar years than the page's own statement serves.
        QTest::newRow("sqlite years")
            << u"year"_s << TEngine::File << Choices(QDate(2005, 1, 1), kEnd)
            << u"SELECT CAST(strftime('%Y', a.dDate) AS INTEGER) AS \"年份\", "_s + goods +
                   u"SUM(b.SpQty) AS \"总销售数量\", SUM(b.SpMoney) AS \"总销售金额\" FROM SXCH a, SXCH_2 b WHERE "
                   "a.BillCode = b.BillCode AND "_s +
                   period +
                   u" GROUP BY CAST(strftime('%Y', a.dDate) AS INTEGER), b.SpCode, b.SpName, b.SpKg, b.SpDw, "
                   "b.SpColor"_s
            << u"d1=2005-01-01 00:00:00 d2=2026-04-01 00:00:00"_s;
        // The documents of the period, used again in each subquery below. It holds the conditions
        // on the document, partner and review state; the goods filter belongs to the lines and is
        // added apart.
        const QString documents = u" FROM SXTH a WHERE "_s + period + u" AND a.UnitCode = :f0 AND a.ISSH = :sh"_s;
        // One year's lines of the years their numbers were drawn in: of one
        // such year summed in the goods' order, of several each year's
        // summed so, then merged by goods.
        const QString drawn = u"substr(b.BillCode, 1, 7) COLLATE NOCASE"_s,
                      first = u"(SELECT MIN(substr(a.BillCode, 1, 7) COLLATE NOCASE)"_s + documents + u")"_s,
                      last = u"(SELECT MAX(substr(a.BillCode, 1, 7) COLLATE NOCASE)"_s + documents + u")"_s;
        // The unary plus keeps SQLite from choosing an index for these two bounds, leaving the
        // choice to the condition on the drawn prefix. The query inside IN_RESULT is a string
        // literal, so it cannot see the outer binds: its names become ?1 to ?4, and the values
        // follow in that same order, d1, d2, f0, sh. A change to one order needs the same change
        // to the other.
        const QString ofLines =
            u" AND +b.BillCode >= (SELECT MIN(a.BillCode)"_s + documents + u") AND +b.BillCode <= (SELECT MAX(a.BillCode)"_s +
            documents + u") AND IN_RESULT(b.BillCode, 'SELECT a.BillCode"_s +
            QString(documents).replace(u":d1"_s, u"?1"_s).replace(u":d2"_s, u"?2"_s).replace(u":f0"_s, u"?3"_s)
                .replace(u":sh"_s, u"?4"_s) +
            u"', :d1, :d2, :f0, :sh) AND b.SpCode = :f2"_s;
        // Only one half of the UNION ALL gives rows. If the first and last prefix are equal, the
        // first CASE yields the prefix, while the second has no ELSE and yields NULL, which no
        // comparison meets; if they differ it is the other way round. The period lies within 2026,
        // so the year is written as a constant. The filters are given goods first, yet f0 is bound
        // before f2: the numbers follow the panel.
        QTest::newRow("sqlite one year's returns")
            << u"year"_s << TEngine::File
            << Choices(kBegin, kEnd, {{u"cbbSpCode"_s, u"G1"_s}, {u"cbbUnit"_s, u"C1)甲"_s}}, TReviewState::Reviewed, 1)
            << u"SELECT 2026 AS \"年份\", "_s + goods +
                   u"0 - SUM(b.SpQty) AS \"总销售数量\", 0 - SUM(b.SpMoney) AS \"总销售金额\" FROM SXTH_2 b WHERE "_s + drawn +
                   u" = CASE WHEN "_s + last + u" = "_s + first + u" COLLATE NOCASE THEN "_s + first + u" END"_s + ofLines +
                   u" GROUP BY b.SpCode, b.SpName, b.SpKg, b.SpDw, b.SpColor UNION ALL SELECT 2026 AS "
                   "\"年份\", g.SpCode AS \"商品编码\", g.SpName AS \"商品名称\", g.SpKg AS \"规格型号\", g.SpColor AS "
                   "\"颜色\", g.SpDw AS \"单位\", 0 - SUM(g.q) AS \"总销售数量\", 0 - SUM(g.m) AS \"总销售金额\" FROM (SELECT "
                   "b.SpCode, b.SpName, b.SpKg, b.SpDw, b.SpColor, MIN(b.BillCode) AS f, SUM(b.SpQty) AS q, "
                   "SUM(b.SpMoney) AS m FROM SXTH_2 b WHERE "_s +
                   drawn + u" >= "_s + first + u" AND "_s + drawn + u" <= CASE WHEN "_s + last + u" > "_s + first +
                   u" COLLATE NOCASE THEN "_s + last + u" END"_s + ofLines + u" GROUP BY "_s + drawn +
                   u", b.SpCode, b.SpName, b.SpKg, b.SpDw, b.SpColor) g GROUP BY g.SpCode, g.SpName, g.SpKg, g.SpDw, "
                   "g.SpColor HAVING MIN(g.f COLLATE NOCASE) IS NOT NULL"_s
            << kMarch + u" f0=C1 f2=G1 sh=1"_s;
        // The server's ranking sums each document's lines before grouping
        // the documents by the customer.
        QTest::newRow("ranking partner without )")
            << u"rank"_s << TEngine::Server << Choices(kBegin, kEnd, {{u"cbbUnit"_s, u"C1"_s}})
            << u"SELECT a.UnitCode AS \"客户简码\", a.TheUnit AS \"客户名称\", SUM(s.q) AS \"销售量\", "
               "SUM(s.m) AS \"销售额\" FROM SXCH a CROSS JOIN LATERAL (SELECT COUNT(*) AS n, SUM(b.SpQty) AS q, "
               "SUM(b.SpMoney) AS m FROM SXCH_2 b WHERE (LOWER(CAST(b.BillCode AS TEXT) COLLATE \"default\") COLLATE "
               "\"C\") = (LOWER(CAST(a.BillCode AS TEXT) COLLATE \"default\") COLLATE \"C\")) s WHERE "_s +
                   period + u" AND a.UnitCode = :f0 AND s.n > 0 GROUP BY a.UnitCode, a.TheUnit"_s
            << kMarch + u" f0="_s;
        // Each member carries the period and the review state, whatever the
        // panel's review choice says; the lines are summed per goods before
        // the cost is met, the net quantity reaching MMUL as bigint (a
        // whole one within the range multiplied as it stands).
        const QString cost = u"CASE WHEN t.SpQty % 10000 = 0 AND ABS(CAST(k.SpCosPrice AS DOUBLE PRECISION) * t.SpQty) "
                             "< 9.2e22 THEN (t.SpQty / 10000) * k.SpCosPrice ELSE MMUL(t.SpQty, k.SpCosPrice) END"_s;
        // Asked for unreviewed documents, yet sh is bound as 1. The cost divides the quantity by
        // 10000 because both factors carry four decimals: 130000 at a price of 25000 gives 13 *
        // 25000 = 325000, that is 13 * 2.5 = 32.5. The LEFT JOIN keeps goods that have no ZlSpInfo
        // row, with an empty cost.
        QTest::newRow("profit")
            << u"profit"_s << TEngine::Server << Choices(kBegin, kEnd, {}, TReviewState::Unreviewed)
            << u"SELECT t.SpCode AS \"商品编码\", t.SpName AS \"商品名称\", t.SpKg AS \"规格型号\", t.SpColor AS "
               "\"颜色\", t.SpDw AS \"单位\", t.SpQty AS \"销售总数量\", t.SpMoney AS \"销售总金额\", "
               "k.SpCosPrice AS \"平均成本\", "_s +
                   cost + u" AS \"销售总成本\", t.SpMoney - "_s + cost +
                   u" AS \"商品利润\" FROM (SELECT u.SpCode, u.SpName, u.SpKg, u.SpColor, u.SpDw, "
                   "CAST(SUM(u.SpQty) AS BIGINT) AS SpQty, SUM(u.SpMoney) AS SpMoney FROM (SELECT b.SpCode, "
                   "b.SpName, b.SpKg, b.SpColor, b.SpDw, b.SpQty, b.SpMoney FROM "_s + lines(u"SXCH"_s) + u" WHERE "_s +
                   period +
                   u" AND a.ISSH = :sh UNION ALL SELECT b.SpCode, b.SpName, b.SpKg, b.SpColor, b.SpDw, 0 - b.SpQty "
                   "AS SpQty, 0 - b.SpMoney AS SpMoney FROM "_s + lines(u"SXTH"_s) + u" WHERE "_s +
                   period +
                   u" AND a.ISSH = :sh) u GROUP BY u.SpCode, u.SpName, u.SpKg, u.SpColor, u.SpDw) t LEFT JOIN "
                   "ZlSpInfo k ON (LOWER(CAST(t.SpCode AS TEXT) COLLATE \"default\") COLLATE \"C\") = "
                   "(LOWER(CAST(k.SpCode AS TEXT) COLLATE \"default\") COLLATE \"C\")"_s
            << kMarch + u" sh=1"_s;
    }

    // The function itself is handed over, so that the definition is built from the name in the
    // data row being compared.
    void text() { CompareReportText(DefNamed); }

    // An expected row is the values of FieldsOf() joined by blanks. Many expectations can be
    // checked against each other: the day rows, the ranking and the monthly rows add up the same
    // documents, so a changed fixture usually touches several of them.
    void rows_data()
    {
        AddReportRowsColumns();
        const auto reviewed = TReviewState::Reviewed, drafts = TReviewState::Unreviewed, all = TReviewState::All;
        const QDate twoYears1(2025, 1, 1), twoYears2(2026, 12, 31);
        // One expectation serves both engines, so a difference between their SQL shows as a
        // failing row of one engine.
        for (const QString& en : Engines()) {
            // Sales per day and goods: the first and last day of the period
            // in, the days either side out; the review box unticked takes
            // drafts too.
            EngineRow(en, "day all") << u"day"_s << Choices(kBegin, kEnd)
                << QStringList{u"2026-03-01 G1 可乐 10 50"_s, u"2026-03-01 G2 雪碧'50%_ 3 9"_s,
                               u"2026-03-15 G1 可乐 4 20"_s, u"2026-03-15 G2 雪碧'50xy 1 3"_s,
                               u"2026-03-31 G1 可乐 5 25"_s, u"2026-03-31 G9 旧货 2 8"_s};
            // Together with the drafts below this gives the rows of "day all": four reviewed and
            // the two of 15 March.
            EngineRow(en, "day reviewed") << u"day"_s << Choices(kBegin, kEnd, {}, reviewed)
                << QStringList{u"2026-03-01 G1 可乐 10 50"_s, u"2026-03-01 G2 雪碧'50%_ 3 9"_s,
                               u"2026-03-31 G1 可乐 5 25"_s, u"2026-03-31 G9 旧货 2 8"_s};
            EngineRow(en, "day drafts") << u"day"_s << Choices(kBegin, kEnd, {}, drafts)
                << QStringList{u"2026-03-15 G1 可乐 4 20"_s, u"2026-03-15 G2 雪碧'50xy 1 3"_s};
            // A period of one day: bound from 31 March to before 1 April, it must hold that day's
            // sales and nothing of the next.
            EngineRow(en, "end day") << u"day"_s << Choices(kEnd, kEnd)
                                           << QStringList{u"2026-03-31 G1 可乐 5 25"_s, u"2026-03-31 G9 旧货 2 8"_s};
            // Shows that a sale on 1 April does exist, so its absence from the March rows is the
            // work of the upper bound.
            EngineRow(en, "next day") << u"day"_s << Choices(kEnd.addDays(1), kEnd.addDays(1))
                                            << QStringList{u"2026-04-01 G1 可乐 7 35"_s};
            // Bound as from 31 March to before 2 March, which no date meets: the result is empty
            // and not an error.
            EngineRow(en, "start after end") << u"day"_s << Choices(kEnd, kBegin) << QStringList{};
            // Kind 1 with any review state, so the return of 21 March is here; the reviewed
            // returns by month further down leave it out.
            EngineRow(en, "returns negative") << u"day"_s << Choices(kBegin, kEnd, {}, all, 1)
                << QStringList{u"2026-03-20 G1 可乐 -2 -10"_s, u"2026-03-20 G3 果汁 -1 -4"_s,
                               u"2026-03-21 G1 可乐 -1 -5"_s};
            // Filters: a blank one is ignored; a name holding ', % and _
            // matches only itself; a partner without ")" matches nothing.
            EngineRow(en, "blank filter") << u"day"_s << Choices(kBegin, kEnd, {{u"cbbSpName"_s, u"  "_s}}, drafts)
                << QStringList{u"2026-03-15 G1 可乐 4 20"_s, u"2026-03-15 G2 雪碧'50xy 1 3"_s};
            // The goods G2 are also sold as 雪碧'50xy, which a pattern match would let through,
            // since % and _ stand for any characters there. One row shows that the name is
            // compared as a value.
            EngineRow(en, "quote percent underscore")
                << u"day"_s << Choices(kBegin, kEnd, {{u"cbbSpName"_s, u"雪碧'50%_"_s}})
                << QStringList{u"2026-03-01 G2 雪碧'50%_ 3 9"_s};
            // Both conditions must hold, and the blanks around G1 are cut. The G1 sale of 31 March
            // is missing because of its handler.
            EngineRow(en, "handler and goods")
                << u"day"_s << Choices(kBegin, kEnd, {{u"cbbMan"_s, u"张三"_s}, {u"cbbSpCode"_s, u" G1 "_s}})
                << QStringList{u"2026-03-01 G1 可乐 10 50"_s, u"2026-03-15 G1 可乐 4 20"_s};
            EngineRow(en, "partner without )")
                << u"day"_s << Choices(kBegin, kEnd, {{u"cbbUnit"_s, u"C1"_s}}) << QStringList{};
            // Months: March of two years in two rows; the year page by year.
            EngineRow(en, "by month") << u"month"_s << Choices(twoYears1, twoYears2, {}, reviewed)
                << QStringList{u"2025-03 G1 可乐 6 30"_s, u"2026-02 G2 雪碧 1 3"_s, u"2026-03 G1 可乐 15 75"_s,
                               u"2026-03 G2 雪碧'50%_ 3 9"_s, u"2026-03 G9 旧货 2 8"_s, u"2026-04 G1 可乐 7 35"_s};
            // March 2026 shows 2 returned and not 3: the one of 21 March is not reviewed.
            EngineRow(en, "returns by month")
                << u"month"_s << Choices(twoYears1, twoYears2, {{u"cbbSpCode"_s, u"G1"_s}}, reviewed, 1)
                << QStringList{u"2025-03 G1 可乐 -1 -5"_s, u"2026-03 G1 可乐 -2 -10"_s};
            // For G1 the year 2026 adds the months above, 15 + 7 = 22 and 75 + 35 = 110. G2 keeps
            // two rows, because the name of the goods is part of the grouping.
            EngineRow(en, "by year") << u"year"_s << Choices(twoYears1, twoYears2, {}, reviewed)
                << QStringList{u"2025 G1 可乐 6 30"_s, u"2026 G1 可乐 22 110"_s, u"2026 G2 雪碧 1 3"_s,
                               u"2026 G2 雪碧'50%_ 3 9"_s, u"2026 G9 旧货 2 8"_s};
            // The ranking: one row per stored partner name.
            EngineRow(en, "ranking") << u"rank"_s << Choices(kBegin, kEnd)
                << QStringList{u"C1 甲公司 13 59"_s, u"C1 甲商贸 7 33"_s, u"C2 乙公司 5 23"_s};
            // The filter names 甲商贸, but only the code before the ")" is compared, so the rows
            // under both names of C1 come back.
            EngineRow(en, "ranking reviewed partner")
                << u"rank"_s << Choices(kBegin, kEnd, {{u"cbbUnit"_s, u"C1)甲商贸"_s}}, reviewed)
                << QStringList{u"C1 甲公司 13 59"_s, u"C1 甲商贸 7 33"_s};
            // The two drafts of 15 March, 4 + 1 and 20 + 3, belong to C2, which is why this
            // partner is missing from the reviewed sales.
            EngineRow(en, "ranking drafts") << u"rank"_s << Choices(kBegin, kEnd, {}, drafts)
                                                  << QStringList{u"C2 乙公司 5 23"_s};
            // The sums of the three return rows by day, split by partner: -2 and -1 on 20 March
            // for C1, -1 on 21 March for C2.
            EngineRow(en, "ranking returns") << u"rank"_s << Choices(kBegin, kEnd, {}, all, 1)
                                                   << QStringList{u"C1 甲商贸 -3 -14"_s, u"C2 乙公司 -1 -5"_s};
            EngineRow(en, "ranking partner without )")
                << u"rank"_s << Choices(kBegin, kEnd, {{u"cbbUnit"_s, u"C1"_s}}) << QStringList{};
            // Profit: reviewed sales less reviewed returns at today's cost,
            // whatever the review choice says; G3 only returned, G9 without
            // cost.
            const QStringList march{u"G1 可乐 13 65 2.5 32.5 32.5"_s, u"G2 雪碧'50%_ 3 9 1.2345 3.7035 5.2965"_s,
                                    u"G3 果汁 -1 -4 3 -3 -1"_s, u"G9 旧货 2 8 ∅ ∅ ∅"_s};
            // G1 sells 10 + 5 reviewed and has 2 reviewed returns, so 13, for 75 - 10 = 65. At a
            // cost of 2.5 that is 32.5, leaving 32.5 profit. The draft sale of 4 and the draft
            // return of 1 do not count.
            EngineRow(en, "profit") << u"profit"_s << Choices(kBegin, kEnd) << march;
            // Compared with the very same list as the row above, so the two cannot drift apart.
            EngineRow(en, "profit choice ignored") << u"profit"_s << Choices(kBegin, kEnd, {}, drafts)
                                                         << march;
            // On 31 March there are no returns to take off: 5 at 2.5 cost 12.5 of the 25 sold.
            EngineRow(en, "profit end day") << u"profit"_s << Choices(kEnd, kEnd)
                                                  << QStringList{u"G1 可乐 5 25 2.5 12.5 12.5"_s,
                                                                 u"G9 旧货 2 8 ∅ ∅ ∅"_s};
            EngineRow(en, "profit start after end") << u"profit"_s << Choices(kEnd, kBegin)
                                                          << QStringList{};
            // G1 has 6 + 22 sold less 1 + 2 returned, so 25. The two names of G2 stay apart, but
            // both take the cost of 1.2345, as ZlSpInfo is joined by the code alone.
            EngineRow(en, "profit two years") << u"profit"_s << Choices(twoYears1, twoYears2)
                << QStringList{u"G1 可乐 25 125 2.5 62.5 62.5"_s, u"G2 雪碧 1 3 1.2345 1.2345 1.7655"_s,
                               u"G2 雪碧'50%_ 3 9 1.2345 3.7035 5.2965"_s, u"G3 果汁 -1 -4 3 -3 -1"_s,
                               u"G9 旧货 2 8 ∅ ∅ ∅"_s};
        }
    }

    // The order is fixed: open the set, add the fixture, open the report, then read its rows. The
    // variable engine is declared by the macro on the next line.
    void rows()
    {
        JXC_FETCH_ENGINE();
        QFETCH(QString, def);
        QFETCH(TReportChoices, choices);
        // The set was closed after the previous row, so the tables are opened anew before the
        // fixture goes in.
        TAdoConnection& con = db_.Open(engine, sales_fixture::Tables());
        sales_fixture::Add(con);
        TRecordSet rs;
        OpenReport(con, rs, DefNamed(def), choices);
        // QTEST fetches the column "expected" itself. The sign ∅ marks a value that is missing,
        // such as the cost of G9, and tells it from a cost of 0.
        QTEST(Rows(rs, FieldsOf(def), u"∅"_s), "expected");
    }

    // Today and the end date now on the page are given as data, so the results do not depend on
    // the day the test is run.
    void quickRange_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("item");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("currentEnd");
        QTest::addColumn<QDate>("begin");  // invalid: the item changes nothing
        QTest::addColumn<QDate>("end");
        // The enums travel as int, a type Qt Test can store in a column without further
        // registration, and are cast back in quickRange().
        const int month = int(TQuickRanges::Month), year = int(TQuickRanges::Year), profit = int(TQuickRanges::Profit);
        const QDate today(2026, 8, 14);
        // Follows today and ignores the end date on the page, which stands in January 2025.
        QTest::newRow("本月") << month << u"本月"_s << today << QDate(2025, 1, 31) << QDate(2026, 8, 1)
                            << QDate(2026, 8, 31);
        // From the month of the end date, not of today, across the years.
        QTest::newRow("上月 from end") << month << u"上月"_s << today << QDate(2025, 5, 31) << QDate(2025, 4, 1)
                                     << QDate(2025, 4, 30);
        // Going back from January also takes the year back, to December 2025.
        QTest::newRow("上月 january") << month << u"上月"_s << today << QDate(2026, 1, 31) << QDate(2025, 12, 1)
                                    << QDate(2025, 12, 31);
        // The month ends on its own last day: the 31 of March is not carried over, and 2024 has a
        // 29 February.
        QTest::newRow("上月 into leap february")
            << month << u"上月"_s << today << QDate(2024, 3, 31) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("下月 december") << month << u"下月"_s << today << QDate(2025, 12, 31) << QDate(2026, 1, 1)
                                     << QDate(2026, 1, 31);
        // The next month is counted from the end date as well, January here, although today is in
        // August; it need not be a month's last day.
        QTest::newRow("下月 into common february")
            << month << u"下月"_s << today << QDate(2026, 1, 15) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        // The current month counts as one of the two, so from January only December is added,
        // across the turn of the year.
        QTest::newRow("近2月 january") << month << u"近2月"_s << QDate(2026, 1, 10) << QDate(2026, 1, 31)
                                     << QDate(2025, 12, 1) << QDate(2026, 1, 31);
        // Six months with March as the last: five back is October of the year before.
        QTest::newRow("近6月 march") << month << u"近6月"_s << QDate(2026, 3, 5) << QDate(2026, 3, 31)
                                   << QDate(2025, 10, 1) << QDate(2026, 3, 31);
        QTest::newRow("近6月 august") << month << u"近6月"_s << today << QDate(2026, 8, 31) << QDate(2026, 3, 1)
                                    << QDate(2026, 8, 31);
        // Taken from today's year, not from the 2025 of the end date.
        QTest::newRow("今年") << month << u"今年"_s << today << QDate(2025, 1, 31) << QDate(2026, 1, 1)
                            << QDate(2026, 12, 31);
        // The half years come from today's year alone, so an invalid end date does not matter.
        QTest::newRow("上半年") << month << u"上半年"_s << today << QDate() << QDate(2026, 1, 1) << QDate(2026, 6, 30);
        QTest::newRow("下半年") << month << u"下半年"_s << today << QDate() << QDate(2026, 7, 1) << QDate(2026, 12, 31);
        // Only some counts of months are offered; an unknown one gives no period and leaves the
        // page's dates alone.
        QTest::newRow("month no item") << month << u"近3月"_s << today << QDate() << QDate() << QDate();
        // An item is looked up within its own box: 去年 sets a period on the year box but not here.
        QTest::newRow("year item on month box") << month << u"去年"_s << today << QDate() << QDate() << QDate();
        QTest::newRow("year 今年") << year << u"今年"_s << QDate(2017, 2, 1) << QDate() << QDate(2017, 1, 1)
                                 << QDate(2017, 12, 31);
        QTest::newRow("year 去年") << year << u"去年"_s << QDate(2017, 2, 1) << QDate() << QDate(2016, 1, 1)
                                 << QDate(2016, 12, 31);
        QTest::newRow("近2年") << year << u"近2年"_s << QDate(2017, 2, 1) << QDate() << QDate(2016, 1, 1)
                             << QDate(2017, 12, 31);
        // The current year is one of the six, so the first is 2017 - 5 = 2012.
        QTest::newRow("近6年 2017") << year << u"近6年"_s << QDate(2017, 6, 30) << QDate() << QDate(2012, 1, 1)
                                  << QDate(2017, 12, 31);
        // By the same count the first of ten years is 2017 - 9 = 2008.
        QTest::newRow("近10年") << year << u"近10年"_s << QDate(2017, 6, 30) << QDate() << QDate(2008, 1, 1)
                              << QDate(2017, 12, 31);
        QTest::newRow("year no item") << year << u"近11年"_s << QDate(2017, 6, 30) << QDate() << QDate() << QDate();
        // One day is both begin and end, here a leap day.
        QTest::newRow("今日利润") << profit << u"统计今日利润"_s << QDate(2024, 2, 29) << QDate() << QDate(2024, 2, 29)
                              << QDate(2024, 2, 29);
        QTest::newRow("本月利润") << profit << u"统计本月利润"_s << QDate(2024, 2, 10) << QDate() << QDate(2024, 2, 1)
                              << QDate(2024, 2, 29);
        QTest::newRow("今年利润") << profit << u"统计今年利润"_s << QDate(2024, 2, 10) << QDate() << QDate(2024, 1, 1)
                              << QDate(2024, 12, 31);
        // The profit box words its items differently, so the plain 本月 of the month box is unknown
        // to it.
        QTest::newRow("profit no item") << profit << u"本月"_s << today << QDate() << QDate() << QDate();
    }

    void quickRange()
    {
        QFETCH(int, kind);
        QFETCH(QString, item);
        QFETCH(QDate, today);
        QFETCH(QDate, currentEnd);
        QFETCH(QDate, begin);
        const std::optional<TReportPeriod> p = QuickRange(TQuickRanges(kind), item, today, currentEnd);
        // An invalid begin in the data stands for "no period expected", so this line checks both
        // directions before p is used.
        QCOMPARE(p.has_value(), begin.isValid());
        if (!p)
            return;
        // Reached only with a period present. The end is compared by QTEST straight from its
        // column, which is why it is not fetched above.
        QCOMPARE(p->begin, begin);
        QTEST(p->end, "end");
        // Every item the box offers is one that sets a period.
        QVERIFY(QuickRangeItems(TQuickRanges(kind)).contains(item));
    }

    // The pages the menu opens: class, form name, caption, record set,
    // printout, the kinds, quick ranges and the period it opens with.
    void registered_data()
    {
        QTest::addColumn<QString>("pageClass");
        QTest::addColumn<QString>("formName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("recordSet");
        QTest::addColumn<int>("print");
        QTest::addColumn<QStringList>("kinds");
        QTest::addColumn<int>("period");  // the period the page opens with
        // The yearly page is the one expected to open with the whole year; the others open with
        // the current month.
        const int month = int(TDefaultPeriod::CurrentMonth), year = int(TDefaultPeriod::CurrentYear);
        // A kind is written as its button's object name, a blank and its caption. The sales come
        // first and the returns second, matching kinds 0 and 1.
        QTest::newRow("day") << u"TfrmDaySale"_s << u"frmDaySale"_s << u"日销售报表"_s << u"dsQryDaySale"_s
                             << int(btDayReport) << QStringList{u"btnSXCH 销售出货日报表"_s, u"btnSXTH 销售退货日报表"_s} << month;
        QTest::newRow("month") << u"TfrmMonthSale"_s << u"frmMonthSale"_s << u"月度销售报表"_s << u"dsQryMonthSale"_s
                               << int(btMonthReport)
                               << QStringList{u"btnSXCH 销售出货月报表"_s, u"btnSXTH 销售退货月报表"_s} << month;
        QTest::newRow("year") << u"TfrmYearSale"_s << u"frmYearSale"_s << u"年终销售报表"_s << u"dsQryYearSale"_s
                              << int(btYearReport)
                              << QStringList{u"btnSXCH 销售出货年终报表"_s, u"btnSXTH 销售退货年终报表"_s} << year;
        QTest::newRow("ranking") << u"TfrmCustomSale"_s << u"frmCustomSale"_s << u"客户销售排行榜"_s
                                 << u"dsQryCustomSale"_s << int(btCustomReport)
                                 << QStringList{u"btnSXCH 客户销售出货排行榜"_s, u"btnSXTH 客户销售退货排行榜"_s} << month;
        // No kinds are expected, as the profit already nets the returns against the sales.
        QTest::newRow("profit") << u"TfrmCountSpCos"_s << u"frmCountSpCos"_s << u"商品利润统计报表"_s
                                << u"dsQryCountSpCos"_s << int(btSpCos) << QStringList{} << month;
    }

    void registered()
    {
        QFETCH(QString, pageClass);
        // Has to come before the next line: value() of a missing key gives a default entry, which
        // holds no function to call.
        QVERIFY(RegisteredReports().contains(pageClass));
        const TReportDef d = RegisteredReports().value(pageClass)();
        QTEST(d.formName, "formName");
        QTEST(d.caption, "caption");
        QTEST(d.recordSet, "recordSet");
        // Checked before the dereference below, which needs a value to be present.
        QVERIFY(d.printType.has_value());
        QTEST(int(*d.printType), "print");
        // Flattened to texts, so one comparison covers the names, the captions, their number and
        // their order.
        QStringList kinds;
        for (const TReportKind& k : d.kinds)
            kinds << k.objectName + u' ' + k.caption;
        QTEST(kinds, "kinds");
        QTEST(int(d.period), "period");
    }
};

JXC_TEST(SalesReportsTest)

} // namespace tst_SalesReportsTest
#include "tst_SalesReportsTest.moc"
