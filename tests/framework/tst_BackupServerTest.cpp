// The exit backup on the server engine: the server's backup function dumps
// the account set into a server file that restores with the same rows, run
// by the program's own login role, which is no superuser; the server names
// the file (the account set and the server's time) and the box shows that
// name; a role without the right and an account set of another role are
// refused; the hosted link downloads the dump into the local backup folder. 取消 leaves no file on the server nor on this
// computer, asks whether the program ends, and the next backup runs.
#include "core/db/TTransaction.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TAdoConnection.h"
#include "framework/BackupService.h"
#include "support/CancelRuns.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "BackupProtocolServer.h"
#include "TestDirs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>
#include <optional>

namespace tst_BackupServerTest {

using namespace testing_support;

namespace {

const QDateTime kNow(QDate(2026, 3, 4), QTime(5, 6, 7));

QStringList goodsOf(const QString& database)
{
    TAdoConnection con;
    con.Open(PgServer::Params(database));
    QStringList out;
    QSqlQuery q = con.Exec(QStringLiteral("SELECT SpCode FROM ZlSpInfo ORDER BY SpCode"));
    while (q.next())
        out << q.value(0).toString();
    return out;
}

// As scripts/server installs it: owned by the administrator, the right to
// run it for `role` only.
void installBackupFunction(TAdoConnection& list, const QString& role)
{
    QFile f(QStringLiteral(JXC_SOURCE_DIR "/scripts/backup_account_set.sql"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QSqlQuery q(list.Database());
    QVERIFY2(q.exec(QString::fromUtf8(f.readAll())), qPrintable(q.lastError().text()));
    list.Execute(QStringLiteral("GRANT EXECUTE ON FUNCTION backup_account_set(text) TO %1").arg(role));
}

// The server's backup folder pinned on the function.
void pinFolder(const QString& listDb, const QString& folder)
{
    TAdoConnection admin;
    admin.Open(PgServer::Params(listDb));
    QString quoted = folder;
    quoted.replace(u'\'', QStringLiteral("''"));
    admin.Execute(QStringLiteral("ALTER FUNCTION backup_account_set(text) SET jxc.backup_folder = '%1'").arg(quoted));
}

TConnectionParams asRole(const QString& db, const QString& role)
{
    TConnectionParams p = PgServer::Params(db);
    p.user = role;
    p.password = QStringLiteral("pw");
    return p;
}

QString serverProgram(const QString& name)
{
    QStringList dirs = QDir(QStringLiteral("/usr/lib/postgresql")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(dirs.begin(), dirs.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
        const QString p = QStringLiteral("/usr/lib/postgresql/%1/bin/%2").arg(*it, name);
        if (QFileInfo(p).isExecutable())
            return p;
    }
    return name;
}

// A folder the server's own system user can write into.
QString openFolder(const QTemporaryDir& dir, const QString& sub)
{
    const QString path = dir.path() + u'/' + sub;
    QDir().mkpath(path);
    for (const QString& p : {dir.path(), path})
        QFile::setPermissions(p, QFileDevice::Permissions(0x7777));
    return path + u'/';
}

// The one file in `folder` (the backup the server named), or "".
QString onlyFile(const QString& folder)
{
    const QStringList files = QDir(folder).entryList(QDir::Files | QDir::Hidden);
    return files.size() == 1 ? folder + files.first() : QString();
}

// The server's name: the account set's, then the server's time to the second.
bool namedByServer(const QString& file, const QString& accountSet)
{
    const QString name = QFileInfo(file).fileName();
    const QString prefix = accountSet + QStringLiteral("_Dbak");
    if (!name.startsWith(prefix) || !name.endsWith(QStringLiteral(".Bak")))
        return false;
    const QDateTime at = QDateTime::fromString(name.mid(prefix.size(), 14), QStringLiteral("yyyyMMddhhmmss"));
    return at.isValid() && qAbs(at.secsTo(QDateTime::currentDateTime())) < 600;
}


} // namespace

class BackupServerTest : public QObject {
    Q_OBJECT

    QString account_, list_, role_;
    QTemporaryDir dir_;

private Q_SLOTS:
    void init()
    {
        JXC_REQUIRE_PG();
        account_ = PgServer::CreateDatabase(QStringLiteral("bk"));
        list_ = PgServer::CreateDatabase(QStringLiteral("bklist"), QStringLiteral("list"));
        // The program's login role: no superuser, the owner of its account set.
        role_ = QStringLiteral("shop_") + list_.right(12);
        {
            TAdoConnection admin;
            admin.Open(PgServer::Params(list_));
            // The function's pg_dump logs in on the server's own socket.
            const int peer = admin
                                 .Scalar(QStringLiteral("SELECT count(*) FROM pg_hba_file_rules WHERE type = 'local' "
                                                        "AND auth_method = 'peer'"))
                                 .toInt();
            if (peer == 0 && !PgServer::Required())
                QSKIP("the test server predates the socket login of scripts/pg");
            admin.Execute(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER PASSWORD 'pw'").arg(role_));
            admin.Execute(QStringLiteral("ALTER DATABASE %1 OWNER TO %2").arg(account_, role_));
            installBackupFunction(admin, role_);
        }
        delete dm;
        dm = new Tdm;
        dm->ADOMutilCon.Open(asRole(list_, role_));
        TAdoConnection acc;
        acc.Open(PgServer::Params(account_));
        for (const char* code : {"S00001", "S00002", "S00003"})
            acc.Execute(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES (:c, :c)"),
                        {{QStringLiteral("c"), QString::fromLatin1(code)}});
        AccountSetName = account_;
        gEngine = TEngine::Server;
        backup::Now = [] { return kNow; };
    }
    void cleanup()
    {
        backup::Now = [] { return QDateTime::currentDateTime(); };
        gEngine = TEngine::File;
        gLinkFlag = 1;
        delete dm;
        dm = nullptr;
        PgServer::DropDatabase(account_);
        PgServer::DropDatabase(list_);
        try {
            TAdoConnection admin;
            admin.Open(PgServer::Params(QStringLiteral("postgres")));
            admin.Execute(QStringLiteral("DROP ROLE IF EXISTS %1").arg(role_));
        } catch (const EDatabaseError&) {
        }
    }

    void dumpRestoresWithTheSameRows()
    {
        gLinkFlag = 1;
        gServerPath = openFolder(dir_, QStringLiteral("srv")).chopped(1); // without the final "/"
        pinFolder(list_, openFolder(dir_, QStringLiteral("srv/Backup")));
        QVERIFY(!dm->ADOMutilCon.Scalar(QStringLiteral("SELECT rolsuper FROM pg_roles WHERE rolname = current_user")).toBool());
        ModalDriver boxes;
        backup::ExitBackup();
        const QString file = onlyFile(gServerPath + QStringLiteral("/Backup/"));
        QVERIFY2(namedByServer(file, account_), qPrintable(file));
        QCOMPARE(boxes.messages(), QStringList{QStringLiteral("数据已成功备份至服务器电脑：") + file});
        QVERIFY(QFileInfo(file).size() > 0);

        const QString copy = PgServer::CreateDatabase(QStringLiteral("bkcopy"), QString());
        QProcess restore;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("PGPASSWORD"), qEnvironmentVariable("JXC_PG_PASSWORD"));
        restore.setProcessEnvironment(env);
        restore.start(serverProgram(QStringLiteral("pg_restore")),
                      {QStringLiteral("--no-owner"), QStringLiteral("-h"), qEnvironmentVariable("JXC_PG_HOST"),
                       QStringLiteral("-p"), qEnvironmentVariable("JXC_PG_PORT"), QStringLiteral("-U"),
                       qEnvironmentVariable("JXC_PG_USER"), QStringLiteral("-d"), copy, file});
        QVERIFY(restore.waitForFinished(60000));
        QVERIFY2(restore.exitCode() == 0, restore.readAllStandardError().constData());
        QCOMPARE(goodsOf(copy), goodsOf(account_));
        QCOMPARE(goodsOf(copy).size(), 3);
        PgServer::DropDatabase(copy);
    }

    // 取消 before the dump and while the dump's file is written (its pg_dump
    // held up by a lock on a table, so that it cannot end first): no file
    // in the server's backup folder, the account set as it was, a question
    // whose answer decides whether the program ends, and the next backup on
    // the same connection is taken.
    void cancelled_data()
    {
        QTest::addColumn<bool>("whileWriting");
        QTest::addColumn<bool>("goOn"); // the answer: go on working
        QTest::newRow("before the dump, go on") << false << true;
        QTest::newRow("while writing, end") << true << false;
        QTest::newRow("while writing, go on") << true << true;
    }
    void cancelled()
    {
        QFETCH(bool, whileWriting);
        QFETCH(bool, goOn);
        gLinkFlag = 1;
        gServerPath = openFolder(dir_, account_).chopped(1);
        const QString folder = openFolder(dir_, account_ + QStringLiteral("/Backup"));
        pinFolder(list_, folder);
        TAdoConnection acc;
        acc.Open(PgServer::Params(account_));
        const QMap<QString, QStringList> before = AllTables(acc);
        // Another workstation writing: its transaction is rolled back when
        // the case ends.
        std::optional<TTransaction> writing;
        if (whileWriting) {
            writing.emplace(acc);
            acc.Execute(QStringLiteral("LOCK TABLE ZlSpInfo IN ACCESS EXCLUSIVE MODE"));
        }
        bool sawFile = false;
        TProgress::SetPollHook([&](TProgress& p) {
            sawFile = sawFile || !QDir(folder).isEmpty();
            if (!whileWriting || sawFile)
                p.Cancel();
        });
        ModalDriver boxes;
        boxes.answers = {!goOn};
        QElapsedTimer clock;
        clock.start();
        const bool ends = backup::ExitBackup();
        const qint64 took = clock.elapsed();
        TProgress::SetPollHook({});
        writing.reset();
        QCOMPARE(ends, !goOn);
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY(boxes.shown.first().question);
        QVERIFY2(boxes.shown.first().message.startsWith(QStringLiteral("备份已取消，本次退出没有备份账套。")),
                 qPrintable(boxes.shown.first().message));
        QCOMPARE(sawFile, whileWriting);
        QVERIFY2(took < 5000, qPrintable(QStringLiteral("%1 ms").arg(took)));
        QCOMPARE(QDir(folder).entryList(QDir::Files | QDir::Hidden), QStringList());
        QCOMPARE(FirstDifference(AllTables(acc), before), QString());

        ModalDriver again;
        QVERIFY(backup::ExitBackup());
        const QString file = onlyFile(folder);
        QCOMPARE(again.messages(), QStringList{QStringLiteral("数据已成功备份至服务器电脑：") + file});
        QVERIFY(QFileInfo(file).size() > 0);
    }

    // The session with the list database ended since it was last used (a
    // restarted server): the backup is taken after the reconnection, and
    // when the connection cannot be opened again the box says that none
    // was taken.
    void afterReconnect_data()
    {
        QTest::addColumn<bool>("loginAgain");
        QTest::newRow("opened again") << true;
        QTest::newRow("not opened again") << false;
    }
    void afterReconnect()
    {
        QFETCH(bool, loginAgain);
        gLinkFlag = 1;
        const QString sub = loginAgain ? QStringLiteral("again") : QStringLiteral("not-again");
        gServerPath = openFolder(dir_, sub).chopped(1);
        const QString folder = openFolder(dir_, sub + QStringLiteral("/Backup"));
        pinFolder(list_, folder);
        const int pid = dm->ADOMutilCon.Scalar(QStringLiteral("SELECT pg_backend_pid()")).toInt();
        {
            TAdoConnection admin;
            admin.Open(PgServer::Params(list_));
            if (!loginAgain)
                admin.Execute(QStringLiteral("ALTER ROLE %1 NOLOGIN").arg(role_));
            admin.Execute(QStringLiteral("SELECT pg_terminate_backend(%1, 10000)").arg(pid));
        }
        ModalDriver boxes;
        QString plain; // the platform's plain box says why
        boxes.onDialog = [&](QDialog& d) {
            if (auto* m = qobject_cast<QMessageBox*>(&d))
                plain = m->text();
            return int(QDialog::Accepted);
        };
        backup::ExitBackup();
        if (loginAgain) {
            const QString file = onlyFile(folder);
            QCOMPARE(boxes.messages(), QStringList{QStringLiteral("数据已成功备份至服务器电脑：") + file});
            QVERIFY(QFileInfo(file).size() > 0);
        } else {
            QCOMPARE(boxes.shown.size(), 1);
            QVERIFY2(plain.startsWith(QStringLiteral("本次退出没有备份账套。\n与服务器的连接已断开")), qPrintable(plain));
            QVERIFY(QDir(folder).isEmpty());
        }
    }

    // Refusals, before anything is written: a role without the right to
    // run the function, and an account set the caller does not own.
    void refusals_data()
    {
        QTest::addColumn<bool>("granted"); // the right to run the function, not the owner
        QTest::addColumn<QString>("message");
        QTest::newRow("no right") << false << QStringLiteral("只有服务器管理员可以备份账套。\n");
        QTest::newRow("not the owner") << true << QStringLiteral("只有服务器管理员可以备份账套。");
    }
    void refusals()
    {
        QFETCH(bool, granted);
        QFETCH(QString, message);
        const QString folder = openFolder(dir_, QStringLiteral("refuse"));
        pinFolder(list_, folder);
        const QString other = QStringLiteral("other_") + list_.right(12);
        {
            TAdoConnection admin;
            admin.Open(PgServer::Params(list_));
            admin.Execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw'").arg(other));
            if (granted)
                admin.Execute(QStringLiteral("GRANT EXECUTE ON FUNCTION backup_account_set(text) TO %1").arg(other));
            dm->ADOMutilCon.Open(asRole(list_, other));
        }
        QString error;
        try {
            backup::RunServerBackup();
        } catch (const EDatabaseError& e) {
            error = e.Message();
        }
        dm->ADOMutilCon.Close();
        {
            TAdoConnection admin;
            admin.Open(PgServer::Params(list_));
            admin.Execute(QStringLiteral("DROP OWNED BY %1").arg(other));
            admin.Execute(QStringLiteral("DROP ROLE %1").arg(other));
        }
        QVERIFY2(error.contains(message), qPrintable(error));
        QVERIFY(QDir(folder).isEmpty());
    }

    void hostedLinkDownloadsTheDump()
    {
        gLinkFlag = 3;
        CurUserCode = QStringLiteral("admin");
        backup::HostedServerBackupFolder() = openFolder(dir_, QStringLiteral("hosted"));
        pinFolder(list_, backup::HostedServerBackupFolder());
        gAutoDir = dir_.path() + QStringLiteral("/local");
        QDir().mkpath(gAutoDir);
        BackupProtocolServer server;
        server.payloadFor = [](const QByteArray& name) {
            QFile f(backup::HostedServerBackupFolder() + QString::fromUtf8(name));
            return f.open(QIODevice::ReadOnly) ? BackupPayload(f.readAll()) : QByteArray();
        };
        backup::DownloadTarget().host = QStringLiteral("127.0.0.1");
        backup::DownloadTarget().port = server.port();
        qint64 maximum = -1, steps = 0;
        bool hidden = false;
        backup::TProgress progress{[&](qint64 m) { maximum = m; }, [&](qint64 n) { steps += n; },
                                   [&] { hidden = true; }};
        ModalDriver boxes;
        backup::ExitBackup(progress);
        backup::DownloadTarget() = {};
        const QString name = QFileInfo(onlyFile(backup::HostedServerBackupFolder())).fileName();
        QVERIFY2(namedByServer(name, account_), qPrintable(name));
        const QString local = gAutoDir + u'/' + name;
        QCOMPARE(boxes.messages(), QStringList{QStringLiteral("数据已成功下载至：") + local});
        QFile a(local), b(backup::HostedServerBackupFolder() + name);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(a.readAll(), b.readAll());
        QCOMPARE(steps, maximum);
        QVERIFY(hidden);
        QCOMPARE(server.lines.first(), name.toUtf8());
    }
};

JXC_TEST(BackupServerTest)

} // namespace tst_BackupServerTest
#include "tst_BackupServerTest.moc"
