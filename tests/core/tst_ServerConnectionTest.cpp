// The server connection as a user meets it: a connection that the server
// ends (restart, a break on the network) is opened again by the next
// statement, which says so; a transaction open at the break stores nothing
// and the next save stores once; a connection that does not open says in
// Chinese what went wrong, the driver's text after it.
#include "core/db/TTransaction.h"
#include "core/db/TAdoConnection.h"
#include "support/Fixtures.h"
#include "support/PgSession.h"
#include "support/TestRegistry.h"
#include "TestDirs.h"

#include <QProcess>
#include <QTcpServer>
#include <QTemporaryFile>
#include <QTest>

namespace tst_ServerConnectionTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

int rowsOf(const QString& db)
{
    TAdoConnection c;
    c.Open(PgServer::Params(db));
    return c.Scalar(u"SELECT count(*) FROM ZlSpInfo"_s).toInt();
}

// One save: two goods rows in one transaction; `between` runs after the first.
void save(TAdoConnection& con, const std::function<void()>& between = {})
{
    TTransaction tx(con);
    con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00001', 'a')"_s);
    if (between)
        between();
    con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00002', 'b')"_s);
    tx.Commit();
}

int freePort()
{
    QTcpServer s;
    s.listen(QHostAddress::LocalHost, 0);
    return s.serverPort(); // closed again when `s` goes
}

} // namespace

class ServerConnectionTest : public QObject {
    Q_OBJECT

    QString db_;

private Q_SLOTS:
    void init()
    {
        JXC_REQUIRE_PG();
        db_ = PgServer::CreateDatabase(u"reconn"_s);
    }
    void cleanup()
    {
        if (!db_.isEmpty())
            PgServer::DropDatabase(db_);
        db_.clear();
    }

    // Between two actions: the first after the break says the connection
    // was opened again; the one after it works on a new session.
    void reconnectsBetweenActions()
    {
        TAdoConnection con;
        con.Open(PgServer::Params(db_));
        con.SetCommandTimeout(0);
        const int first = BackendOf(con);
        EndSession(first);
        try {
            con.Scalar(u"SELECT count(*) FROM ZlSpInfo"_s);
            QFAIL("a statement on an ended session succeeded");
        } catch (const EDatabaseError& e) {
            QVERIFY(e.IsConnectionLost());
            QCOMPARE(e.Message(), lost_connection::Reconnected);
        }
        QVERIFY(con.Connected());
        QVERIFY(BackendOf(con) != first);
        // The same settings: the command limit of the lost connection holds.
        QCOMPARE(con.Scalar(u"SHOW statement_timeout"_s).toString(), u"0"_s);
        save(con);
        QCOMPARE(rowsOf(db_), 2);
    }

    // During a save: nothing of it is stored, the connection is open again
    // and not in a transaction, and the save done again stores once.
    void saveCutInTheMiddleStoresNothing()
    {
        TAdoConnection con;
        con.Open(PgServer::Params(db_));
        const int pid = BackendOf(con);
        try {
            save(con, [&] { EndSession(pid); });
            QFAIL("the save went through a terminated session");
        } catch (const EDatabaseError& e) {
            QVERIFY(e.IsConnectionLost());
            QCOMPARE(e.Message(), lost_connection::NothingStored);
        }
        QVERIFY(!con.InTransaction());
        QCOMPARE(rowsOf(db_), 0);
        save(con);
        QCOMPARE(rowsOf(db_), 2);
    }

    // The server cannot be reached again at once: a clear message, never
    // the driver's; a later action opens the connection again by itself.
    void reopenFailsThenRecovers()
    {
        const QString role = u"cut_"_s + db_.right(12);
        TAdoConnection admin;
        admin.Open(PgServer::Params(u"postgres"_s));
        admin.Execute(u"CREATE ROLE %1 LOGIN PASSWORD 'pw'"_s.arg(role));
        TAdoConnection owner;
        owner.Open(PgServer::Params(db_));
        owner.Execute(u"GRANT SELECT ON ZlSpInfo TO %1"_s.arg(role));
        {
            TAdoConnection con;
            TConnectionParams p = PgServer::Params(db_);
            p.user = role;
            p.password = u"pw"_s;
            con.Open(p);
            admin.Execute(u"ALTER ROLE %1 NOLOGIN"_s.arg(role));
            EndSession(BackendOf(con));
            for (int attempt = 0; attempt < 2; ++attempt) {
                try {
                    con.Scalar(u"SELECT count(*) FROM ZlSpInfo"_s);
                    QFAIL("a statement ran without a session");
                } catch (const EDatabaseError& e) {
                    QVERIFY(e.IsConnectionLost());
                    QVERIFY2(e.Message().startsWith(lost_connection::Broken), qPrintable(e.Message()));
                }
                QVERIFY(!con.Connected());
            }
            admin.Execute(u"ALTER ROLE %1 LOGIN"_s.arg(role));
            QCOMPARE(con.Scalar(u"SELECT count(*) FROM ZlSpInfo"_s).toInt(), 0);
            QVERIFY(con.Connected());
        }
        owner.Execute(u"REVOKE ALL ON ZlSpInfo FROM %1"_s.arg(role));
        admin.Execute(u"DROP ROLE %1"_s.arg(role));
    }

