// The report pages' reader connection on the server, opened ahead right
// after the login: it is there before any page opens, logged in as the
// operator, and the first result read on demand reads through it (no second
// login) in its read-only transaction; an opening ahead that failed, or a
// reader the server ended before the first page, leaves the page to log in
// its reader itself; a 取消 of the main thread's work does not reach it.
#include "core/Progress.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "support/Fixtures.h"
#include "support/PgSession.h"
#include "support/ServerLogins.h"
#include "support/TestRegistry.h"

#include <QTest>
#include <QUuid>

namespace tst_ReaderAheadTest {

using namespace Qt::StringLiterals;
using testing_support::PgServer;

class ReaderAheadTest : public QObject {
    Q_OBJECT

    QString role_, db_;
    const QString password_ = u"op pw"_s;
    TEngine engine_ = TEngine::File;
    std::unique_ptr<TAdoConnection> admin_;

    TAdoConnection& admin()
    {
        if (!admin_) {
            admin_ = std::make_unique<TAdoConnection>();
            admin_->Open(PgServer::Params(u"postgres"_s));
        }
        return *admin_;
    }
    // The sessions of the operator's login on the account set, but `except`,
    // as "pid state" texts in the order of their pids.
    QStringList sessions(int except)
    {
        QStringList out;
        QSqlQuery q = admin().Exec(u"SELECT pid, state FROM pg_stat_activity WHERE datname = :db AND usename = :r "
                                   "AND pid <> :p ORDER BY pid"_s,
                                   {{u"db"_s, db_}, {u"r"_s, role_}, {u"p"_s, except}});
        while (q.next())
            out << q.value(0).toString() + u' ' + q.value(1).toString();
        return out;
    }
    // What a page does first: a result read on demand, here one that says
    // which session reads it, as whom, and whether its transaction is
    // read-only.
    struct TRead {
        int pid;
        QString who, readOnly;
    };
    static TRead readPage(TAdoConnection& con)
    {
        TRecordSet rs;
        rs.SetFetchBatch(100);
        rs.Open(con, u"SELECT pg_backend_pid() AS pid, session_user::text AS who, "
                     "current_setting('transaction_read_only') AS ro, g FROM generate_series(1, 1000) AS g"_s);
        if (!rs.CanFetchMore() || rs.RecordCount() != 100)
            throw EDatabaseError(u"the result was not read on demand"_s);
        return {int(rs.Value(0, u"pid"_s).toInt()), rs.Value(0, u"who"_s).toString(), rs.Value(0, u"ro"_s).toString()};
    }
    // The operator's session on a new account set.
    void login(TAdoConnection& con)
    {
        db_ = PgServer::CreateDatabase(u"reader"_s, QString());
        con.Open(testing_support::ServerParamsAs(db_, role_, password_));
    }

private Q_SLOTS:
    void initTestCase()
    {
        JXC_REQUIRE_PG();
        role_ = u"t_reader_"_s + QUuid::createUuid().toString(QUuid::Id128).left(10);
        testing_support::MakeServerLoginRole(admin(), role_, password_);
    }
    void init() { engine_ = gEngine; }
    void cleanup()
    {
        gEngine = engine_;
        if (!db_.isEmpty())
            PgServer::DropDatabase(db_);
        db_.clear();
    }
    void cleanupTestCase()
    {
        if (!role_.isEmpty())
            admin().Execute(u"DROP ROLE IF EXISTS %1"_s.arg(role_));
        admin_.reset();
    }

    // After the login the reader is there before any page opens, idle
    // outside any transaction, as the operator; the first page reads
    // through it, and no other session logs in.
    void firstPageFindsTheReaderReady()
    {
        gEngine = TEngine::Server;
        Tdm data;
        login(data.ADOCon);
        const int own = testing_support::BackendOf(data.ADOCon);
        QVERIFY(data.CompleteAfterLogin());
        QTRY_COMPARE(sessions(own).size(), 1);
        // Asked again meanwhile: the same opening, no second one.
        const std::shared_future<bool> ahead = OpenReaderAhead(data.ADOCon);
        QVERIFY(ahead.valid());
        QVERIFY(ahead.get());
        QCOMPARE(sessions(own).size(), 1);
        const QString reader = sessions(own).value(0);
        QVERIFY2(reader.endsWith(u" idle"_s), qPrintable(reader));
        const TRead read = readPage(data.ADOCon);
        QCOMPARE(QString::number(read.pid), reader.section(u' ', 0, 0));
        QCOMPARE(read.who, role_);
        QCOMPARE(read.readOnly, u"on"_s);
        QCOMPARE(sessions(own).size(), 1);
        // A second login on the same settings opens no second reader.
        QVERIFY(!OpenReaderAhead(data.ADOCon).valid());
        QCOMPARE(readPage(data.ADOCon).pid, read.pid);
    }

    // A reader that could not open ahead (the server took no new sessions
    // then), or that the server ended before the first page: the page logs
    // in its reader itself, as the operator, and reads without an error.
    void pageOpensTheReaderItself_data()
    {
        QTest::addColumn<bool>("refused");
        QTest::newRow("not opened ahead") << true;
        QTest::newRow("ended by the server") << false;
    }
    void pageOpensTheReaderItself()
    {
        QFETCH(bool, refused);
        TAdoConnection con;
        login(con);
        const int own = testing_support::BackendOf(con);
        const auto allow = [&](bool yes) {
            admin().Execute(u"ALTER DATABASE \"%1\" ALLOW_CONNECTIONS %2"_s.arg(db_, yes ? u"true"_s : u"false"_s));
        };
        if (refused)
            allow(false);
        std::shared_future<bool> ahead = OpenReaderAhead(con);
        QVERIFY(ahead.valid());
        QCOMPARE(ahead.get(), !refused);
        int ended = 0;
        if (refused) {
            allow(true);
            QVERIFY(sessions(own).isEmpty());
        } else {
            QCOMPARE(sessions(own).size(), 1);
            ended = sessions(own).value(0).section(u' ', 0, 0).toInt();
            testing_support::EndSession(ended);
        }
        const TRead read = readPage(con);
        QVERIFY(read.pid != own && read.pid != ended);
        QCOMPARE(read.who, role_);
        QCOMPARE(read.readOnly, u"on"_s);
        QCOMPARE(sessions(own), QStringList{QString::number(read.pid) + u" idle"_s});
    }

    // The work current on the main thread, cancelled, is no part of the
    // reader's opening on its own thread.
    void mainThreadsCancelLeavesTheReaderAlone()
    {
        TAdoConnection con;
        login(con);
        TProgress work(u"测试"_s);
        work.Cancel();
        std::shared_future<bool> ahead = OpenReaderAhead(con);
        QVERIFY(ahead.valid());
        QVERIFY(ahead.get());
    }
};

JXC_TEST(ReaderAheadTest)
} // namespace tst_ReaderAheadTest
#include "tst_ReaderAheadTest.moc"
