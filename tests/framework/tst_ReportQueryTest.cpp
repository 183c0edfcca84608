// The report query builder: the text and binds built from a descriptor and
// the panel's choices, and the same queries run on both engines over one
// fixture (period edges at any time of the last day, filters, review
// states, month and year groupings across two years, UNION ALL members
// each carrying their own conditions).
#include "core/db/Money.h"
#include "core/db/TRecordSet.h"
#include "framework/ReportDef.h"
#include "support/Fixtures.h"
#include "support/RecordRows.h"
#include "support/ReportQueryRows.h"
#include "support/TestRegistry.h"

#include <QTest>

namespace tst_ReportQueryTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// Feeds the "detail" rows. One source reads documents with their lines, and the join to ZlSpInfo
// takes two shapes. With cbbClass chosen, the table is listed, joined on SpCode and its SpClass
// selected; without it, SpClass comes out as NULL and an EXISTS keeps just the lines whose goods
// are known. Both shapes return the same columns, so a reader of the result need not know which
// one ran.
TReportDef SaleDetail()
{
    TReportDef d;
    d.formName = u"frmSXCHDetail"_s;
    d.caption = u"销售出库明细报表"_s;
    // The lines of the documents, the goods joined for the class filter only.
    d.sources = {DocumentLines(u"SXCH"_s, u"SXCH_2"_s,
                               ReportSource(u"a.BillCode, b.SpCode, b.SpQty, b.SpMoney"_s, u"SXCH a, SXCH_2 b"_s,
                                            u"a.BillCode = b.BillCode"_s))};
    d.sources[0].filterJoin = TReportSource::TFilterJoin{
        u"ZlSpInfo c"_s, u"b.SpCode = c.SpCode"_s, u"c.SpClass"_s, u"NULL AS SpClass"_s,
        u"EXISTS (SELECT 1 FROM ZlSpInfo c WHERE c.SpCode = b.SpCode)"_s, {u"cbbClass"_s}};
    // The position in this list numbers the bind: cbbUnit is f0, cbbMan f1, cbbSpName f2 and
    // cbbClass f3. A filter left blank keeps its number unused, so reordering or inserting an
    // entry changes the expected texts and binds below.
    d.filters = {ReportFilter(u"a.UnitCode"_s, u"btnUnit"_s, u"cbbUnit"_s, u"客户名称"_s, TPickerKind::Partner),
                 ReportFilter(u"a.SXMan"_s, u"btnMan"_s, u"cbbMan"_s, u"经  手  人"_s, TPickerKind::Handler),
                 ReportFilter(u"b.SpName"_s, u"btnSpName"_s, u"cbbSpName"_s, u"商品名称"_s, TPickerKind::GoodsName),
                 ReportFilter(u"c.SpClass"_s, u"btnClass"_s, u"cbbClass"_s, u"所属类别"_s, TPickerKind::GoodsClass)};
    return d;
}

// Sales quantities by month or by year, always over reviewed documents.
TReportDef SalesByPeriod()
{
    // The source has an empty select list because the chosen grouping supplies it: the period
    // expression as sPeriod, followed by the grouping's own select.
    TReportDef d;
    d.sources = {ReportSource(QString(), u"SXCH a, SXCH_2 b"_s, u"a.BillCode = b.BillCode"_s)};
    // Fixed makes the review condition independent of the panel's choice. The "by year" row asks
    // for all states and still gets no draft.
    d.review = TReviewChoice::Fixed;
    d.columns = {ReportColumn(u"sPeriod"_s, u"期间"_s, TFieldKind::Text),
                 ReportColumn(u"Qty"_s, u"销售数量"_s, TFieldKind::Count, TReportFormat::Count)};
    // The grouping number in the choices is an index into this list, 0 for months and 1 for years.
    // Both share one sum and differ just in the date part, which the builder turns into the
    // engine's own expression for SELECT and GROUP BY.
    d.groupings.resize(2);
    d.groupings[0].select = d.groupings[1].select = u"SUM(b.SpQty) AS Qty"_s;
    d.groupings[0].datePart = TDatePart::YearMonth;
    d.groupings[1].datePart = TDatePart::Year;
    return d;
}

