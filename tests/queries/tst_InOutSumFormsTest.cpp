// The goods in/out summary as the page reads it against the summary built
// from the members alone (the citext statement every engine can run), on
// both engines, over the cases where grouping on exact texts and folding
// case afterwards could part ways: goods codes, sizes and names that differ
// only in case (also beyond ASCII), NULL beside empty texts, quantities of
// a ten-thousandth, returns, every kind, goods on file without lines, lines
// of goods no longer on file, drafts, a short period (lines read by
// document) and a long one, the goods filters.
#include "core/db/TAdoConnection.h"
#include "core/db/TRecordSet.h"
#include "queries/InOutReports.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/StockBills.h"
#include "support/TestRegistry.h"
#include "FooterChecks.h"
#include "InOutFixture.h"

#include <QTest>
#include <functional>

namespace tst_InOutSumFormsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace inout_fixture;

namespace {

// A line with every text as given, a null QVariant standing for NULL.
struct TLine {
    QVariant code, name, kg, unit, color;
    const char* qty;
    const char* money;
};

const QVariant kNull;

void AddLines(TAdoConnection& con, TTradingKindId kind, const QString& billCode, const QDate& date, bool reviewed,
              const QList<TLine>& lines)
{
    AddDoc(con, kind, billCode, QDateTime(date, QTime(10, 0)), reviewed, {});
    const TStockMoveKind* k = nullptr;
    for (const TStockMoveKind& m : StockMoveKinds())
        if (m.id == kind)
            k = &m;
    int sh = 0;
    for (const TLine& l : lines) {
        TParams p{{u"c"_s, billCode}, {u"h"_s, ++sh},     {u"g"_s, l.code},  {u"n"_s, l.name},
                  {u"k"_s, l.kg},     {u"w"_s, l.unit},   {u"o"_s, l.color}, {u"q"_s, M(QString::fromLatin1(l.qty)).toVariant()}};
        if (kind == tkStocktaking) {
            con.Execute(u"INSERT INTO KCPD_2 (BillCode, SH, SpCode, SpName, SpKg, SpDw, SpColor, SpQty) "
                        "VALUES (:c, :h, :g, :n, :k, :w, :o, :q)"_s,
                        p);
        } else {
            p.insert(u"m"_s, M(QString::fromLatin1(l.money)).toVariant());
            con.Execute(u"INSERT INTO %1 (BillCode, SH, SpCode, SpName, SpKg, SpDw, SpColor, SpQty, SpMoney) "
                        "VALUES (:c, :h, :g, :n, :k, :w, :o, :q, :m)"_s.arg(k->lineTable),
                        p);
        }
    }
}

TLine L(const QVariant& code, const char* qty, const char* money = "0", const QVariant& kg = u"K"_s,
        const QVariant& name = u"甲"_s, const QVariant& unit = u"个"_s, const QVariant& color = u"红"_s)
{
    return {code, name, kg, unit, color, qty, money};
}

// March 2026, and one document in May. Goods A1 (class 饮料/碳酸), É1, B2
// with lines in May only, Z9 on no line; GX on lines only.
void AddFixture(TAdoConnection& con)
{
    con.Execute(u"INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (1, 0, '饮料'), (2, 1, '碳酸')"_s);
    AddGoods(con, u"A1"_s, u"甲"_s, u"12.5"_s);
    con.Execute(u"UPDATE ZlSpInfo SET SpClass = 2 WHERE SpCode = 'A1'"_s);
    AddGoods(con, u"É1"_s, u"Éx"_s, u"3"_s);
    AddGoods(con, u"B2"_s, u"乙"_s, u"4"_s);
    AddGoods(con, u"Z9"_s, u"丙"_s, u"0"_s);
    const QDate m(2026, 3, 1);
    AddLines(con, tkPurchase, u"P1"_s, m, true,
             {L(u"A1"_s, "1.2345", "2.5"), L(u"a1"_s, "0.0001", "0.0001"), L(u"A1"_s, "2", "4", u"k"_s),
              L(u"A1"_s, "1", "1", kNull, u"甲"_s, kNull, kNull), L(u"A1"_s, "1", "3", u""_s, u"甲"_s, u""_s, u""_s)});
    AddLines(con, tkPurchaseReturn, u"PT1"_s, m.addDays(3), true, {L(u"a1"_s, "0.5", "1.25", u"K"_s, u"甲"_s)});
    AddLines(con, tkSale, u"S1"_s, m.addDays(5), true,
             {L(u"A1"_s, "3", "9.9999"), L(u"É1"_s, "1", "5", u"K"_s, u"Éx"_s), L(u"A1"_s, "1", "2", u"K"_s, u"甲旧"_s)});
    AddLines(con, tkSalesReturn, u"ST1"_s, m.addDays(6), true, {L(u"A1"_s, "1", "3.3333", u"k"_s)});
    AddLines(con, tkStockIn, u"R1"_s, m.addDays(7), true,
             {L(u"é1"_s, "2", "8", u"K"_s, u"éx"_s), L(u"GX"_s, "6", "6", u"K"_s, u"已删"_s)});
    AddLines(con, tkStockOut, u"C1"_s, m.addDays(8), true,
             {L(u"A1"_s, "0.25", "0.5", u"K"_s, u"甲"_s, kNull), L(u"A1"_s, "0.75", "1.5", u"K"_s, u"甲"_s, u"個"_s, u"紅"_s)});
    AddLines(con, tkStocktaking, u"K1"_s, m.addDays(30), true,
             {L(u"A1"_s, "-0.3333"), L(u"a1"_s, "0.1", "0", u"k"_s), L(kNull, "1", "0", kNull, kNull, kNull, kNull)});
    AddLines(con, tkSale, u"S2"_s, m.addDays(9), false, {L(u"A1"_s, "100", "200")});
    AddLines(con, tkPurchase, u"P2"_s, QDate(2026, 5, 4), true, {L(u"a1"_s, "7", "14"), L(u"B2"_s, "1", "1")});
}

TReportChoices Choices(QDate begin, QDate end, const QMap<QString, QString>& filters = {})
{
    TReportChoices c;
    c.period = {begin, end};
    c.filters = filters;
    return c;
}

QStringList Fields()
{
    QStringList f;
    for (const TReportColumn& c : InOutSumReport().columns)
        f << c.field;
    return f;
}

// The rows with their texts folded to lower case: within a group whose
// spellings differ only in case, which one a statement shows is its own.
QStringList FoldedRows(const TRecordSet& rs) { return footer_checks::CaseFolded(Rows(rs, Fields(), u"<null>"_s)); }

} // namespace

class InOutSumFormsTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"inoutsumforms"_s};

    // The stock tables and the goods classes, holding the fixture.
    TAdoConnection& OpenFixture(const QString& engine)
    {
        QStringList tables = StockMoveTables();
        tables << u"ZlSpClass"_s;
        TAdoConnection& con = db_.Open(engine, tables);
        AddFixture(con);
        return con;
    }

private Q_SLOTS:
    void cleanup() { db_.Close(); }

    void sameAsCitextForm_data()
    {
        AddEngineColumn();
        QTest::addColumn<TReportChoices>("choices");
        QTest::addColumn<int>("rows");
        for (const QString& en : Engines()) {
            // A1 in six rows (NULL and empty texts apart, 甲旧, the units
            // 个, 個 and none), É1 in one: on SQLite é1 is no spelling of
            // the goods É1 and its lines are left out; GX, Z9 and (before
            // May) B2 have no row.
            EngineRow(en, "march") << Choices(QDate(2026, 3, 1), QDate(2026, 3, 31)) << 7;
            EngineRow(en, "year") << Choices(QDate(2026, 1, 1), QDate(2026, 12, 31)) << 8;
            EngineRow(en, "may") << Choices(QDate(2026, 5, 1), QDate(2026, 5, 31)) << 2;
            EngineRow(en, "empty") << Choices(QDate(2026, 4, 1), QDate(2026, 4, 30)) << 0;
            EngineRow(en, "code in lower case")
                << Choices(QDate(2026, 3, 1), QDate(2026, 3, 31), {{u"cbbSpCode"_s, u"a1"_s}}) << 6;
            EngineRow(en, "kg and colour")
                << Choices(QDate(2026, 1, 1), QDate(2026, 12, 31), {{u"cbbkg"_s, u"k"_s}, {u"cbbColor"_s, u"红"_s}})
                << 5;
        }
    }

    // The page's rows are the members' citext summary's, figure for figure,
    // for short and long periods and the filters.
    void sameAsCitextForm()
    {
        QFETCH(QString, engine);
        QFETCH(TReportChoices, choices);
        QFETCH(int, rows);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = OpenFixture(engine);

        const TReportDef page = InOutSumReport();
        TReportDef citext = page;
        citext.query = nullptr;
        TRecordSet shown, expected;
        OpenReport(con, shown, page, choices);
        OpenReport(con, expected, citext, choices);
        QCOMPARE(shown.FieldNames(), expected.FieldNames());
        QCOMPARE(FoldedRows(shown), FoldedRows(expected));
        QCOMPARE(shown.RecordCount(), rows);
    }

    // The month's figures themselves, on both engines: the case variants of
    // A1 summed together, part quantities to the last ten-thousandth, the
    // stock and first class of the goods on every row, the server showing
    // the least spelling byte by byte.
    void marchFigures_data()
    {
        AddEngineRows();
    }

    void marchFigures()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = OpenFixture(engine);
        TRecordSet rs;
        OpenReport(con, rs, InOutSumReport(), Choices(QDate(2026, 3, 1), QDate(2026, 3, 31)));
        QStringList expected{
            u"a1 甲    1 3 0 0 0 0 0 0 0 0 0 0 0 1 3 0 0 1 12.5 饮料 1"_s,
            u"a1 甲 <null> <null> <null> 1 1 0 0 0 0 0 0 0 0 0 0 0 1 1 0 0 1 12.5 饮料 1"_s,
            u"a1 甲 k <null> 红 0 0 0 0 0 0 0 0 0 0 0.25 0.5 0 0 0 0.25 0.5 -0.25 12.5 饮料 1"_s,
            u"a1 甲 k 个 红 3.2346 6.5001 0.5 1.25 3 9.9999 1 3.3333 0 0 0 0 -0.2333 4.0013 9.8334 3.5 11.2499 "
            "0.5013 12.5 饮料 1"_s,
            u"a1 甲 k 個 紅 0 0 0 0 0 0 0 0 0 0 0.75 1.5 0 0 0 0.75 1.5 -0.75 12.5 饮料 1"_s,
            u"a1 甲旧 k 个 红 0 0 0 0 1 2 0 0 0 0 0 0 0 0 0 1 2 -1 12.5 饮料 1"_s,
            // The server's collation folds É, SQLite's NOCASE does not.
            engine == u"pg"_s ? u"é1 éx k 个 红 0 0 0 0 1 5 0 0 2 8 0 0 0 2 8 1 5 1 3 <null> <null>"_s
                              : u"é1 éx k 个 红 0 0 0 0 1 5 0 0 0 0 0 0 0 0 0 1 5 -1 3 <null> <null>"_s,
        };
        QCOMPARE(FoldedRows(rs), expected);
        if (engine == u"pg"_s) {
            QStringList spellings;
            for (int r = 0; r < rs.RecordCount(); ++r)
                spellings << rs.FieldAt(r, u"商品编码"_s).AsString() + u'/' + rs.FieldAt(r, u"规格型号"_s).AsString();
            spellings.sort();
            QCOMPARE(spellings, (QStringList{u"A1/"_s, u"A1/"_s, u"A1/K"_s, u"A1/K"_s, u"A1/K"_s, u"A1/K"_s,
                                             u"É1/K"_s}));
        }
    }
};

JXC_TEST(InOutSumFormsTest)

} // namespace tst_InOutSumFormsTest
#include "tst_InOutSumFormsTest.moc"
