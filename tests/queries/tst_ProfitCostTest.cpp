// The goods profit page's cost on both engines: the net quantity of the
// period's reviewed sales less returns times the goods' cost, rounded to
// ten-thousandths with ties to even, for whole and part quantities, net
// quantities that are negative or nothing, codes that differ in letter case
// only, a line without a quantity and goods gone from file; a product beyond
// the stored range ends the read with its own words, never a wrong figure.
#include "core/db/MoneyInput.h"
#include "core/db/TRecordSet.h"
#include "framework/ReportPage.h"
#include "queries/SalesReports.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"
#include "SalesFixture.h"

#include <QTest>

namespace tst_ProfitCostTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using sales_fixture::AddDocument;
using sales_fixture::At;
using sales_fixture::M;

namespace {

TReportChoices March()
{
    TReportChoices c;
    c.period = {QDate(2026, 3, 1), QDate(2026, 3, 31)};
    return c;
}

// Code (in capitals: the grouping ignores letter case and may show either
// spelling), quantity, amount, cost, total cost and profit of each row.
QStringList Figures(const TRecordSet& rs)
{
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r) {
        QStringList row{rs.FieldAt(r, u"商品编码"_s).AsString().toUpper()};
        for (const QString& f : {u"销售总数量"_s, u"销售总金额"_s, u"平均成本"_s, u"销售总成本"_s, u"商品利润"_s}) {
            const TField v = rs.FieldAt(r, f);
            row << (v.IsNull() ? u"∅"_s : v.AsMoney().ToString());
        }
        out << row.join(u' ');
    }
    out.sort();
    return out;
}

} // namespace

class ProfitCostTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"profitcost"_s};

    TAdoConnection& open(const QString& engine)
    {
        TAdoConnection& con = db_.Open(engine, sales_fixture::Tables());
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCosPrice) VALUES ('P1', '甲', :c1), ('P2', '乙', :c2), "
                    "('P3', '丙', :c3), ('P4', '丁', :c4), ('P5', '戊', :c5)"_s,
                    {{u"c1"_s, M("0.0001")}, {u"c2"_s, M("3.3333")}, {u"c3"_s, M("2")}, {u"c4"_s, M("2.0001")},
                     {u"c5"_s, M("2.5")}});
        const QString sale = u"SXCH"_s, ret = u"SXTH"_s;
        AddDocument(con, sale, u"S1"_s, At(2026, 3, 2), u"C1"_s, u"甲公司"_s, u"张三"_s, 1,
                    {{"P1", "甲", "1.5", "1"}, {"P2", "乙", "2.5", "10"}, {"P3", "丙", "3", "9"}, {"P5", "戊", "4", "20"},
                     {"G9", "旧货", "1", "5"}});
        AddDocument(con, ret, u"R1"_s, At(2026, 3, 9), u"C1"_s, u"甲公司"_s, u"张三"_s, 1,
                    {{"p2", "乙", "1", "4"}, {"p3", "丙", "3", "9"}, {"P4", "丁", "0.5", "2"}});
        // A draft and a sale outside the month count for nothing.
        AddDocument(con, sale, u"S2"_s, At(2026, 3, 3), u"C1"_s, u"甲公司"_s, u"张三"_s, 0, {{"P5", "戊", "0.3", "1"}});
        AddDocument(con, sale, u"S3"_s, At(2026, 4, 1), u"C1"_s, u"甲公司"_s, u"张三"_s, 1, {{"P1", "甲", "0.7", "1"}});
        con.Execute(u"INSERT INTO SXCH_2 (BillCode, SH, SpCode, SpName, SpKg, SpColor, SpDw, SpQty, SpMoney) "
                    "VALUES ('S1', 9, 'P5', '戊', 'K1', '红', '瓶', NULL, 0)"_s);
        return con;
    }

private Q_SLOTS:
    void cleanup() { db_.Close(); }

    void figures_data() { AddEngineRows(); }
    void figures()
    {
        JXC_FETCH_ENGINE();
        TAdoConnection& con = open(engine);
        TRecordSet rs;
        OpenReport(con, rs, SalesProfitReport(), March());
        // P1 1.5 × 0.0001 = 0.00015, to even 0.0002; P2 (2.5 − 1) × 3.3333 =
        // 4.99995, to even 5; P3 sold and returned whole; P4 −0.5 × 2.0001 =
        // −1.00005, to even −1; P5 whole, its line without a quantity adding
        // nothing; G9 gone from file has no cost.
        QCOMPARE(Figures(rs), (QStringList{u"G9 1 5 ∅ ∅ ∅"_s, u"P1 1.5 1 0.0001 0.0002 0.9998"_s,
                                           u"P2 1.5 6 3.3333 5 1"_s, u"P3 0 0 2 0 0"_s, u"P4 -0.5 -2 2.0001 -1 -1"_s,
                                           u"P5 4 20 2.5 10 10"_s}));
    }

    // A whole quantity times a cost stored before typed values were bounded:
    // the product does not fit, and the page says so rather than showing a
    // figure that wrapped or lost its last places.
    void productBeyondRange_data() { AddEngineRows(); }
    void productBeyondRange()
    {
        JXC_FETCH_ENGINE();
        TAdoConnection& con = open(engine);
        con.Execute(u"UPDATE ZlSpInfo SET SpCosPrice = :c WHERE SpCode = 'P5'"_s, {{u"c"_s, M("6901234567892")}});
        con.Execute(u"UPDATE SXCH_2 SET SpQty = :q WHERE BillCode = 'S1' AND SpCode = 'P5' AND SpQty IS NOT NULL"_s,
                    {{u"q"_s, M("20000")}});
        TRecordSet rs;
        try {
            OpenReport(con, rs, SalesProfitReport(), March());
            QFAIL(qPrintable(u"read: "_s + Figures(rs).join(u" / "_s)));
        } catch (const EDatabaseError& e) {
            QVERIFY2(e.Message().contains(MoneyTexts::ProductOutOfRange), qPrintable(e.Message()));
        }
    }
};

JXC_TEST(ProfitCostTest)

} // namespace tst_ProfitCostTest
#include "tst_ProfitCostTest.moc"
