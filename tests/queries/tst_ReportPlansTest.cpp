#include "core/db/TTransaction.h"
#include "core/db/QueryPlan.h"
#include "core/db/SqlDialect.h"
#include "framework/ReportPage.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QRegularExpression>
#include <QTest>

namespace tst_ReportPlansTest {

using namespace Qt::StringLiterals;
using testing_support::EngineAccountSet;
using testing_support::AddEngineColumn;
using testing_support::EngineRow;
using testing_support::Engines;

namespace {

// Two years of sales, 100 documents a month of 20 lines each, the lines
// stored in no order of their documents: the planner then prices reading a
// document's lines by number high, and the plain join of a month's
// documents and their lines reads every line and hashes it, as it did on a
// large shop's set at the server's default cost settings (set here).
void fillTwoYears(TAdoConnection& con)
{
    if (con.Engine() == TEngine::Server) {
        con.Execute(u"INSERT INTO SXCH (BillCode, dDate, IsSH, UnitCode, TheUnit, SXMan) "
                    "SELECT 'XS' || lpad(i::text, 6, '0'), timestamp '2024-12-01' + (i % 730) * interval '1 day', 1, "
                    "'C' || (i % 50), '客户' || (i % 50), '张三' FROM generate_series(1, 2400) AS i"_s);
        con.Execute(u"INSERT INTO SXCH_2 (BillCode, SpCode, SpName, SpQty, SpPrice, SpMoney) "
                    "SELECT 'XS' || lpad(d::text, 6, '0'), 'G' || ((d * 7 + l) % 500), '商品', 10000, 20000, 20000 "
                    "FROM generate_series(1, 2400) AS d, generate_series(1, 20) AS l ORDER BY md5(d::text || l::text)"_s);
        // The goods the lines name, so that the planner does not start from
        // an empty goods table.
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName) SELECT 'G' || g, '商品' FROM generate_series(0, 499) AS g"_s);
        con.Execute(u"ANALYZE"_s);
        con.Execute(u"SET random_page_cost = 4"_s);
        con.Execute(u"SET work_mem = '4MB'"_s);
        return;
    }
    TTransaction tx(con);
    con.Execute(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 2400) "
                "INSERT INTO SXCH (BillCode, dDate, IsSH, UnitCode, TheUnit, SXMan) "
                "SELECT 'XS' || substr('000000' || i, -6), datetime('2024-12-01', '+' || (i % 730) || ' days'), 1, "
                "'C' || (i % 50), '客户' || (i % 50), '张三' FROM n"_s);
    con.Execute(u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 48000) "
                "INSERT INTO SXCH_2 (BillCode, SpCode, SpName, SpQty, SpPrice, SpMoney) "
                "SELECT 'XS' || substr('000000' || (1 + i % 2400), -6), 'G' || (i % 500), '商品', 10000, 20000, 20000 "
                "FROM n"_s);
    tx.Commit();
}

const TReportPeriod kMonth{QDate(2025, 11, 1), QDate(2025, 11, 30)};

QStringList planOf(TAdoConnection& con, const TReportDef& def)
{
    TReportChoices c;
    c.period = kMonth;
    const TReportSql q = ReportQuery(def, c, SqlDialect(con.Engine()));
    return QueryPlan(con, q.sql, q.params);
}

} // namespace

class ReportPlansTest : public QObject {
    Q_OBJECT
    EngineAccountSet set_{u"plans"_s};
    QString filled_;
    TAdoConnection* con_ = nullptr;


private Q_SLOTS:
    // Every page over the sales reads a month's documents from the header's
    // date index and only their lines, by document number (on the server
    // through the index of the folded numbers): never a scan of all the
    // lines stored.
    void monthReadsItsDocuments_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("page");
        for (const QString& engine : Engines())
            for (const char* page : {"TfrmSXCHDetail", "TfrmDaySale", "TfrmMonthSale", "TfrmCustomSale",
                                     "TfrmCountSpCos", "TfrmInOutDetail", "TfrmInOutSum"})
                EngineRow(engine, page) << QString::fromLatin1(page);
    }
    void monthReadsItsDocuments()
    {
        QFETCH(QString, engine);
        QFETCH(QString, page);
        if (engine == u"pg")
            JXC_REQUIRE_PG();
        TAdoConnection& con = open(engine);
        const QStringList plan = planOf(con, RegisteredReports().value(page)());
        const QString text = plan.join(u'\n');
        if (engine == u"pg") {
            QVERIFY2(text.contains(u"ix_sxch_ddate"_s), qPrintable(text));
            QVERIFY2(!text.contains(u"Seq Scan on sxch_2"_s), qPrintable(text));
            QVERIFY2(text.contains(u"ix_sxch_2_billcode_folded"_s), qPrintable(text));
        } else {
            QVERIFY2(text.contains(QRegularExpression(u"SEARCH (SXCH AS )?a USING (COVERING )?INDEX ix_sxch_ddate"_s)), qPrintable(text));
            QVERIFY2(text.contains(QRegularExpression(u"SEARCH (SXCH_2 AS )?b USING (COVERING )?INDEX ix_sxch_2_billcode"_s)),
                     qPrintable(text));
            QVERIFY2(!text.contains(QRegularExpression(u"SCAN (SXCH_2 AS )?b\\b"_s)), qPrintable(text));
        }
    }

    // The fixture is one on which a plain join of the month's documents and
    // their lines reads all the lines: the check above would see a query
    // that went back to that shape.
    void plainJoinReadsAllLines()
    {
        JXC_REQUIRE_PG();
        TAdoConnection& con = open(u"pg"_s);
        TReportDef def = RegisteredReports().value(u"TfrmSXCHDetail"_s)();
        def.sources.front().documents.clear();
        const QString text = planOf(con, def).join(u'\n');
        QVERIFY2(text.contains(u"Seq Scan on sxch_2"_s), qPrintable(text));
    }

    // The year's sales on the server read each year's lines through the
    // index of their folded numbers, at the default cost settings too.
    void serverYearReadsItsLines_data()
    {
        QTest::addColumn<TReportPeriod>("period");
        QTest::newRow("a year") << TReportPeriod{QDate(2025, 1, 1), QDate(2025, 12, 31)};
        QTest::newRow("two years") << TReportPeriod{QDate(2024, 1, 1), QDate(2025, 12, 31)};
    }
    void serverYearReadsItsLines()
    {
        QFETCH(TReportPeriod, period);
        JXC_REQUIRE_PG();
        TAdoConnection& con = open(u"pg"_s);
        TReportChoices c;
        c.period = period;
        c.kind = 0;
        const TReportSql q = ReportQuery(RegisteredReports().value(u"TfrmYearSale"_s)(), c, SqlDialect(TEngine::Server));
        const QString text = QueryPlan(con, q.sql, q.params).join(u'\n');
        QCOMPARE(text.count(u"ix_sxch_2_billcode_folded"_s), period.end.year() - period.begin.year() + 1);
        QVERIFY2(!text.contains(u"Seq Scan on sxch_2"_s), qPrintable(text));
    }

private:
    TAdoConnection& open(const QString& engine);
};

// The account set of the engine, filled once.
TAdoConnection& ReportPlansTest::open(const QString& engine)
{
    if (filled_ != engine) {
        con_ = &set_.Open(engine, {u"SXCH"_s, u"SXCH_2"_s, u"ZlSpInfo"_s});
        fillTwoYears(*con_);
        filled_ = engine;
    }
    return *con_;
}

JXC_TEST(ReportPlansTest)
} // namespace tst_ReportPlansTest
#include "tst_ReportPlansTest.moc"
