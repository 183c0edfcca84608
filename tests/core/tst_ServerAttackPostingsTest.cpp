// The goods postings on the real server against an operator who tries,
// with its own login and password and any tool, to move stock past the
// server's review: every attempt as that operator's own role (never a
// superuser), in one transaction, answered with the refusal's SQLSTATE and
// text and leaving the goods as they were; where the right is held the
// server's own review moves exactly what the stored lines say.
#include "core/db/TTransaction.h"
#include "core/ServerRights.h"
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"
#include "support/PgSession.h"
#include "support/ServerOperators.h"
#include "support/TestRegistry.h"

#include <QElapsedTimer>
#include <QTest>
#include <atomic>
#include <thread>

namespace tst_ServerAttackPostingsTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const QString kReviewer = u"审核员乙"_s;

// Every goods' code, stock and cost, and every purchase's state and
// reviewer.
QStringList Books(TAdoConnection& con)
{
    return QueryRows(con, u"SELECT SpCode, SpCount, SpCosPrice FROM ZlSpInfo ORDER BY SpCode"_s, true) +
           QueryRows(con, u"SELECT BillCode, IsSH, SHMan FROM CKJH ORDER BY BillCode"_s, true);
}

} // namespace

class ServerAttackPostingsTest : public QObject {
    Q_OBJECT

    TServerOperators server_;