// Net quantity per goods: sales less returns; the partner filter limits
// the sales only.
TReportDef NetByGoods()
{
    // Returns enter the union as negative quantities, so one outer SUM gives the net. The members
    // must yield the same columns in the same order, since UNION ALL matches them by position.
    TReportDef d;
    d.sources = {ReportSource(u"b.SpCode, b.SpQty AS Qty"_s, u"SXCH a, SXCH_2 b"_s, u"a.BillCode = b.BillCode"_s),
                 ReportSource(u"b.SpCode, 0 - b.SpQty AS Qty"_s, u"SXTH a, SXTH_2 b"_s, u"a.BillCode = b.BillCode"_s)};
    d.columns = {ReportColumn(u"SpCode"_s, u"商品编码"_s, TFieldKind::Text),
                 ReportColumn(u"Qty"_s, u"数量"_s, TFieldKind::Count, TReportFormat::Count)};
    // The joined members take the place of %1. The sum has to be outside them: summed inside, a
    // product would give one row for sales and another for returns.
    d.unionSelect = u"SELECT SpCode, SUM(Qty) AS Qty FROM (%1) u GROUP BY SpCode"_s;
    d.filters = {ReportFilter(u"b.SpCode"_s, u"btnSpCode"_s, u"cbbSpCode"_s, u"商品编码"_s, TPickerKind::GoodsCode),
                 ReportFilter(u"a.UnitCode"_s, u"btnUnit"_s, u"cbbUnit"_s, u"客户名称"_s, TPickerKind::Partner)};
    // A member that does not know a filter leaves it out.
    d.sources[1].without = QStringList{u"cbbUnit"_s};
    return d;
}

// Turns the name held in a data row into its descriptor, so the rows carry a plain string. Any
// name other than "detail" and "period" gives NetByGoods, which the rows call "net".
TReportDef DefNamed(const QString& name)
{
    if (name == u"detail"_s)
        return SaleDetail();
    if (name == u"period"_s)
        return SalesByPeriod();
    return NetByGoods();
}

// Adds the grouping index to what ReportChoices builds. The defaults are reviewed documents and
// grouping 0, so a row that names neither expects the :sh condition with 1 and, for the period
// report, months.
TReportChoices Choices(QDate begin, QDate end, const QMap<QString, QString>& filters = {},
                       TReviewState review = TReviewState::Reviewed, int grouping = 0)
{
    TReportChoices c = ReportChoices(begin, end, filters, review);
    c.grouping = grouping;
    return c;
}

// Writes one document with a single line: the head into the named table and the line into the same
// name with _2 added, which serves SXCH and SXTH alike. The table name is put in with arg because
// an identifier cannot be a bind; the document's code, date, partner, review flag, goods and
// quantity are bound. The handler is the same in each document and the money is 0.
void AddSale(TAdoConnection& con, const QString& table, const char* code, const QDateTime& date, const char* unit,
             int reviewed, const char* goods, const char* goodsName, const char* qty)
{
    const QString c = QString::fromUtf8(code);
    con.Execute(u"INSERT INTO %1 (BillCode, dDate, UnitCode, SXMan, IsSH) VALUES (:c, :d, :u, '张三', :s)"_s
                    .arg(table),
                {{u"c"_s, c}, {u"d"_s, date}, {u"u"_s, QString::fromUtf8(unit)}, {u"s"_s, reviewed}});
    // The quantity is parsed from text by Money::Parse, so it does not pass through a double on
    // its way to the bind.
    con.Execute(u"INSERT INTO %1_2 (BillCode, SpCode, SpName, SpQty, SpMoney) VALUES (:c, :g, :n, :q, 0)"_s.arg(table),
                {{u"c"_s, c}, {u"g"_s, QString::fromUtf8(goods)}, {u"n"_s, QString::fromUtf8(goodsName)},
                 {u"q"_s, Money::Parse(QString::fromLatin1(qty)).value().toVariant()}});
}

