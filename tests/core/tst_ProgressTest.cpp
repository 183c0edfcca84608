// Long work and 取消 on both engines: a statement that runs is stopped on
// the engine and raises ECancelled, its transaction rolls back and the
// connection goes on working; a statement after 取消 does not run; nothing
// can run a statement of its own while the work's statement runs. The
// window shows only after half a second, and its 取消 stops the work.
#include "core/db/TTransaction.h"
#include "ui/UnitProcess.h"
#include "support/CancelRuns.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/TestRegistry.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

namespace tst_ProgressTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

class ProgressTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{u"progress"_s};

    TAdoConnection& open(const QString& engine)
    {
        if (engine == u"pg"_s && !PgServer::Configured())
            return db_.Open(u"sqlite"_s); // the test itself skips
        return db_.Open(engine, {u"ZlBank"_s});
    }

    // A statement that runs for many seconds unless stopped.
    static QString longStatement(const TAdoConnection& con)
    {
        return con.Engine() == TEngine::Server ? u"SELECT pg_sleep(30)"_s
                                   : u"WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 400000000) "
                                     u"SELECT COUNT(*) FROM n"_s;
    }

private Q_SLOTS:
    void cleanup()
    {
        TProgress::SetPollHook({});
        db_.Close();
    }

    // 取消 while the engine works on a statement inside a transaction: the
    // statement ends at once with ECancelled, the row written before it is
    // rolled back, and the connection runs the next statement.
    void runningStatementStops_data() { AddEngineRows(); }
    void runningStatementStops()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = open(engine);
        QElapsedTimer clock;
        bool started = false;
        TProgress::SetPollHook([&](TProgress& p) {
            if (TProgress::InsideStatement() && !started) {
                started = true;
                clock.start();
            }
            if (started && clock.elapsed() > 200)
                p.Cancel();
        });
        bool cancelled = false;
        QElapsedTimer total;
        total.start();
        try {
            TProgress work(u"测试"_s);
            // Rolled back while the cancelled work is still current.
            TTransaction tx(con);
            con.Execute(u"INSERT INTO ZlBank (BankName, BankCode) VALUES ('A', 'A')"_s);
            con.Scalar(longStatement(con));
        } catch (const ECancelled& e) {
            cancelled = true;
            QCOMPARE(e.Message(), u"已取消。"_s);
            QCOMPARE(e.Kind(), TDbErrorKind::Cancelled);
        }
        TProgress::SetPollHook({});
        QVERIFY(started);
        QVERIFY(cancelled);
        QVERIFY2(total.elapsed() < 5000, qPrintable(QString::number(total.elapsed())));
        QVERIFY(!con.InTransaction());
        QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM ZlBank"_s).toInt(), 0);
        // Out of the transaction for real, and nothing of the cancel is left
        // over for the next statements.
        TTransaction tx(con);
        con.Execute(u"INSERT INTO ZlBank (BankName, BankCode) VALUES ('B', 'B')"_s);
        tx.Commit();
        QCOMPARE(con.Scalar(u"SELECT BankCode FROM ZlBank"_s).toString(), u"B"_s);
    }

    // After 取消 no statement starts: pressed once the first of two
    // statements has ended, the first stays stored and the second never
    // runs. A work that is not cancelled runs its statements as without it;
    // outside any work nothing changes.
    void statementAfterCancelDoesNotRun_data() { AddEngineRows(); }
    void statementAfterCancelDoesNotRun()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = open(engine);
        const auto insert = [&con](const QString& code) {
            con.Execute(u"INSERT INTO ZlBank (BankName, BankCode) VALUES (:c, :c)"_s, {{u"c"_s, code}});
        };
        // 取消 at the first check after A has ended, the one before B. The
        // checks are not counted: a statement that takes longer than a poll
        // (a loaded machine) is checked while it runs as well, and a 取消
        // there stops A itself (runningStatementStops).
        bool firstEnded = false;
        TProgress::SetPollHook([&](TProgress& p) {
            if (firstEnded && !TProgress::InsideStatement())
                p.Cancel();
        });
        bool cancelled = false;
        try {
            TProgress work(u"测试"_s);
            insert(u"A"_s);
            firstEnded = true;
            insert(u"B"_s);
        } catch (const ECancelled&) {
            cancelled = true;
        }
        TProgress::SetPollHook({});
        QVERIFY(cancelled);
        QVERIFY(!RunCancelledAt(0, [&] { insert(u"C"_s); }));
        insert(u"D"_s);
        QSqlQuery q = con.Exec(u"SELECT BankCode FROM ZlBank ORDER BY BankCode"_s);
        QStringList codes;
        while (q.next())
            codes << q.value(0).toString();
        QCOMPARE(codes, (QStringList{u"A"_s, u"C"_s, u"D"_s}));
    }

    // A timer (or a click) whose message gets through while the work's
    // statement runs cannot run a statement of its own inside it.
    void noStatementInsideARunningOne_data() { AddEngineRows(); }
    void noStatementInsideARunningOne()
    {
        QFETCH(QString, engine);
        if (engine == u"pg"_s)
            JXC_REQUIRE_PG();
        TAdoConnection& con = open(engine);
        QString refused;
        bool tried = false;
        TProgress::SetPollHook([&](TProgress& p) {
            if (!TProgress::InsideStatement())
                return;
            if (!tried) {
                tried = true;
                try {
                    con.Execute(u"INSERT INTO ZlBank (BankName, BankCode) VALUES ('X', 'X')"_s);
                } catch (const EDatabaseError& e) {
                    refused = e.Message();
                }
            }
            p.Cancel();
        });
        try {
            TProgress work(u"测试"_s);
            con.Scalar(longStatement(con));
        } catch (const ECancelled&) {
        }
        TProgress::SetPollHook({});
        QVERIFY(tried);
        QCOMPARE(refused, u"另一项操作正在进行，请稍后再试。"_s);
        QCOMPARE(con.Scalar(u"SELECT COUNT(*) FROM ZlBank"_s).toInt(), 0);
    }

    // Work under half a second shows no window; longer work shows it with
    // its count, and its 取消 stops the work at the next check.
    void windowOnlyAfterHalfASecond()
    {
        // The clock starts before the work, so that a window seen while it
        // reads under the threshold came too early, however slowly the loop
        // runs on a busy machine.
        bool seenEarly = false;
        {
            QElapsedTimer t;
            t.start();
            TProgress work(u"短的工作"_s);
            work.SetStage(u"正在计算..."_s, 100);
            for (int i = 0; t.elapsed() < 350; ++i) {
                QTest::qWait(5);
                work.SetDone(i % 100);
                if (TfrmProgress::Current() && t.elapsed() < TProgress::kShowAfterMs)
                    seenEarly = true;
            }
        }
        QVERIFY(!seenEarly);

        bool cancelled = false;
        QString shownCount;
        try {
            TProgress work(u"长的工作"_s);
            work.SetStage(u"正在计算..."_s, 1000);
            QElapsedTimer t;
            t.start();
            for (int i = 0; t.elapsed() < 5000; ++i) {
                QTest::qWait(5);
                work.SetDone(i);
                if (TfrmProgress* w = TfrmProgress::Current(); w && w->isVisible()) {
                    QVERIFY(t.elapsed() >= TProgress::kShowAfterMs);
                    if (shownCount.isEmpty()) {
                        shownCount = w->lblCount->text();
                        QCOMPARE(w->pbWork->maximum(), 1000);
                        QVERIFY(w->isModal());
                        w->btnCancel->click();
                    }
                }
            }
        } catch (const ECancelled&) {
            cancelled = true;
        }
        QVERIFY(cancelled);
        QVERIFY2(shownCount.startsWith(u"已完成 "_s) && shownCount.endsWith(u" / 1,000"_s), qPrintable(shownCount));
        QVERIFY(!TfrmProgress::Current());
    }

    // The count the window shows: items with their total, bytes in their
    // unit, the count alone while the total is not known.
    void countText_data()
    {
        QTest::addColumn<int>("unit");
        QTest::addColumn<qint64>("total");
        QTest::addColumn<qint64>("done");
        QTest::addColumn<QString>("expected");
        QTest::newRow("items") << 0 << qint64(5000) << qint64(1234) << u"1,234 / 5,000"_s;
        QTest::newRow("unknown total") << 0 << qint64(-1) << qint64(87) << u"87"_s;
        QTest::newRow("nothing yet") << 0 << qint64(-1) << qint64(0) << QString();
        QTest::newRow("bytes") << 1 << qint64(3 * 1024 * 1024 + 400 * 1024) << qint64(1024 * 1024 + 200 * 1024)
                               << u"1.2 MB / 3.4 MB"_s;
        QTest::newRow("small bytes") << 1 << qint64(2048) << qint64(512) << u"0.5 KB / 2.0 KB"_s;
    }
    void countText()
    {
        QFETCH(int, unit);
        QFETCH(qint64, total);
        QFETCH(qint64, done);
        QFETCH(QString, expected);
        TProgress work;
        work.SetStage(u"x"_s, total, unit ? TProgressUnit::Bytes : TProgressUnit::Items);
        work.SetDone(done);
        QCOMPARE(work.CountText(), expected);
    }
};

JXC_TEST(ProgressTest)

} // namespace tst_ProgressTest
#include "tst_ProgressTest.moc"
