// The transaction guard on both engines: a commit stores the work; leaving
// the scope without one, by a return or by an exception, stores nothing
// and leaves no transaction open; the work's exception is the one that
// comes out, also when the rollback cannot run (the server session ended);
// a commit the engine refuses raises and leaves no transaction open; a
// guard that joins an open transaction leaves its ending to the owner.
#include "core/db/TTransaction.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/PgSession.h"
#include "support/TestRegistry.h"

#include <QTest>
#include <stdexcept>

namespace tst_TransactionTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

struct EWork : std::runtime_error {
    EWork() : std::runtime_error("the work's own failure") {}
};

void addUnit(TAdoConnection& con, const QString& name)
{
    con.Execute(u"INSERT INTO ZlDW (DWName) VALUES (:n)"_s, {{u"n"_s, name}});
}

QString units(TAdoConnection& con)
{
    QStringList out;
    QSqlQuery q = con.Exec(u"SELECT DWName FROM ZlDW ORDER BY DWName"_s);
    while (q.next())
        out << q.value(0).toString();
    return out.join(u',');
}

// The connection goes on as before: the next transaction stores its unit
// 件; the units stored afterwards.
QString storedNext(TAdoConnection& con)
{
    TTransaction tx(con);
    addUnit(con, u"件"_s);
    tx.Commit();
    return units(con);
}

} // namespace

class TransactionTest : public QObject {
    Q_OBJECT

    EngineAccountSet db_{u"txguard"_s};
    TAdoConnection* con_ = nullptr;

    void open(const QString& engine) { con_ = &db_.Open(engine, {u"ZlDW"_s}); }

private Q_SLOTS:
    void cleanup() { db_.Close(); }

    void commitStores_data() { AddEngineRows(); }
    void commitStores()
    {
        JXC_FETCH_ENGINE();
        open(engine);
        {
            TTransaction tx(*con_);
            QVERIFY(tx.Owns());
            addUnit(*con_, u"箱"_s);
            addUnit(*con_, u"盒"_s);
            tx.Commit();
            QVERIFY(!con_->InTransaction());
        }
        QCOMPARE(units(*con_), u"盒,箱"_s);
    }

    // By a return and by an exception of the work.
    void leavingWithoutCommitStoresNothing_data() { AddEngineRows(); }
    void leavingWithoutCommitStoresNothing()
    {
        JXC_FETCH_ENGINE();
        open(engine);
        const auto work = [&](bool throws) {
            TTransaction tx(*con_);
            addUnit(*con_, u"箱"_s);
            if (throws)
                throw EWork();
        };
        work(false);
        QVERIFY(!con_->InTransaction());
        QVERIFY_THROWS_EXCEPTION(EWork, work(true));
        QVERIFY(!con_->InTransaction());
        QCOMPARE(units(*con_), QString());
        QCOMPARE(storedNext(*con_), u"件"_s);
    }

    // The server session ended while the work ran: the rollback cannot
    // reach the server, and the work's own exception still comes out;
    // nothing is stored, and the connection works on.
    void workErrorOutlivesAFailingRollback()
    {
        JXC_REQUIRE_PG();
        open(u"pg"_s);
        const int pid = BackendOf(*con_);
        try {
            TTransaction tx(*con_);
            addUnit(*con_, u"箱"_s);
            EndSession(pid);
            throw EWork();
        } catch (const EWork&) {
        } catch (const std::exception& e) {
            QFAIL(e.what());
        }
        QVERIFY(!con_->InTransaction());
        // The failed rollback closed the connection: the next statement
        // opens it again, on a new session.
        QCOMPARE(units(*con_), QString());
        QVERIFY(BackendOf(*con_) != pid);
        QCOMPARE(storedNext(*con_), u"件"_s);
    }

    // A deferred key that the work left broken refuses the COMMIT itself.
    void refusedCommitRaisesAndEnds_data() { AddEngineRows(); }
    void refusedCommitRaisesAndEnds()
    {
        JXC_FETCH_ENGINE();
        open(engine);
        if (engine == u"sqlite"_s)
            con_->Execute(u"PRAGMA foreign_keys = ON"_s);
        con_->Execute(u"CREATE TABLE IF NOT EXISTS TxParent (id INTEGER PRIMARY KEY)"_s);
        con_->Execute(u"CREATE TABLE IF NOT EXISTS TxChild (id INTEGER REFERENCES TxParent (id) "
                      "DEFERRABLE INITIALLY DEFERRED)"_s);
        con_->Execute(u"DELETE FROM TxChild"_s);
        {
            TTransaction tx(*con_);
            addUnit(*con_, u"箱"_s);
            con_->Execute(u"INSERT INTO TxChild (id) VALUES (7)"_s);
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, tx.Commit());
            QVERIFY(!con_->InTransaction());
        }
        QCOMPARE(units(*con_), QString());
        QCOMPARE(con_->Scalar(u"SELECT COUNT(*) FROM TxChild"_s).toInt(), 0);
        QCOMPARE(storedNext(*con_), u"件"_s);
    }

    // A part that joins the open transaction neither commits nor rolls
    // back; without one open it is a transaction of its own.
    void joinLeavesTheEndToTheOwner_data() { AddEngineRows(); }
    void joinLeavesTheEndToTheOwner()
    {
        JXC_FETCH_ENGINE();
        open(engine);
        {
            TTransaction owner(*con_);
            {
                TTransaction part(*con_, TTransaction::JoinOpen);
                QVERIFY(!part.Owns());
                addUnit(*con_, u"箱"_s);
                part.Commit();
            }
            QVERIFY(con_->InTransaction());
            {
                TTransaction part(*con_, TTransaction::JoinOpen);
                addUnit(*con_, u"盒"_s);
            }
            QVERIFY(con_->InTransaction());
        }
        QCOMPARE(units(*con_), QString());
        {
            TTransaction alone(*con_, TTransaction::JoinOpen);
            QVERIFY(alone.Owns());
            addUnit(*con_, u"件"_s);
            alone.Commit();
            QVERIFY(!con_->InTransaction());
        }
        QCOMPARE(units(*con_), u"件"_s);
    }
};

JXC_TEST(TransactionTest)
} // namespace tst_TransactionTest

#include "tst_TransactionTest.moc"
