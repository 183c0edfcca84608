// The exit backup on the server engine: the server's backup function dumps
// the account set into a server file that restores with the same rows, only
// the server's administrator may run it, and the hosted link downloads the
// dump into the local backup folder.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TAdoConnection.h"
#include "framework/BackupService.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "BackupProtocolServer.h"

#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QProcess>
#include <QSqlError>
#include <QTemporaryDir>
#include <QTest>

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

void installBackupFunction(TAdoConnection& list)
{
    QFile f(QStringLiteral(JXC_SOURCE_DIR "/scripts/backup_account_set.sql"));
    QVERIFY(f.open(QIODevice::ReadOnly));
    QSqlQuery q(list.Database());
    QVERIFY2(q.exec(QString::fromUtf8(f.readAll())), qPrintable(q.lastError().text()));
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


} // namespace

class BackupServerTest : public QObject {
    Q_OBJECT

    QString account_, list_;
    QTemporaryDir dir_;

private Q_SLOTS:
    void init()
    {
        JXC_REQUIRE_PG();
        account_ = PgServer::CreateDatabase(QStringLiteral("bk"));
        list_ = PgServer::CreateDatabase(QStringLiteral("bklist"), QStringLiteral("list"));
        delete dm;
        dm = new Tdm;
        dm->ADOMutilCon.Open(PgServer::Params(list_));
        // The function's pg_dump logs in on the server's own socket.
        const int peer = dm->ADOMutilCon
                             .Scalar(QStringLiteral("SELECT count(*) FROM pg_hba_file_rules WHERE type = 'local' "
                                                    "AND auth_method = 'peer'"))
                             .toInt();
        if (peer == 0 && !PgServer::Required())
            QSKIP("the test server predates the socket login of scripts/pg");
        installBackupFunction(dm->ADOMutilCon);
        TAdoConnection acc;
        acc.Open(PgServer::Params(account_));
        for (const char* code : {"S00001", "S00002", "S00003"})
            acc.Execute(QStringLiteral("INSERT INTO ZlSpInfo (SpCode, SpName) VALUES (:c, :c)"),
                        {{QStringLiteral("c"), QString::fromLatin1(code)}});
        AccountSetName = account_;
        gDBType = DB_SERVER;
        backup::Now = [] { return kNow; };
    }
    void cleanup()
    {
        backup::Now = [] { return QDateTime::currentDateTime(); };
        gDBType = DB_SQLITE;
        gLinkFlag = 1;
        delete dm;
        dm = nullptr;
        PgServer::DropDatabase(account_);
        PgServer::DropDatabase(list_);
    }

    void dumpRestoresWithTheSameRows()
    {
        gLinkFlag = 1;
        gServerPath = openFolder(dir_, QStringLiteral("srv")).chopped(1); // without the final "/"
        openFolder(dir_, QStringLiteral("srv/Backup"));
        const QString file = gServerPath + QStringLiteral("/Backup/") + account_ + QStringLiteral("_Dbak20260304050607.Bak");
        ModalDriver boxes;
        backup::ExitBackup();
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

        // The same name again: the server refuses to overwrite; a plain message.
        ModalDriver again;
        backup::ExitBackup();
        QCOMPARE(again.shown.size(), 1);
        QCOMPARE(again.shown.first().objectName, QStringLiteral("PlainMessage"));
    }

    void onlyTheAdministrator()
    {
        const QString role = QStringLiteral("clerk_") + list_.right(12);
        dm->ADOMutilCon.Execute(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'pw'").arg(role));
        QString error;
        {
            TAdoConnection clerk;
            TConnectionParams p = PgServer::Params(list_);
            p.user = role;
            p.password = QStringLiteral("pw");
            clerk.Open(p);
            try {
                clerk.Exec(QStringLiteral("SELECT backup_account_set(:a, :f)"),
                           {{QStringLiteral("a"), account_}, {QStringLiteral("f"), QStringLiteral("/tmp/x.Bak")}});
            } catch (const EDatabaseError& e) {
                error = e.Message();
            }
        }
        dm->ADOMutilCon.Execute(QStringLiteral("DROP ROLE %1").arg(role));
        QVERIFY2(error.contains(QStringLiteral("permission denied")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(QStringLiteral("/tmp/x.Bak")));
    }

    void hostedLinkDownloadsTheDump()
    {
        gLinkFlag = 3;
        CurUserCode = QStringLiteral("admin");
        backup::HostedServerBackupFolder() = openFolder(dir_, QStringLiteral("hosted"));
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
        const QString name = QStringLiteral("DBK_") + account_ + QStringLiteral("_Dbak20260304050607.Bak");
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
#include "tst_BackupServerTest.moc"
