// scripts/server on a cluster of its own in a temporary folder, run twice:
// the program's role (no superuser), MutilDB and the account sets, the LAN
// login, the backup function, folder and OtherInfo row are there once; the
// backup through the program's role restores.
#include "core/db/TAdoConnection.h"
#include "support/TestRegistry.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

using namespace Qt::StringLiterals;

namespace {

const QString kRole = u"jxc_shop"_s;
const QString kPassword = u"柜台 pass'1"_s;
const QString kLan = u"192.168.77.0/24"_s;

QString serverProgram(const QString& name)
{
    QStringList dirs = QDir(u"/usr/lib/postgresql"_s).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    std::sort(dirs.begin(), dirs.end(), [](const QString& a, const QString& b) { return a.toInt() < b.toInt(); });
    return dirs.isEmpty() ? name : u"/usr/lib/postgresql/%1/bin/%2"_s.arg(dirs.last(), name);
}

// The generator of the same build: beside the test program or one folder up.
QString mkdb()
{
    const QString dir = QCoreApplication::applicationDirPath();
    for (const QString& p : {dir + u"/jxc_mkdb"_s, dir + u"/../jxc_mkdb"_s})
        if (QFileInfo(p).isExecutable())
            return QFileInfo(p).canonicalFilePath();
    return u"jxc_mkdb"_s;
}

} // namespace

class ServerSetupTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int port_ = 0;
    QString data_, folder_;

    QString runScript()
    {
        QProcess p;
        p.setProcessChannelMode(QProcess::MergedChannels);
        p.start(QStringLiteral(JXC_SOURCE_DIR "/scripts/server"),
                {u"--datadir"_s, data_, u"--port"_s, QString::number(port_), u"--socket"_s, dir_.path() + u"/run"_s,
                 u"--listen"_s, u"127.0.0.1"_s, u"--lan"_s, kLan, u"--role"_s, kRole, u"--password-file"_s, u"-"_s,
                 u"--folder"_s, folder_, u"--mkdb"_s, mkdb(),
                 u"默认账套"_s, u"分店"_s});
        p.write((kPassword + u'\n').toUtf8());
        p.closeWriteChannel();
        if (!p.waitForFinished(180000))
            p.kill();
        const QString out = QString::fromUtf8(p.readAll());
        if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
            qWarning().noquote() << out;
        return p.exitCode() == 0 ? out : QString();
    }
    TConnectionParams as(const QString& db) const
    {
        TConnectionParams p;
        p.dbType = 929;
        p.host = u"127.0.0.1"_s;
        p.port = port_;
        p.user = kRole;
        p.password = kPassword;
        p.database = db;
        return p;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(dir_.isValid());
        // The server's own system user reaches into the folder.
        QFile::setPermissions(dir_.path(), QFileDevice::Permissions(0x7755));
        data_ = dir_.path() + u"/data"_s;
        folder_ = dir_.path() + u"/srv"_s;
        QTcpServer s;
        QVERIFY(s.listen(QHostAddress::LocalHost, 0));
        port_ = s.serverPort();
    }
    void cleanupTestCase()
    {
        if (!QFileInfo::exists(data_ + u"/PG_VERSION"_s))
            return;
        const QStringList stop{u"-D"_s, data_, u"-m"_s, u"immediate"_s, u"-w"_s, u"stop"_s};
        if (::geteuid() == 0)
            QProcess::execute(u"runuser"_s, QStringList{u"-u"_s, u"postgres"_s, u"--"_s, serverProgram(u"pg_ctl"_s)} + stop);
        else
            QProcess::execute(serverProgram(u"pg_ctl"_s), stop);
    }

    void setsUpOnceAndBacksUp()
    {
        const QString first = runScript();
        QVERIFY(!first.isEmpty());
        QVERIFY2(first.contains(u"role          created: "_s + kRole), qPrintable(first));
        // What the workstations are told.
        QVERIFY(first.contains(u"DBType=929"_s));
        QVERIFY(first.contains(u"服务器端口号：        %1"_s.arg(port_)));
        QVERIFY(first.contains(u"数据库用户名：        "_s + kRole));
        QVERIFY(!first.contains(kPassword));

        {
            TAdoConnection shop;
            shop.Open(as(u"默认账套"_s));
            shop.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00001', '样品')"_s);
        }

        const QString second = runScript();
        QVERIFY(!second.isEmpty());
        QVERIFY2(second.contains(u"role          exists: "_s + kRole), qPrintable(second));
        QVERIFY(!second.contains(u"created"_s));
        QVERIFY(!second.contains(u"pg_hba.conf   added"_s));

        TAdoConnection list;
        list.Open(as(u"MutilDB"_s)); // the password given the first time still logs in
        auto count = [&](const QString& sql) { return list.Scalar(sql).toInt(); };
        QCOMPARE(count(u"SELECT count(*) FROM pg_database WHERE datname IN ('MutilDB', '默认账套', '分店')"_s), 3);
        QCOMPARE(count(u"SELECT count(*) FROM MultiDBTable"_s), 2);
        QCOMPARE(count(u"SELECT count(DISTINCT DBName) FROM MultiDBTable"_s), 2);
        QCOMPARE(list.Scalar(u"SELECT rolsuper FROM pg_roles WHERE rolname = current_user"_s).toBool(), false);
        QCOMPARE(count(u"SELECT count(*) FROM OtherInfo"_s), 1);
        QCOMPARE(list.Scalar(u"SELECT web003 FROM OtherInfo"_s).toString(), folder_);
        QVERIFY(QFileInfo(folder_ + u"/Backup"_s).isDir());
        // The function: one, run with its owner's rights, the owner a
        // superuser, no right for PUBLIC, the right for the program's role.
        QCOMPARE(count(u"SELECT count(*) FROM pg_proc WHERE proname = 'backup_account_set'"_s), 1);
        QCOMPARE(count(u"SELECT count(*) FROM pg_proc p JOIN pg_roles r ON r.oid = p.proowner "
                       "WHERE proname = 'backup_account_set' AND prosecdef AND r.rolsuper"_s),
                 1);
        QCOMPARE(count(u"SELECT count(*) FROM pg_proc, aclexplode(proacl) a "
                       "WHERE proname = 'backup_account_set' AND a.grantee = 0"_s),
                 0);
        QVERIFY(list.Scalar(u"SELECT has_function_privilege(current_user, 'backup_account_set(text, text)', "
                            "'EXECUTE')"_s)
                    .toBool());
        // One LAN line, one socket login for the administrator.
        QFile hba(data_ + u"/pg_hba.conf"_s);
        QVERIFY(hba.open(QIODevice::ReadOnly));
        const QString rules = QString::fromUtf8(hba.readAll());
        QCOMPARE(rules.count(kLan), 1);
        QVERIFY(rules.contains(QRegularExpression(u"host\\s+all\\s+%1\\s+192\\.168\\.77\\.0/24\\s+scram-sha-256"_s.arg(kRole))));
        QCOMPARE(list.Scalar(u"SHOW listen_addresses"_s).toString(), u"127.0.0.1"_s);

        // The backup through the program's role, and its restore.
        const QString file = folder_ + u"/Backup/默认账套_Dbak20260102030405.Bak"_s;
        list.Exec(u"SELECT backup_account_set(:a, :f)"_s, {{u"a"_s, u"默认账套"_s}, {u"f"_s, file}});
        QVERIFY(QFileInfo(file).size() > 0);
        list.Execute(u"CREATE DATABASE restored"_s);
        QProcess restore;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PGPASSWORD"_s, kPassword);
        restore.setProcessEnvironment(env);
        restore.start(serverProgram(u"pg_restore"_s), {u"--no-owner"_s, u"-h"_s, u"127.0.0.1"_s, u"-p"_s,
                                                         QString::number(port_), u"-U"_s, kRole, u"-d"_s,
                                                         u"restored"_s, file});
        QVERIFY(restore.waitForFinished(60000));
        QVERIFY2(restore.exitCode() == 0, restore.readAllStandardError().constData());
        TAdoConnection restored;
        restored.Open(as(u"restored"_s));
        QCOMPARE(restored.Scalar(u"SELECT SpName FROM ZlSpInfo WHERE SpCode = 'S00001'"_s).toString(), u"样品"_s);
    }
};

JXC_TEST(ServerSetupTest)
#include "tst_ServerSetupTest.moc"