    // The server's own refusals are no lost connection: the session stays,
    // also in a transaction the refusal has spoilt.
    void refusalsKeepTheSession()
    {
        TAdoConnection con;
        con.Open(PgServer::Params(db_));
        const int pid = BackendOf(con);
        {
            TTransaction tx(con);
            for (const QString& sql : {u"SELECT * FROM NoSuchTable"_s, u"SELECT 1"_s}) {
                try {
                    con.Scalar(sql);
                    QFAIL("a statement ran in a spoilt transaction");
                } catch (const EDatabaseError& e) {
                    QVERIFY(!e.IsConnectionLost());
                }
            }
            QVERIFY(con.InTransaction());
        }
        QVERIFY(!con.InTransaction());
        QCOMPARE(BackendOf(con), pid);
    }

    // A connection that does not open: what went wrong, in Chinese, with the
    // driver's text after it.
    void openFailures_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("message");
        QTest::newRow("wrong port") << u"port"_s << int(TDbErrorKind::ServerUnreachable)
                                    << u"无法连接到服务器 127.0.0.1 的端口 %1：服务器没有启动，或地址、端口不正确，或被防火墙阻挡。"_s;
        QTest::newRow("wrong password") << u"password"_s << int(TDbErrorKind::LoginRefused)
                                        << u"服务器拒绝登录：数据库用户名或密码不正确，或服务器不允许这台电脑登录。"_s;
        QTest::newRow("no password") << u"no password"_s << int(TDbErrorKind::LoginRefused)
                                     << u"服务器拒绝登录：数据库用户名或密码不正确，或服务器不允许这台电脑登录。"_s;
        QTest::newRow("unknown login") << u"user"_s << int(TDbErrorKind::LoginRefused)
                                       << u"服务器拒绝登录：数据库用户名或密码不正确，或服务器不允许这台电脑登录。"_s;
        QTest::newRow("missing database") << u"database"_s << int(TDbErrorKind::DatabaseMissing)
                                          << u"服务器上没有账套数据库“没有的账套”。"_s;
    }
    void openFailures()
    {
        QFETCH(QString, change);
        QFETCH(int, kind);
        QFETCH(QString, message);
        TConnectionParams p = PgServer::Params(db_);
        if (change == u"port") {
            p.port = freePort();
            message = message.arg(p.port);
        } else if (change == u"password") {
            p.password = u"wrong"_s;
        } else if (change == u"no password") {
            p.password.clear();
        } else if (change == u"user") {
            p.user = u"nobody_here"_s;
        } else {
            p.database = u"没有的账套"_s;
        }
        TAdoConnection con;
        try {
            con.Open(p);
            QFAIL("opened with wrong settings");
        } catch (const EDatabaseError& e) {
            QCOMPARE(int(e.Kind()), kind);
            const QStringList lines = e.Message().split(u'\n');
            QCOMPARE(lines.first(), message);
            // The driver's own words follow.
            QVERIFY2(lines.size() > 1 && !lines[1].trimmed().isEmpty(), qPrintable(e.Message()));
        }
        QVERIFY(!con.Connected());
    }

    // A server that stopped: nothing answers at its address any more.
    void stoppedServer()
    {
        QTemporaryFile env;
        QVERIFY(env.open());
        env.close();
        const QString pg = QStringLiteral(JXC_SOURCE_DIR "/scripts/pg");
        QCOMPARE(QProcess::execute(pg, {u"start"_s, env.fileName()}), 0);
        QVERIFY(env.open());
        TConnectionParams p;
        p.engine = TEngine::Server;
        for (const QByteArray& line : env.readAll().split('\n')) {
            const QString l = QString::fromUtf8(line);
            if (l.startsWith(u"JXC_PG_PORT="))
                p.port = l.mid(12).toInt();
            else if (l.startsWith(u"JXC_PG_USER="))
                p.user = l.mid(12);
            else if (l.startsWith(u"JXC_PG_PASSWORD="))
                p.password = l.mid(16);
        }
        env.close();
        p.host = u"127.0.0.1"_s;
        p.database = u"postgres"_s;
        TAdoConnection con;
        con.Open(p);
        QCOMPARE(QProcess::execute(pg, {u"stop"_s, env.fileName()}), 0);
        // The open connection finds its server gone and cannot open again.
        try {
            con.Scalar(u"SELECT 1"_s);
            QFAIL("a statement ran on a stopped server");
        } catch (const EDatabaseError& e) {
            QVERIFY(e.IsConnectionLost());
            QVERIFY2(e.Message().startsWith(lost_connection::Broken), qPrintable(e.Message()));
            // The driver's words follow, without an empty error code.
            const QString words = e.Message().mid(lost_connection::Broken.size()).trimmed();
            QVERIFY2(!words.isEmpty() && !words.endsWith(u"()"_s), qPrintable(e.Message()));
        }
        TAdoConnection again;
        try {
            again.Open(p);
            QFAIL("opened on a stopped server");
        } catch (const EDatabaseError& e) {
            QCOMPARE(e.Kind(), TDbErrorKind::ServerUnreachable);
            QVERIFY(e.Message().startsWith(u"无法连接到服务器 127.0.0.1 的端口 %1："_s.arg(p.port)));
        }
    }
};

JXC_TEST(ServerConnectionTest)

} // namespace tst_ServerConnectionTest
#include "tst_ServerConnectionTest.moc"
