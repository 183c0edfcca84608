// The grouped report pages read their result whole at the opening, on both
// engines: with a record set that would read one row at a time, every row
// is held after OpenReport, the footer's count and sums come from those
// rows without another statement, and they equal what the engine's own
// aggregate over the same statement gives (to the last ten-thousandth).
// Opened in part, the same page's footer asks the engine once and says the
// same. 取消 during the read leaves the record set closed and as it was set.
#include "core/Progress.h"
#include "core/db/TRecordSet.h"
#include "framework/ReportPage.h"
#include "FooterChecks.h"
#include "ReportsFixture.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QSqlQuery>
#include <QTest>

namespace tst_GroupedReadTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace footer_checks;
using namespace reports_fixture;

namespace {

int GroupingCaptioned(const TReportDef& def, const QString& caption)
{
    for (int i = 0; i < int(def.groupings.size()); ++i)
        if (def.groupings[size_t(i)].caption == caption)
            return i;
    return 0;
}

} // namespace

class GroupedReadTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"groupedread"_s};

private Q_SLOTS:
    void cleanup() { db_.Close(); }

    void footerFromRows_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("grouping");  // the caption of the grouping chosen; empty: the first
        QTest::addColumn<int>("kind");
        for (const QString& engine : Engines()) {
            const auto row = [&](const char* page, const QString& grouping = {}, int kind = 0) {
                EngineRow(engine, QString::asprintf("%s %s %d", page, qPrintable(grouping), kind))
                    << QString::fromLatin1(page) << grouping << kind;
            };
            row("TfrmYearSale");
            row("TfrmYearSale", {}, 1);  // the returns, negated
            row("TfrmCustomSale");
            row("TfrmCountSpCos");
            row("TfrmInOutSum");
            row("TfrmSXCHCount", u"按商品统计"_s);
            row("TfrmCKJHCount");
        }
    }

    void footerFromRows()
    {
        QFETCH(QString, engine);
        QFETCH(QString, page);
        QFETCH(QString, grouping);
        QFETCH(int, kind);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = OpenWithFixture(db_, engine);
        const TReportDef def = RegisteredReports().value(page)();
        QVERIFY(def.readWhole);
        TReportChoices choices = March(TReviewState::All);
        choices.grouping = grouping.isEmpty() ? 0 : GroupingCaptioned(def, grouping);
        choices.kind = kind;
        const QStringList fields = SummedFields(def, choices.grouping);
        QVERIFY(!fields.isEmpty());

        TRecordSet rs;
        rs.SetFetchBatch(1);
        OpenReport(con, rs, def, choices);
        QVERIFY2(rs.RecordCount() > 1, "one row would be read whole anyway");
        QVERIFY(rs.AllFetched());
        QCOMPARE(rs.FetchBatch(), 1);  // the record set's own batch stays for its other openings

        const qint64 before = con.StatementCount();
        const TRecordSet::TTotals footer = rs.Totals(fields);
        QCOMPARE(rs.TotalCount(), qint64(rs.RecordCount()));
        QCOMPARE(con.StatementCount(), before);
        QCOMPARE(footer.count, qint64(rs.RecordCount()));
        const QStringList engineFigures = Shown(EngineTotals(con, rs, fields));
        QCOMPARE(Shown(footer), engineFigures);

        // Read in part, the footer asks the engine, once, and shows the same:
        // on the program's connection, or on the server in the snapshot of
        // the reader that holds the rows.
        TReportDef inPart = def;
        inPart.readWhole = false;
        TRecordSet part;
        part.SetFetchBatch(1);
        OpenReport(con, part, inPart, choices);
        QVERIFY(part.CanFetchMore());
        const qint64 partBefore = con.StatementCount();
        QCOMPARE(Shown(part.Totals(fields)), engineFigures);
        QCOMPARE(con.StatementCount(), engine == u"pg"_s ? partBefore : partBefore + 1);
        QCOMPARE(Shown(part.Totals(fields)), engineFigures);
        QCOMPARE(con.StatementCount(), engine == u"pg"_s ? partBefore : partBefore + 1);
    }

    // 取消 during a whole read reaches the caller with the record set
    // closed and its own batch as it was, ready for the next opening.
    void cancelled_data()
    {
        AddEngineRows();
    }

    void cancelled()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = OpenWithFixture(db_, engine);
        const TReportDef def = RegisteredReports().value(u"TfrmInOutSum"_s)();
        TRecordSet rs;
        rs.SetFetchBatch(1);
        {
            TProgress work;
            work.Cancel();
            QVERIFY_THROWS_EXCEPTION(ECancelled, OpenReport(con, rs, def, March()));
        }
        QVERIFY(!rs.Active());
        QCOMPARE(rs.FetchBatch(), 1);
        OpenReport(con, rs, def, March());
        QVERIFY(rs.Active());
        QVERIFY(rs.AllFetched());
    }
};

JXC_TEST(GroupedReadTest)

} // namespace tst_GroupedReadTest
#include "tst_GroupedReadTest.moc"