// Without a time it gives midnight, the first moment of the day, which is where the period bounds
// lie.
QDateTime At(int y, int m, int d, int h = 0, int min = 0, int s = 0) { return {QDate(y, m, d), QTime(h, min, s)}; }

// March 2026 with its edges, a draft, the day after, a sale a year earlier
// and returns; goods G1 of class 2, G2 of class 3. The line names of S1 and
// S2 differ only where a pattern would match both.
void AddFixture(TAdoConnection& con)
{
    // Both goods must be present here, because the detail report drops lines whose SpCode has no
    // row in ZlSpInfo, whether or not a class is chosen.
    con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpClass) VALUES ('G1', 'g1', 2), ('G2', 'g2', 3)"_s);
    // The sales quantities are powers of two, so a sum shows which documents went into it: 7 can
    // only be S1, S2 and S3. A new sale should take the next free power. This one lies exactly on
    // the lower bound, which is included.
    AddSale(con, u"SXCH"_s, "S1", At(2026, 3, 1), "C1", 1, "G1", "甲'50%_", "1");
    // The last second of the last day. Comparing with the end date itself, at 00:00, would lose
    // it.
    AddSale(con, u"SXCH"_s, "S2", At(2026, 3, 31, 23, 59, 59), "C1", 1, "G1", "甲'50xy", "2");
    AddSale(con, u"SXCH"_s, "S3", At(2026, 3, 31, 18), "C2", 1, "G2", "乙", "4");
    // A draft inside the period. Its 8 appears in a sum when all states are asked for and the
    // report leaves the choice to the panel.
    AddSale(con, u"SXCH"_s, "S4", At(2026, 3, 15), "C2", 0, "G2", "乙", "8");
    // Midnight of the day after lies exactly on the upper bound, which is excluded.
    AddSale(con, u"SXCH"_s, "S5", At(2026, 4, 1), "C1", 1, "G1", "甲", "16");
    // The same month a year earlier, so grouping by month number alone would merge it with March
    // 2026.
    AddSale(con, u"SXCH"_s, "S6", At(2025, 3, 10, 9), "C1", 1, "G1", "甲", "32");
    AddSale(con, u"SXTH"_s, "R1", At(2026, 3, 20), "C1", 1, "G1", "甲", "1");
    // A draft return: it lowers G2 in "net all" (4 + 8 - 2 = 10) but not in "net reviewed" (4).
    AddSale(con, u"SXTH"_s, "R2", At(2026, 3, 21), "C2", 0, "G2", "乙", "2");
    // Outside March, and large enough to turn the net of G1 negative once the period reaches 1
    // April.
    AddSale(con, u"SXTH"_s, "R3", At(2026, 4, 1), "C1", 1, "G1", "甲", "64");
}

// The period is given as two whole days, both included. The builder turns the end into the start
// of the next day.
const QDate kBegin(2026, 3, 1), kEnd(2026, 3, 31);

} // namespace

// The text tests compare the built SQL and binds, the rows tests run the same descriptors on an
// opened account set, and the default period tests need no database. QTest calls cleanup after
// each data row, so the account set of one row is closed before the next row opens its own.
class ReportQueryTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"reportquery"_s};