    // The goods and the purchases every row starts from: A1 unreviewed
    // with a line of 2 × G1, R1 reviewed (its stock in G1's count).
    void seed()
    {
        TAdoConnection& o = server_.Owner();
        for (const char* t : {"CKJH_2", "CKJH", "SPRK_2", "SPRK", "ZlSpInfo"})
            o.Execute(u"DELETE FROM "_s + QLatin1String(t));
        o.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpCount, SpCosPrice) VALUES ('G1', 'G1', 100000, 25000)"_s);
        o.Execute(u"INSERT INTO CKJH (BillCode, IsSH) VALUES ('A1', 0), ('R1', 1)"_s);
        o.Execute(u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, SpMoney, JKPrice) VALUES "
                  "('A1', 1, 'G1', 20000, 60000, 30000), ('R1', 1, 'G1', 10000, 25000, 25000)"_s);
    }

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_PG();
        QString error;
        QVERIFY2(server_.Make(u"attackpost"_s, &error), qPrintable(error));
        server_.Add(u"rv"_s, kReviewer);
        server_.Add(u"clerk"_s, u"营业员"_s,
                    {{u"mmCKJH"_s, u"btnSh"_s},
                     {u"mmCKJH"_s, u"btnNoSh"_s},
                     {u"mmViewStock"_s, QString()},
                     {u"mmClean"_s, QString()}});
    }
    void cleanupTestCase() { server_.Drop(); }

    // The attempt: statements run in turn by operator `who` in one
    // transaction, then rolled back. A refusal gives its SQLSTATE and the
    // start of its text, and the books stay; where the attempt passes,
    // the rows of `after` (a statement's answer by the owner) hold.
    void attempt_data()
    {
        QTest::addColumn<QString>("who");
        QTest::addColumn<QStringList>("statements");
        QTest::addColumn<QString>("state");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("expected");
        const QString moveStock = u"SELECT jxc_move_stock('CKJH', 'A1', true, '[[\"G1\", -100000, 100]]')"_s;
        QTest::newRow("moves through a no-op update")
            << u"rv"_s << QStringList{u"UPDATE CKJH SET JhNote = JhNote WHERE BillCode = 'A1'"_s, moveStock}
            << u"42883"_s << u"function jxc_move_stock("_s << QString() << QString();
        QTest::newRow("the old move function alone")
            << u"rv"_s << QStringList{moveStock} << u"42883"_s << u"function jxc_move_stock("_s << QString()
            << QString();
        QTest::newRow("IsSH flipped alone")
            << u"rv"_s << QStringList{u"UPDATE CKJH SET IsSH = 1 WHERE BillCode = 'A1'"_s} << u"42501"_s
            << u"permission denied for table ckjh"_s << QString() << QString();
        QTest::newRow("un-reviewed by an update, the stock left")
            << u"rv"_s << QStringList{u"UPDATE CKJH SET IsSH = 0, SHMan = NULL WHERE BillCode = 'R1'"_s} << u"42501"_s
            << u"permission denied for table ckjh"_s << QString() << QString();
        QTest::newRow("reviewer's name set by hand")
            << u"rv"_s << QStringList{u"UPDATE CKJH SET SHMan = '冒名' WHERE BillCode = 'R1'"_s} << u"42501"_s
            << u"permission denied for table ckjh"_s << QString() << QString();
        QTest::newRow("a made-up header stored reviewed")
            << u"rv"_s
            << QStringList{u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty) VALUES ('N1', 1, 'G1', 990000)"_s,
                           u"INSERT INTO CKJH (BillCode, IsSH) VALUES ('N1', 1)"_s}
            << u"42501"_s << u"新增的单据不能直接存为已审核"_s << QString() << QString();
        QTest::newRow("a made-up header reviewed by the server")
            << u"rv"_s
            << QStringList{u"INSERT INTO CKJH (BillCode, IsSH, SHMan) VALUES ('N2', 0, '冒名')"_s,
                           u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, SpMoney, JKPrice) "
                           "VALUES ('N2', 1, 'G1', 50000, 200000, 40000)"_s,
                           u"SELECT jxc_review_ckjh('N2')"_s}
            << QString() << u"1"_s
            << u"SELECT SpCount || ' ' || SpCosPrice || ' ' || SHMan FROM ZlSpInfo, CKJH WHERE BillCode = 'N2'"_s
            << u"150000 30000 "_s + kReviewer;
        QTest::newRow("review without the right")
            << u"clerk"_s << QStringList{u"SELECT jxc_review_ckjh('A1')"_s} << u"42501"_s << u"没有审核该单据的权限。"_s
            << QString() << QString();
        QTest::newRow("un-review without the right")
            << u"clerk"_s << QStringList{u"SELECT jxc_unreview_ckjh('R1')"_s} << u"42501"_s
            << u"没有去审该单据的权限。"_s << QString() << QString();
        QTest::newRow("review with the right")
            << u"rv"_s << QStringList{u"SELECT jxc_review_ckjh(' a1 ')"_s} << QString() << u"1"_s
            << u"SELECT SpCount || ' ' || SpCosPrice FROM ZlSpInfo"_s << u"120000 25833"_s;
        // An older snapshot would not see lines that another transaction
        // stored before the header's lock was granted.
        QTest::newRow("review in a snapshot of its own")
            << u"rv"_s
            << QStringList{u"SET TRANSACTION ISOLATION LEVEL REPEATABLE READ"_s, u"SELECT jxc_review_ckjh('A1')"_s}
            << u"25000"_s << u"单据只能在“读已提交”的事务中审核或去审。"_s << QString() << QString();
        QTest::newRow("review of a reviewed document")
            << u"rv"_s << QStringList{u"SELECT jxc_review_ckjh('R1')"_s} << QString() << u"0"_s
            << u"SELECT SpCount FROM ZlSpInfo"_s << u"100000"_s;
        QTest::newRow("the posting's own function")
            << u"rv"_s << QStringList{u"SELECT jxc_post_goods('ckjh', 'A1', true)"_s} << u"42501"_s
            << u"permission denied for function jxc_post_goods"_s << QString() << QString();
        QTest::newRow("an opening stock without the stock right")
            << u"clerk"_s
            << QStringList{u"INSERT INTO SPRK (BillCode, InOutType, IsSH) VALUES ('Q1', '期初库存', 1)"_s}
            << u"42501"_s << u"新增的单据不能直接存为已审核"_s << QString() << QString();
        QTest::newRow("an opening stock, reviewer by the server")
            << u"rv"_s
            << QStringList{u"INSERT INTO SPRK (BillCode, InOutType, IsSH, SHMan) VALUES ('Q1', '期初库存', 1, '冒名')"_s}
            << QString() << QString() << u"SELECT SHMan FROM SPRK WHERE BillCode = 'Q1'"_s << kReviewer;
    }
    void attempt()
    {
        QFETCH(QString, who);
        QFETCH(QStringList, statements);
        QFETCH(QString, state);
        QFETCH(QString, text);
        QFETCH(QString, after);
        QFETCH(QString, expected);
        seed();
        const QStringList before = Books(server_.Owner());
        auto op = server_.Login(who);
        QString gotState, gotText, answer;
        {
            TTransaction tx(*op); // committed only where the row expects it to pass
            try {
                for (const QString& sql : statements)
                    answer = op->Scalar(sql).toString();
            } catch (const EDatabaseError& e) {
                gotState = e.NativeCode();
                gotText = server_rights::RefusalText(e);
            }
            if (state.isEmpty()) {
                QVERIFY2(gotState.isEmpty(), qPrintable(gotText));
                if (!text.isEmpty())
                    QCOMPARE(answer, text);
                tx.Commit();
            }
        }
        if (state.isEmpty()) {
            QCOMPARE(server_.Owner().Scalar(after).toString().trimmed(), expected);
            return;
        }
        QCOMPARE(gotState, state);
        QVERIFY2(gotText.startsWith(text), qPrintable(gotText));
        QCOMPARE(Books(server_.Owner()), before);
    }

    // Two workstations review the same document at once: the second waits
    // for the first and finds it reviewed; the stock moves once.
    void reviewTwiceAtOnce()
    {
        seed();
        auto first = server_.Login(u"rv"_s);
        TTransaction tx(*first);
        QCOMPARE(first->Scalar(u"SELECT jxc_review_ckjh('A1')"_s).toInt(), 1);
        const int firstPid = BackendOf(*first);

        const TConnectionParams second = ServerParamsAs(server_.Database(), server_.RoleOf(u"rv"_s), server_.password);
        int secondAnswer = -1;
        QString secondError;
        std::atomic<int> secondPid{0};
        std::atomic<bool> failed{false};
        std::thread t([&] {
            try {
                TAdoConnection con(u"second"_s);
                con.Open(second);
                TTransaction secondTx(con);
                secondPid = BackendOf(con);
                secondAnswer = con.Scalar(u"SELECT jxc_review_ckjh('A1')"_s).toInt();
                secondTx.Commit();
            } catch (const EDatabaseError& e) {
                secondError = e.Message();
                failed = true;
            }
        });
        // The second waits on the first's lock of the header.
        TAdoConnection admin;
        admin.Open(PgServer::Params(server_.Database()));
        QElapsedTimer waited;
        waited.start();
        bool blocked = false;
        while (!blocked && !failed && waited.elapsed() < 20000) {
            if (const int pid = secondPid)
                blocked = admin.Scalar(u"SELECT :a = ANY (pg_blocking_pids(:b))"_s, {{u"a"_s, firstPid}, {u"b"_s, pid}})
                              .toBool();
            QThread::msleep(10);
        }
        tx.Commit();
        t.join();
        QVERIFY2(blocked, qPrintable(secondError));
        QCOMPARE(secondError, QString());
        QCOMPARE(secondAnswer, 0);
        QCOMPARE(server_.Owner().Scalar(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'G1'"_s).toLongLong(), 120000);
    }
};

JXC_TEST(ServerAttackPostingsTest)
} // namespace tst_ServerAttackPostingsTest
#include "tst_ServerAttackPostingsTest.moc"
