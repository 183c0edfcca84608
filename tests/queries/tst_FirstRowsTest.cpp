// The day's and month's sales over several months: read month by month,
// they list the rows the one grouped statement lists, and their footer's
// sums (one aggregate over the lines) are the sums of those rows, on both
// engines. On the page the first rows are painted before the footer's
// statement runs, and 取消 during it leaves the page as it was.
#include "core/Progress.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "framework/ReportPage.h"
#include "framework/UnitMain.h"
#include "queries/Unit_JYGK.h"
#include "ui/DataGrid.h"
#include "FooterChecks.h"
#include "ReportsFixture.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/MenuSteps.h"
#include "support/ModalDriver.h"
#include "support/RecordRows.h"
#include "support/TestRegistry.h"

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QTimer>
#include <QTest>

namespace tst_FirstRowsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using footer_checks::CaseFolded;
using footer_checks::FieldsOf;
using footer_checks::SummedFields;

namespace {

// Sales and returns of two customers from December 2025 to April 2026:
// per document two goods lines, one goods spelled in two letter cases, part
// quantities, a line without amount; a draft among them.
void AddSales(TAdoConnection& con)
{
    struct Doc {
        const char16_t* table;
        int n, y, m, d, sh;
    };
    const Doc docs[] = {
        {u"SXCH", 1, 2025, 12, 30, 1}, {u"SXCH", 2, 2026, 1, 2, 1},  {u"SXCH", 3, 2026, 1, 31, 1},
        {u"SXCH", 4, 2026, 2, 1, 0},   {u"SXCH", 5, 2026, 3, 15, 1}, {u"SXCH", 6, 2026, 4, 30, 1},
        {u"SXTH", 1, 2026, 1, 2, 1},   {u"SXTH", 2, 2026, 3, 15, 1},
    };
    con.Execute(u"DELETE FROM ZlCustom"_s);
    con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES ('K1', '东方商行'), ('K2', '西方商行')"_s);
    for (const Doc& x : docs) {
        const QString t = QString::fromUtf16(x.table);
        const QString code = u"%1.%2"_s.arg(t).arg(x.n);
        con.Execute(u"INSERT INTO %1 (BillCode, dDate, UnitCode, TheUnit, IsSH) VALUES (:c, :d, :u, '东方商行', :sh)"_s.arg(t),
                    {{u"c"_s, code},
                     {u"d"_s, QDateTime(QDate(x.y, x.m, x.d), QTime(0, 0))},
                     {u"u"_s, x.n % 3 ? u"K1"_s : u"K2"_s},
                     {u"sh"_s, x.sh}});
        con.Execute(u"INSERT INTO %1_2 (BillCode, SpCode, SpName, SpQty, SpPrice, SpMoney) VALUES "
                    "(:c, :g, '螺丝', :q, 10000, :money), (:c, 'G2', '螺母', 10000, 10000, NULL)"_s.arg(t),
                    {{u"c"_s, code},
                     {u"g"_s, x.n % 2 ? u"G1"_s : u"g1"_s},
                     {u"q"_s, 15000 * x.n},
                     {u"money"_s, 123457 * x.n}});
    }
}

QStringList Shown(const QList<QVariant>& sums)
{
    QStringList out;
    for (const QVariant& v : sums)
        out << (v.isValid() ? v.value<Money>().ToString() : u"∅"_s);
    return out;
}

} // namespace

class FirstRowsTest : public QObject {
    Q_OBJECT
    EngineAccountSet db_{u"firstrows"_s};

private Q_SLOTS:
    void cleanup() { db_.Close(); }