private Q_SLOTS:
    void cleanup() { db_.Close(); }

    void text_data()
    {
        // Each row gives the descriptor's name, the engine, the choices, the expected SQL and the
        // expected binds written as one line of name=value pairs.
        AddReportTextColumns();
        // The detail query up to the period, in the shape without a class. Rows append their own
        // conditions to it, which also fixes the order: join, EXISTS, period, filters, review
        // state.
        const QString detailHead = u"SELECT a.BillCode, b.SpCode, b.SpQty, b.SpMoney, NULL AS SpClass FROM SXCH a, "
                                   "SXCH_2 b WHERE a.BillCode = b.BillCode AND EXISTS (SELECT 1 FROM ZlSpInfo c WHERE "
                                   "c.SpCode = b.SpCode) AND a.dDate >= :d1 AND a.dDate < :d2"_s;
        // On the server the lines are each document's own, read by their
        // folded number.
        const QString serverLines = u"SXCH a CROSS JOIN LATERAL (SELECT * FROM SXCH_2 b WHERE (LOWER(CAST(b.BillCode AS "
                                    "TEXT) COLLATE \"default\") COLLATE \"C\") = (LOWER(CAST(a.BillCode AS TEXT) COLLATE "
                                    "\"default\") COLLATE \"C\") OFFSET 0) b"_s;
        // The bounds are half-open: 31 March as the end becomes d2 = 1 April 00:00 with "<", so
        // any time on the last day is inside.
        const QString period = u"d1=2026-03-01 00:00:00 d2=2026-04-01 00:00:00"_s;
        QTest::newRow("reviewed") << u"detail"_s << TEngine::File << Choices(kBegin, kEnd) << detailHead + u" AND a.ISSH = :sh"_s
                                  << period + u" sh=1"_s;
        QTest::newRow("unreviewed") << u"detail"_s << TEngine::File << Choices(kBegin, kEnd, {}, TReviewState::Unreviewed)
                                    << detailHead + u" AND a.ISSH = :sh"_s << period + u" sh=0"_s;
        // Asking for all states leaves out both the condition and the sh bind.
        QTest::newRow("all") << u"detail"_s << TEngine::File << Choices(kBegin, kEnd, {}, TReviewState::All) << detailHead
                             << period;
        // Filters in panel order, whatever order they were ticked in; a
        // blank one adds nothing; codes before the first ")".
        QTest::newRow("filters")
            << u"detail"_s << TEngine::Server
            << Choices(kBegin, kEnd,
                       {{u"cbbClass"_s, u"2)饮料"_s}, {u"cbbMan"_s, u"  "_s}, {u"cbbUnit"_s, u" C1)甲)公司 "_s},
                        {u"cbbSpName"_s, u" 甲'50%_ "_s}},
                       TReviewState::All)
            << u"SELECT a.BillCode, b.SpCode, b.SpQty, b.SpMoney, c.SpClass FROM "_s + serverLines +
                   u", ZlSpInfo c WHERE b.SpCode = c.SpCode AND a.dDate >= :d1 AND "
                   "a.dDate < :d2 AND a.UnitCode = :f0 AND b.SpName = :f2 AND c.SpClass = :f3"_s
            << period + u" f0=C1 f2=甲'50%_ f3=2"_s;
        // The lateral form depends on the engine and the period, not on the class: here it is
        // combined with the NULL column and the EXISTS.
        QTest::newRow("server without the class")
            << u"detail"_s << TEngine::Server << Choices(kBegin, kEnd, {}, TReviewState::All)
            << u"SELECT a.BillCode, b.SpCode, b.SpQty, b.SpMoney, NULL AS SpClass FROM "_s + serverLines +
                   u" WHERE EXISTS (SELECT 1 FROM ZlSpInfo c WHERE c.SpCode = b.SpCode) "
                   "AND a.dDate >= :d1 AND a.dDate < :d2"_s
            << period;
        // Over a year the planner chooses how to read the lines.
        QTest::newRow("server over a year")
            << u"detail"_s << TEngine::Server << Choices(QDate(2026, 1, 1), QDate(2026, 12, 31), {}, TReviewState::All)
            << detailHead << u"d1=2026-01-01 00:00:00 d2=2027-01-01 00:00:00"_s;
        // With no ")" there is no code to take, and the bind is empty. The condition still stays
        // in the text, so the choice does not widen to all partners.
        QTest::newRow("partner without )") << u"detail"_s << TEngine::File
                                           << Choices(kBegin, kEnd, {{u"cbbUnit"_s, u"C1"_s}}, TReviewState::All)
                                           << detailHead + u" AND a.UnitCode = :f0"_s << period + u" f0="_s;
        // The period expression is repeated in GROUP BY rather than named by its alias, and the
        // review condition comes before it, as part of WHERE.
        QTest::newRow("sqlite month") << u"period"_s << TEngine::File << Choices(kBegin, kEnd)
                                      << u"SELECT strftime('%Y-%m', a.dDate) AS sPeriod, SUM(b.SpQty) AS Qty FROM "
                                         "SXCH a, SXCH_2 b WHERE a.BillCode = b.BillCode AND a.dDate >= :d1 AND "
                                         "a.dDate < :d2 AND a.ISSH = :sh GROUP BY strftime('%Y-%m', a.dDate)"_s
                                      << period + u" sh=1"_s;
        // The same descriptor on the server differs in the date expression alone. The source is a
        // plain one, not made by DocumentLines, so its comma join stays even for a single month.
        QTest::newRow("pg month") << u"period"_s << TEngine::Server << Choices(kBegin, kEnd)
                                  << u"SELECT to_char(a.dDate, 'YYYY-MM') AS sPeriod, SUM(b.SpQty) AS Qty FROM "
                                     "SXCH a, SXCH_2 b WHERE a.BillCode = b.BillCode AND a.dDate >= :d1 AND "
                                     "a.dDate < :d2 AND a.ISSH = :sh GROUP BY to_char(a.dDate, 'YYYY-MM')"_s
                                  << period + u" sh=1"_s;
        // Each member carries the period, the review state and the goods.
        QTest::newRow("union")
            << u"net"_s << TEngine::File << Choices(kBegin, kEnd, {{u"cbbSpCode"_s, u"G1"_s}})
            << u"SELECT SpCode, SUM(Qty) AS Qty FROM (SELECT b.SpCode, b.SpQty AS Qty FROM SXCH a, SXCH_2 b WHERE "
               "a.BillCode = b.BillCode AND a.dDate >= :d1 AND a.dDate < :d2 AND b.SpCode = :f0 AND a.ISSH = :sh "
               "UNION ALL SELECT b.SpCode, 0 - b.SpQty AS Qty FROM SXTH a, SXTH_2 b WHERE a.BillCode = b.BillCode "
               "AND a.dDate >= :d1 AND a.dDate < :d2 AND b.SpCode = :f0 AND a.ISSH = :sh) u GROUP BY SpCode"_s
            << period + u" f0=G1 sh=1"_s;
        // The partner is the second filter of this report, hence f1 although it is the only one
        // chosen. The returns carry the period but no partner condition.
        QTest::newRow("union member without a filter")
            << u"net"_s << TEngine::File << Choices(kBegin, kEnd, {{u"cbbUnit"_s, u"C2)乙"_s}}, TReviewState::All)
            << u"SELECT SpCode, SUM(Qty) AS Qty FROM (SELECT b.SpCode, b.SpQty AS Qty FROM SXCH a, SXCH_2 b WHERE "
               "a.BillCode = b.BillCode AND a.dDate >= :d1 AND a.dDate < :d2 AND a.UnitCode = :f1 UNION ALL SELECT "
               "b.SpCode, 0 - b.SpQty AS Qty FROM SXTH a, SXTH_2 b WHERE a.BillCode = b.BillCode AND a.dDate >= :d1 "
               "AND a.dDate < :d2) u GROUP BY SpCode"_s
            << period + u" f1=C2"_s;
    }

    // The descriptor lookup is handed over as a function, so the shared comparison can resolve the
    // name found in each row.
    void text() { CompareReportText(DefNamed); }

    // The expected rows are the chosen fields joined by a space: document and goods for the
    // detail, period or goods and quantity for the sums.
    void rows_data()
    {
        AddReportRowsColumns();
        const auto all = TReviewState::All;
        // Each case is added once per engine with the same expected rows, so a difference between
        // the two engines' SQL shows up as a failing row.
        for (const QString& en : Engines()) {
            // The first day at 00:00 and the last at 18:00 and 23:59:59 are
            // in; the day after is out; the draft only when asked for.
            EngineRow(en, "month reviewed") << u"detail"_s << Choices(kBegin, kEnd)
                                                  << QStringList{u"S1 G1"_s, u"S2 G1"_s, u"S3 G2"_s};
            EngineRow(en, "month drafts") << u"detail"_s
                                                << Choices(kBegin, kEnd, {}, TReviewState::Unreviewed)
                                                << QStringList{u"S4 G2"_s};
            EngineRow(en, "month all") << u"detail"_s << Choices(kBegin, kEnd, {}, all)
                                             << QStringList{u"S1 G1"_s, u"S2 G1"_s, u"S3 G2"_s, u"S4 G2"_s};
            // A period of one day runs from 31 March 00:00 to 1 April 00:00, which takes in S2 and
            // S3.
            EngineRow(en, "last day") << u"detail"_s << Choices(kEnd, kEnd)
                                            << QStringList{u"S2 G1"_s, u"S3 G2"_s};
            EngineRow(en, "day after") << u"detail"_s << Choices(kEnd.addDays(1), kEnd.addDays(1))
                                             << QStringList{u"S5 G1"_s};
            // The bounds become 31 March and 2 March, which no date can satisfy, so the result is
            // empty and not an error.
            EngineRow(en, "start after end") << u"detail"_s << Choices(kEnd, kBegin, {}, all)
                                                   << QStringList{};
            EngineRow(en, "partner") << u"detail"_s
                                           << Choices(kBegin, kEnd, {{u"cbbUnit"_s, u"C2)乙"_s}}, all)
                                           << QStringList{u"S3 G2"_s, u"S4 G2"_s};
            // The value is a real partner's code, yet without ")" it is not taken as one. The
            // documents of C2 must not appear.
            EngineRow(en, "partner without )") << u"detail"_s
                                                     << Choices(kBegin, kEnd, {{u"cbbUnit"_s, u"C2"_s}}, all)
                                                     << QStringList{};
            // A filter holding a space gives the same rows as no filter at all.
            EngineRow(en, "blank filter") << u"detail"_s
                                                << Choices(kBegin, kEnd, {{u"cbbMan"_s, u" "_s}})
                                                << QStringList{u"S1 G1"_s, u"S2 G1"_s, u"S3 G2"_s};
            // The name is compared with "=", so % and _ are plain characters; as a LIKE pattern it
            // would also match S2's 甲'50xy. The quote is harmless to the SQL text because the name
            // is bound.
            EngineRow(en, "quote percent underscore")
                << u"detail"_s << Choices(kBegin, kEnd, {{u"cbbSpName"_s, u"甲'50%_"_s}})
                << QStringList{u"S1 G1"_s};
            // Just the code before ")" counts; the words after it are not compared with anything.
            EngineRow(en, "class") << u"detail"_s
                                         << Choices(kBegin, kEnd, {{u"cbbClass"_s, u"3)饮料"_s}}, all)
                                         << QStringList{u"S3 G2"_s, u"S4 G2"_s};
            // March of two years stays apart; the draft never counts.
            EngineRow(en, "by month") << u"period"_s << Choices(QDate(2025, 1, 1), QDate(2026, 12, 31))
                                            << QStringList{u"2025-03 32"_s, u"2026-03 7"_s, u"2026-04 16"_s};
            // The 2026 sum is 1 + 2 + 4 + 16 = 23. The draft's 8 is missing although all states
            // are asked for, because the report's review choice is fixed.
            EngineRow(en, "by year") << u"period"_s
                                           << Choices(QDate(2025, 1, 1), QDate(2026, 12, 31), {}, all, 1)
                                           << QStringList{u"2025 32"_s, u"2026 23"_s};
            // G1 is 1 + 2 - 1 = 2 and G2 is 4; both drafts stay out.
            EngineRow(en, "net reviewed") << u"net"_s << Choices(kBegin, kEnd)
                                                << QStringList{u"G1 2"_s, u"G2 4"_s};
            EngineRow(en, "net all") << u"net"_s << Choices(kBegin, kEnd, {}, all)
                                           << QStringList{u"G1 2"_s, u"G2 10"_s};
            // The partner limits the sales to S3 and S4, but the returns of both partners count:
            // G1 has its return alone, -1, and G2 is 4 + 8 - 2 = 10.
            EngineRow(en, "net partner") << u"net"_s
                                               << Choices(kBegin, kEnd, {{u"cbbUnit"_s, u"C2)乙"_s}}, all)
                                               << QStringList{u"G1 -1"_s, u"G2 10"_s};
            // The period ends a day later, so S5 and R3 join in: 1 + 2 + 16 - 1 - 64 = -46.
            EngineRow(en, "net goods") << u"net"_s
                                             << Choices(kBegin, QDate(2026, 4, 1), {{u"cbbSpCode"_s, u"G1"_s}})
                                             << QStringList{u"G1 -46"_s};
        }
    }

    // Fills the fixture into a connection of the row's engine, opens the report through OpenReport
    // and compares the rows read back.
    void rows()
    {
        JXC_FETCH_ENGINE();
        QFETCH(QString, def);
        QFETCH(TReportChoices, choices);
        TAdoConnection& con = db_.Open(engine, {u"SXCH"_s, u"SXCH_2"_s, u"SXTH"_s, u"SXTH_2"_s, u"ZlSpInfo"_s});
        AddFixture(con);
        TRecordSet rs;
        OpenReport(con, rs, DefNamed(def), choices);
        // The fields are picked by descriptor name with the same fallback as DefNamed; a new
        // descriptor needs a branch in both places.
        const QStringList fields = def == u"detail"_s ? QStringList{u"BillCode"_s, u"SpCode"_s}
                                   : def == u"period"_s ? QStringList{u"sPeriod"_s, u"Qty"_s}
                                                        : QStringList{u"SpCode"_s, u"Qty"_s};
        QTEST(Rows(rs, fields), "expected");
    }

    // The end is the last day itself, not the day after; the query builder moves it on by one. The
    // rows cover month lengths, leap and common Februaries, and today falling on the first or last
    // day of its period.
    void defaultPeriod_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("today");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        // The kind is stored in the table as an int and cast back to TDefaultPeriod in the test.
        const int month = int(TDefaultPeriod::CurrentMonth), year = int(TDefaultPeriod::CurrentYear);
        QTest::newRow("january") << month << QDate(2026, 1, 31) << QDate(2026, 1, 1) << QDate(2026, 1, 31);
        QTest::newRow("leap february") << month << QDate(2024, 2, 10) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("leap february end") << month << QDate(2024, 2, 29) << QDate(2024, 2, 1) << QDate(2024, 2, 29);
        QTest::newRow("common february") << month << QDate(2026, 2, 1) << QDate(2026, 2, 1) << QDate(2026, 2, 28);
        QTest::newRow("december") << month << QDate(2026, 12, 31) << QDate(2026, 12, 1) << QDate(2026, 12, 31);
        // The current year runs through 31 December, past today, just as the current month runs to
        // its last day.
        QTest::newRow("year") << year << QDate(2026, 7, 4) << QDate(2026, 1, 1) << QDate(2026, 12, 31);
        QTest::newRow("year january") << year << QDate(2026, 1, 1) << QDate(2026, 1, 1) << QDate(2026, 12, 31);
        QTest::newRow("year december") << year << QDate(2026, 12, 31) << QDate(2026, 1, 1) << QDate(2026, 12, 31);
    }

    void defaultPeriod()
    {
        QFETCH(int, kind);
        QFETCH(QDate, today);
        const TReportPeriod p = DefaultPeriod(TDefaultPeriod(kind), today);
        QTEST(p.begin, "begin");
        QTEST(p.end, "end");
    }
};

JXC_TEST(ReportQueryTest)

} // namespace tst_ReportQueryTest
#include "tst_ReportQueryTest.moc"