    void sameRowsAndSums_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        QTest::addColumn<int>("review");
        for (const QString& engine : Engines())
            for (const char* page : {"TfrmDaySale", "TfrmMonthSale"}) {
                const auto row = [&](const char* what, int kind, QDate b, QDate e, TReviewState r) {
                    EngineRow(engine, QString::asprintf("%s %s %d", page, what, kind))
                        << QString::fromLatin1(page) << kind << b << e << int(r);
                };
                row("over the year's end", 0, QDate(2025, 12, 15), QDate(2026, 3, 20), TReviewState::Reviewed);
                row("over the year's end", 1, QDate(2025, 12, 15), QDate(2026, 3, 20), TReviewState::Reviewed);
                row("drafts too", 0, QDate(2026, 1, 1), QDate(2026, 4, 30), TReviewState::All);
                row("two years", 0, QDate(2025, 1, 1), QDate(2026, 12, 31), TReviewState::Reviewed);
                row("a month without sales", 0, QDate(2026, 5, 1), QDate(2026, 7, 31), TReviewState::Reviewed);
            }
    }
    void sameRowsAndSums()
    {
        QFETCH(QString, engine);
        QFETCH(QString, page);
        QFETCH(int, kind);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        QFETCH(int, review);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(engine, reports_fixture::Tables());
        AddSales(con);
        const TReportDef def = RegisteredReports().value(page)();
        QVERIFY(def.monthByMonth);
        TReportDef single = def;
        single.monthByMonth = false;
        TReportChoices c;
        c.period = {begin, end};
        c.kind = kind;
        c.review = TReviewState(review);
        const QStringList fields = FieldsOf(def), summed = SummedFields(def);

        TRecordSet byMonth, whole;
        OpenReport(con, byMonth, def, c);
        OpenReport(con, whole, single, c);
        QVERIFY(byMonth.CommandText().contains(u"UNION ALL"_s));
        QStringList a = Rows(byMonth, fields), b = Rows(whole, fields);
        if (engine == u"pg"_s) {
            a = CaseFolded(a);
            b = CaseFolded(b);
        }
        QCOMPARE(a, b);

        // Read in part: the footer's sums come from the lines at once and
        // are those of the rows; the count still that of the rows.
        TRecordSet part;
        part.SetFetchBatch(1);
        OpenReport(con, part, def, c);
        const TRecordSet::TTotals held = whole.Totals(summed);
        if (whole.RecordCount() > 1) {
            QVERIFY(part.CanFetchMore());
            const qint64 before = con.StatementCount();
            QCOMPARE(Shown(part.Totals(summed).sums), Shown(held.sums));
            QVERIFY(con.StatementCount() <= before + 1);
        }
        QCOMPARE(part.TotalCount(), qint64(whole.RecordCount()));
        QCOMPARE(Shown(part.Totals(summed).sums), Shown(held.sums));
    }

    // A result grouped by goods, read in two parts (the goods before the
    // second code, then the others), lists the rows of one read, in the
    // same order on SQLite.
    void goodsInTwoParts_data()
    {
        AddEngineColumn();
        QTest::addColumn<QString>("page");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QDate>("begin");
        QTest::addColumn<QDate>("end");
        for (const QString& engine : Engines()) {
            const auto row = [&](const char* page, int kind, QDate b, QDate e) {
                EngineRow(engine, QString::asprintf("%s %d %s", page, kind, qPrintable(b.toString(u"yyyy-MM"_s))))
                    << QString::fromLatin1(page) << kind << b << e;
            };
            row("TfrmInOutSum", 0, QDate(2026, 3, 1), QDate(2026, 3, 31));
            row("TfrmInOutSum", 0, QDate(2025, 1, 1), QDate(2026, 12, 31));
            row("TfrmCountSpCos", 0, QDate(2025, 12, 1), QDate(2026, 4, 30));
            row("TfrmYearSale", 0, QDate(2026, 1, 1), QDate(2026, 12, 31));
            row("TfrmYearSale", 1, QDate(2025, 1, 1), QDate(2026, 12, 31));
            row("TfrmCustomSale", 0, QDate(2025, 12, 1), QDate(2026, 4, 30));
        }
    }
    void goodsInTwoParts()
    {
        QFETCH(QString, engine);
        QFETCH(QString, page);
        QFETCH(int, kind);
        QFETCH(QDate, begin);
        QFETCH(QDate, end);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = reports_fixture::OpenWithFixture(db_, engine);
        AddSales(con);
        const TReportDef def = RegisteredReports().value(page)();
        QVERIFY(!def.partColumn.isEmpty() && !def.partKeys.isEmpty() && def.readWhole);
        TReportChoices c;
        c.period = {begin, end};
        c.kind = kind;
        c.review = TReviewState::Reviewed;
        QStringList fields;
        for (const TReportColumn& col : def.ColumnsFor(0))
            if (col.visible)
                fields << col.field;

        TRecordSet whole, parts;
        OpenReport(con, whole, def, c);
        TReportDef inParts = def;
        inParts.partFirstKeys = 1;
        OpenReportFirstRows(con, parts, inParts, c, 1);
        QVERIFY(parts.CommandText().contains(u":gs"_s));
        QCOMPARE(parts.RecordCount(), qMin(1, whole.RecordCount()));
        parts.FetchAll();
        QStringList a = Rows(parts, fields), b = Rows(whole, fields);
        QVERIFY(b.size() > 1);
        if (engine == u"pg"_s) {
            a = CaseFolded(a);
            b = CaseFolded(b);
        }
        QCOMPARE(a, b);
    }

    // 取消 stops the file engine's work between the rows of a result read
    // on (the next part of a grouping), not only before its first row; the
    // rows read stay.
    void cancelBetweenRows()
    {
        TAdoConnection& con = db_.Open(u"sqlite"_s);
        TRecordSet rs;
        rs.SetFetchBatch(1);
        rs.Open(con, u"SELECT 1 AS n UNION ALL SELECT COUNT(*) FROM (WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL "
                     "SELECT x + 1 FROM c WHERE x < 2000000000) SELECT x FROM c)"_s);
        QCOMPARE(rs.RecordCount(), 1);
        TProgress work;
        QTimer::singleShot(50, [&] { work.Cancel(); });
        QElapsedTimer clock;
        clock.start();
        QVERIFY_THROWS_EXCEPTION(ECancelled, rs.FetchAll());
        QVERIFY2(clock.elapsed() < 5000, qPrintable(QString::number(clock.elapsed())));
        QCOMPARE(rs.RecordCount(), 1);
        QVERIFY(rs.AllFetched());
    }

    // A view asking for more rows while a server's fetch lets the window
    // messages through (a paint during the read) waits for that fetch: it
    // reads nothing then, and the read it came into ends as it would.
    void askedForMoreDuringAFetch()
    {
        JXC_REQUIRE_PG();
        TAdoConnection& con = db_.Open(u"pg"_s);
        TRecordSet rs;
        rs.SetFetchBatch(1);
        rs.Open(con, u"SELECT g, CASE WHEN g = 2 THEN pg_sleep(1.2) IS NULL END AS s FROM generate_series(1, 3) g"_s);
        QCOMPARE(rs.RecordCount(), 1);
        TProgress work;
        int nested = -1;
        QString nestedError;
        QTimer::singleShot(100, [&] {
            try {
                nested = rs.FetchMore();
            } catch (const EDatabaseError& e) {
                nestedError = e.Message();
            }
        });
        QCOMPARE(rs.FetchMore(), 1);
        QCOMPARE(nestedError, QString());
        QCOMPARE(nested, 0);
        rs.FetchAll();
        QCOMPARE(rs.RecordCount(), 3);
        QCOMPARE(rs.Value(2, 0).toLongLong(), 3);
    }

    // On the page: the rows of a long period are painted before the
    // footer's statement runs, and the footer then shows its sums without
    // another statement; 取消 while that statement would run puts back
    // what the page showed.
    void rowsBeforeFooter_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("pageClass");
        QTest::addColumn<bool>("cancel");
        QTest::newRow("day: footer") << u"mmDaySaleReport"_s << u"TfrmDaySale"_s << false;
        QTest::newRow("day: 取消 during the footer") << u"mmDaySaleReport"_s << u"TfrmDaySale"_s << true;
        QTest::newRow("summary: the rest") << u"N21"_s << u"TfrmInOutSum"_s << false;
        QTest::newRow("summary: 取消 during the rest") << u"N21"_s << u"TfrmInOutSum"_s << true;
    }
    void rowsBeforeFooter()
    {
        QFETCH(QString, item);
        QFETCH(QString, pageClass);
        QFETCH(bool, cancel);
        const bool whole = pageClass == u"TfrmInOutSum"_s;
        ProgramRoad road;
        QVERIFY(road.Start({}, true));
        QVERIFY(road.ShowMain());
        TAdoConnection& con = dm->ADOCon;
        // More rows than a first screen reads: 300 goods on two days.
        con.Execute(u"INSERT INTO SXCH (BillCode, dDate, UnitCode, TheUnit, IsSH) VALUES "
                    "('SX.1', '2026-01-05 00:00:00', 'K1', '东方商行', 1), ('SX.2', '2026-02-05 00:00:00', 'K1', '东方商行', 1)"_s);
        qint64 qty = 0;
        for (int i = 0; i < 300; ++i) {
            con.Execute(u"INSERT INTO SXCH_2 (BillCode, SpCode, SpName, SpQty, SpPrice, SpMoney) VALUES "
                        "(:c, :g, '螺丝', :q, 10000, :q)"_s,
                        {{u"c"_s, i % 2 ? u"SX.1"_s : u"SX.2"_s}, {u"g"_s, u"G%1"_s.arg(i, 3, 10, QChar(u'0'))},
                         {u"q"_s, 10000 + i}});
            qty += 10000 + i;
            con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES (:g, '螺丝')"_s,
                        {{u"g"_s, u"G%1"_s.arg(i, 3, 10, QChar(u'0'))}});
        }
        ModalDriver boxes;
        auto* page = qobject_cast<TfrmReportPage*>(road.Open(item, pageClass));
        QVERIFY(page);
        auto* grid = page->findChild<DataGrid*>();
        QVERIFY(grid);
        road.main()->resize(1200, 800);
        QVERIFY(QTest::qWaitForWindowExposed(road.main()));
        QTRY_VERIFY(grid->isVisible() && grid->viewport()->height() > 100);
        const int shownBefore = page->Rows().RecordCount();

        struct Painted : QObject {
            TfrmReportPage* page;
            bool cancel;
            qint64 statements = -1;
            int rows = -1;
            Painted(TfrmReportPage* p, bool c) : page(p), cancel(c) {}
            bool eventFilter(QObject*, QEvent* e) override
            {
                if (e->type() == QEvent::Paint && statements < 0 && page->Rows().Active() &&
                    page->Rows().RecordCount() > 0) {
                    statements = dm->ADOCon.StatementCount();
                    rows = page->Rows().RecordCount();
                    if (cancel && TProgress::Current())
                        TProgress::Current()->Cancel();
                }
                return false;
            }
        } painted(page, cancel);
        grid->viewport()->installEventFilter(&painted);
        page->ShowPeriod({QDate(2026, 1, 1), QDate(2026, 2, 28)});
        grid->viewport()->removeEventFilter(&painted);

        QVERIFY(painted.statements >= 0);
        if (cancel) {
            QCOMPARE(page->Rows().RecordCount(), shownBefore);
            QCOMPARE(boxes.messages(), QStringList{kCancelledText});
            return;
        }
        if (whole) {
            // The first rows were painted, the rest read after them.
            QVERIFY(painted.rows < 300);
            QCOMPARE(page->Rows().RecordCount(), 300);
            QVERIFY(page->Rows().AllFetched());
        } else {
            QVERIFY(page->Rows().CanFetchMore());
            // The footer's statement ran after the rows were painted.
            QVERIFY(con.StatementCount() > painted.statements);
        }
        const qint64 after = con.StatementCount();
        const QString title = whole ? u"出库总数量"_s : u"总销售数量"_s;
        int qtyColumn = -1;
        for (int pos = 0; pos < grid->ColumnCount(); ++pos)
            if (grid->ColumnTitle(pos) == title)
                qtyColumn = pos;
        QVERIFY(qtyColumn >= 0);
        QCOMPARE(grid->ColumnFooterKind(qtyColumn), fvtSum);
        const int field = page->Rows().FieldIndex(grid->ColumnFieldName(qtyColumn));
        QVERIFY(field >= 0);
        QCOMPARE(grid->FooterText(qtyColumn),
                 RecordDisplayText(QVariant::fromValue(Money::FromRaw(qty)), page->Rows().Field(field)));
        QCOMPARE(con.StatementCount(), after);
        QVERIFY(boxes.messages().isEmpty());
    }

    // The overview shows at once, its tiles empty; the tiles are painted
    // with their figures before the trend and the lists are read.
    void overviewTilesFirst()
    {
        ProgramRoad road;
        QVERIFY(road.Start({}, true));
        QVERIFY(road.ShowMain());
        QVERIFY(QTest::qWaitForWindowExposed(road.main()));
        struct Painted : QObject {
            TfrmJYGK* page = nullptr;
            bool emptyShown = false, tilesShown = false, trendReadThen = true;
            bool eventFilter(QObject* o, QEvent* e) override
            {
                if (e->type() != QEvent::Paint || !page || !o->isWidgetType() ||
                    !page->isAncestorOf(static_cast<QWidget*>(o)))
                    return false;
                if (page->TileText(TOverviewTile::Sales).isEmpty()) {
                    emptyShown = true;
                } else if (!tilesShown) {
                    tilesShown = true;
                    trendReadThen = page->TrendRows().Active();
                }
                return false;
            }
        } painted;
        qApp->installEventFilter(&painted);
        QTimer probe;
        probe.setInterval(0);
        QObject::connect(&probe, &QTimer::timeout, [&] {
            if (!painted.page)
                painted.page = qobject_cast<TfrmJYGK*>(road.main()->OpenPage(u"TfrmJYGK"_s));
        });
        probe.start();
        auto* page = qobject_cast<TfrmJYGK*>(road.Open(u"mmJYGK"_s, u"TfrmJYGK"_s));
        QVERIFY(page);
        painted.page = page;
        QTRY_VERIFY(page->CustomerRows().Active());
        probe.stop();
        qApp->removeEventFilter(&painted);
        QVERIFY(painted.emptyShown);
        QVERIFY(painted.tilesShown);
        QVERIFY(!painted.trendReadThen);
        QCOMPARE(page->TileText(TOverviewTile::Sales), u"0.00"_s);
    }
};

JXC_TEST(FirstRowsTest)

} // namespace tst_FirstRowsTest
#include "tst_FirstRowsTest.moc"
