// scripts/server on a cluster of its own in a temporary folder, run twice:
// the program's role (no superuser), MutilDB and the account sets, the LAN
// login, the backup function, folder and OtherInfo row are there once; the
// backup through the program's role restores; the program's databases log
// no statements unless the administrator chose so for one. Then its guards:
// networks it refuses before touching anything, what it says before asking
// anything, lines of pg_hba.conf the server cannot read, a rerun with
// another password, no clear password in the server's log, and the pruning
// of old backups by what the files hold.
#include "core/ServerLogins.h"
#include "core/db/TAdoConnection.h"
#include "support/TestRegistry.h"
#include "ServerScriptRun.h"
#include "TestDirs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlQuery>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QTest>
#include <unistd.h>

namespace tst_ServerSetupTest {

using namespace Qt::StringLiterals;

namespace {

const QString kRole = u"jxc_shop"_s;
const QString kPassword = u"柜台 pass'1"_s;
const QString kLan = u"192.168.77.0/24"_s;
const QString kLoopbackLan = u"127.0.0.0/8"_s;

using server_script::Mkdb;
using server_script::ServerProgram;
using server_script::TRun;

} // namespace

class ServerSetupTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int port_ = 0;
    QString data_, folder_;

    static TRun run(const QStringList& args, const QString& input = QString(), const QStringList& wrap = {})
    {
        return server_script::Run(args, input, wrap);
    }
    QStringList setUpArgs() const
    {
        return {u"--datadir"_s, data_, u"--port"_s, QString::number(port_), u"--socket"_s, dir_.path() + u"/run"_s,
                u"--listen"_s, u"localhost"_s, u"--lan"_s, kLan, u"--lan"_s, kLoopbackLan, u"--role"_s, kRole,
                u"--password-file"_s, u"-"_s, u"--folder"_s, folder_, u"--mkdb"_s, Mkdb(), u"默认账套"_s, u"分店"_s};
    }
    // The set-up run; its output, or empty when it failed.
    QString runScript(const QStringList& more = {})
    {
        const TRun r = run(setUpArgs() + more, kPassword);
        if (r.code != 0)
            qWarning().noquote() << r.out << r.err;
        return r.code == 0 ? r.out + r.err : QString();
    }
    TConnectionParams as(const QString& db, const QString& role = kRole, const QString& password = kPassword,
                         int port = 0) const
    {
        return server_script::LoginParams(port ? port : port_, db, role, password);
    }
    // pg_ctl on a cluster (the script's by default), as the server's system user.
    void pgCtl(const QStringList& args, const QString& data = QString()) const
    {
        server_script::AsServerUser(u"pg_ctl"_s, QStringList{u"-D"_s, data.isEmpty() ? data_ : data} + args);
    }
    QString hbaText() const
    {
        QFile f(data_ + u"/pg_hba.conf"_s);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
    static bool writeText(const QString& path, const QString& text, bool append)
    {
        QFile f(path);
        if (!f.open(append ? QIODevice::Append : (QIODevice::WriteOnly | QIODevice::Truncate)))
            return false;
        return f.write(text.toUtf8()) == text.toUtf8().size();
    }
    bool adminSql(const QString& sql) const { return server_script::AdminSql(dir_.path() + u"/run"_s, port_, sql); }
    bool logsIn(const QString& role, const QString& password, int port = 0) const
    {
        try {
            TAdoConnection c;
            c.Open(as(u"postgres"_s, role, password, port));
            return c.Scalar(u"SELECT 1"_s).toInt() == 1;
        } catch (const EDatabaseError&) {
            return false;
        }
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_script::PrepareCluster(dir_, data_, folder_, port_));
    }
    void cleanupTestCase()
    {
        if (QFileInfo::exists(data_ + u"/PG_VERSION"_s))
            pgCtl({u"-m"_s, u"immediate"_s, u"-w"_s, u"stop"_s});
    }

    // The usage text is an answer of its own on standard output; a wrong
    // option gets it on standard error with a failure.
    void usageText_data()
    {
        QTest::addColumn<QString>("option");
        QTest::addColumn<int>("code");
        QTest::addColumn<bool>("onStdout");
        QTest::addColumn<QString>("says");
        QTest::newRow("--help") << u"--help"_s << 0 << true << QString();
        QTest::newRow("-h") << u"-h"_s << 0 << true << QString();
        QTest::newRow("unknown") << u"--lna"_s << 2 << false << u"unknown option --lna"_s;
        // It used to end with bash's own "parameter null or not set".
        QTest::newRow("no value") << u"--keep-backups"_s << 2 << false << u"--keep-backups 需要一个值"_s;
        QTest::newRow("no file to restore") << u"--restore"_s << 2 << false << u"--restore 需要一个值"_s;
    }
    void usageText()
    {
        QFETCH(QString, option);
        QFETCH(int, code);
        QFETCH(bool, onStdout);
        QFETCH(QString, says);
        const TRun r = run({option});
        QCOMPARE(r.code, code);
        QVERIFY2(r.err.contains(says) && !r.err.contains(u"parameter null"_s), qPrintable(r.err));
        const QString usage = onStdout ? r.out : r.err;
        QVERIFY2(usage.contains(u"--lan CIDR"_s) && usage.contains(u"--keep-backups N"_s), qPrintable(usage));
        QCOMPARE((onStdout ? r.err : r.out).contains(u"--lan CIDR"_s), false);
    }

    // A mistyped network stops the run before the cluster is touched (it
    // used to land in pg_hba.conf, and the next restart of the cluster
    // failed).
    void refusesBadNetworks_data()
    {
        QTest::addColumn<QString>("lan");
        QTest::newRow("prefix over 32") << u"127.0.0.0/33"_s;
        QTest::newRow("octet over 255") << u"192.168.1.300/24"_s;
        QTest::newRow("three octets") << u"10.1.2/24"_s;
        QTest::newRow("no prefix") << u"10.0.0.0"_s;
        QTest::newRow("leading zero") << u"010.0.0.0/8"_s;
        QTest::newRow("IPv6 prefix over 128") << u"fe80::/129"_s;
        QTest::newRow("IPv6 two gaps") << u"fe80::1::2/64"_s;
        QTest::newRow("IPv6 nine groups") << u"1:2:3:4:5:6:7:8:9/64"_s;
    }
    void refusesBadNetworks()
    {
        QFETCH(QString, lan);
        QStringList args = setUpArgs();
        args[args.indexOf(kLan)] = lan;
        const TRun r = run(args, kPassword);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(u"--lan 不是有效的网段"_s) && r.err.contains(lan), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(data_));
    }

    // Without a terminal, and without root for Debian's cluster, it says so
    // before it asks for anything (it used to ask for the password twice
    // first, and to end with bash's own error about /dev/tty).
    void saysWhatIsMissingFirst_data()
    {
        QTest::addColumn<bool>("ownCluster");
        QTest::addColumn<QString>("says");
        QTest::newRow("no terminal") << true << u"no terminal to ask the password on (use --password-file)"_s;
        QTest::newRow("Debian's cluster, not root") << false << u"Debian's cluster is set up as root"_s;
    }
    void saysWhatIsMissingFirst()
    {
        QFETCH(bool, ownCluster);
        QFETCH(QString, says);
        QStringList args{u"--mkdb"_s, Mkdb()};
        if (ownCluster)
            args << u"--datadir"_s << dir_.path() + u"/never"_s << u"--port"_s << QString::number(port_);
        // A session of its own has no terminal; a user that is not root.
        QStringList wrap{u"setsid"_s, u"-w"_s};
        if (!ownCluster && ::geteuid() == 0)
            wrap = QStringList{u"runuser"_s, u"-u"_s, u"nobody"_s, u"--"_s} + wrap;
        else if (!ownCluster && ::geteuid() != 0)
            wrap.clear();
        const TRun r = run(args, QString(), wrap);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(says) && !r.err.contains(u"/dev/tty:"_s), qPrintable(r.err));
        QVERIFY(!QFileInfo::exists(dir_.path() + u"/never"_s));
    }

    void setsUpOnceAndBacksUp()
    {
        const QString first = runScript();
        QVERIFY(!first.isEmpty());
        QVERIFY2(first.contains(u"role          created: "_s + kRole), qPrintable(first));
        QVERIFY(first.contains(u"role          created: jxc_list (the listing role)"_s));
        QVERIFY(first.contains(u"logins        默认账套: operators log in as themselves"_s));
        QVERIFY(first.contains(u"logins        分店: operators log in as themselves"_s));
        // What the workstations are told.
        QVERIFY(first.contains(u"DBType=929"_s));
        QVERIFY(first.contains(u"服务器端口号：        %1"_s.arg(port_)));
        // They keep the listing login only, never the program's role.
        QVERIFY(first.contains(u"数据库用户名：        jxc_list"_s));
        QVERIFY(!first.contains(u"数据库用户名：        "_s + kRole));
        QVERIFY(!first.contains(kPassword));
        // The address for each LAN is one of this machine's inside it:
        // listening on localhost, loopback workstations connect.
        QVERIFY2(first.contains(u"服务器端电脑的IP地址：127.0.0.1   （127.0.0.0/8 内的工作站）"_s), qPrintable(first));
        QVERIFY(first.contains(u"本机在 192.168.77.0/24 内没有监听的地址"_s));
        // Without a terminal to ask on, admin gets no login: nobody can
        // claim it from the network before the administrator gives it one.
        QVERIFY2(first.contains(u"admin         默认账套: no login yet"_s), qPrintable(first));

        {
            TAdoConnection shop;
            shop.Open(as(u"默认账套"_s));
            shop.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S00001', '样品')"_s);
        }
        QVERIFY(adminSql(u"ALTER DATABASE \"分店\" SET log_min_duration_statement = 250"_s));

        const QString adminPw = dir_.path() + u"/admin.password"_s;
        QVERIFY(writeText(adminPw, u" Admin First \n"_s, false));
        const QString second = runScript({u"--admin-password-file"_s, adminPw});
        QVERIFY(!second.isEmpty());
        QVERIFY2(second.contains(u"admin         默认账套: first password set"_s), qPrintable(second));
        QVERIFY(second.contains(u"admin         分店: first password set"_s));
        QVERIFY(!second.contains(u"Admin First"_s));
        QVERIFY2(second.contains(u"role          exists: "_s + kRole), qPrintable(second));
        QVERIFY(!second.contains(u"created"_s));
        QVERIFY(!second.contains(u"pg_hba.conf   added"_s));
        QVERIFY(!second.contains(u"removed"_s));
        QVERIFY2(!second.contains(u"NOTICE"_s), qPrintable(second));
        QVERIFY(second.contains(u"statement log off for MutilDB and the account sets"_s));
        // A setting of the administrator's own for one database stays.
        QVERIFY2(second.contains(u"1 setting(s) an administrator set for a database kept"_s), qPrintable(second));
        QVERIFY(second.contains(u"role          exists: jxc_list (the listing role)"_s));
        // The listing role, with the password kept for the workstations,
        // reads the names in both databases of the set-up.
        {
            QFile pw(folder_ + u"/listing-role.password"_s);
            QVERIFY(pw.open(QIODevice::ReadOnly));
            QCOMPARE(int(pw.permissions() & (QFileDevice::ReadOther | QFileDevice::ReadGroup)), 0);
            const QString listPw = QString::fromUtf8(pw.readAll()).trimmed();
            TAdoConnection names;
            names.Open(as(u"分店"_s, u"jxc_list"_s, listPw));
            const QList<server_logins::TLoginName> ops = server_logins::LoginNames(names);
            QCOMPARE(ops.size(), 1); // admin, with the password of the file as the program compares it
            const auto adminIn = [&](const QString& password) {
                try {
                    TAdoConnection c;
                    c.Open(as(u"分店"_s, ops.first().role, password));
                    return true;
                } catch (const EDatabaseError&) {
                    return false;
                }
            };
            QVERIFY(adminIn(u"admin first"_s));
            QVERIFY(!adminIn(u" Admin First "_s));
            TAdoConnection sets;
            sets.Open(as(u"MutilDB"_s, u"jxc_list"_s, listPw));
            QCOMPARE(server_logins::AccountSetNames(sets), (QStringList{u"分店"_s, u"默认账套"_s}));
            // The same login, for moving a workstation of the shared login:
            // the program's role reads it, the listing role does not.
            TAdoConnection owner;
            owner.Open(as(u"MutilDB"_s));
            const auto kept = server_logins::ListingLogin(owner);
            QVERIFY(kept);
            QCOMPARE(kept->role, u"jxc_list"_s);
            QCOMPARE(kept->password, listPw);
            QVERIFY_THROWS_EXCEPTION(EDatabaseError, server_logins::ListingLogin(sets));
        }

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
        QVERIFY(list.Scalar(u"SELECT has_function_privilege(current_user, 'backup_account_set(text)', "
                            "'EXECUTE')"_s)
                    .toBool());
        // Per LAN a line for the program's role and one for the operators'
        // own logins, through a group every account set's operators are in
        // (they log in as themselves from the workstations too).
        const QString rules = hbaText();
        QCOMPARE(rules.count(kLan), 1);
        QCOMPARE(rules.count(kLoopbackLan), 1);
        // Every role of the LAN with a password: the operators' own and the
        // listing role too.
        QVERIFY(rules.contains(QRegularExpression(u"host\\s+all\\s+all\\s+192\\.168\\.77\\.0/24\\s+scram-sha-256"_s)));
        QCOMPARE(list.Scalar(u"SHOW listen_addresses"_s).toString(), u"localhost"_s);

        // Each session of the program's databases plans for solid-state
        // disks, sorts a year's in/out summary in memory and compiles no
        // plan to machine code.
        for (const QString& db : {u"MutilDB"_s, u"默认账套"_s, u"分店"_s}) {
            TAdoConnection session;
            session.Open(as(db));
            QCOMPARE(session.Scalar(u"SHOW random_page_cost"_s).toString(), u"1.1"_s);
            QCOMPARE(session.Scalar(u"SHOW work_mem"_s).toString(), u"64MB"_s);
            QCOMPARE(session.Scalar(u"SHOW jit"_s).toString(), u"off"_s);
            // Statements carry password verifiers and stored forms: none is
            // logged, though the server's own settings log every one.
            QCOMPARE(session.Scalar(u"SHOW log_statement"_s).toString(), u"none"_s);
            QCOMPARE(session.Scalar(u"SHOW log_min_duration_statement"_s).toString(),
                     db == u"分店"_s ? u"250ms"_s : u"-1"_s);
        }

        // The backup through the program's role, in a file the server names,
        // and its restore.
        const QString file = list.Scalar(u"SELECT backup_account_set(:a)"_s, {{u"a"_s, u"默认账套"_s}}).toString();
        QVERIFY2(QRegularExpression(u"^%1/Backup/默认账套_Dbak20\\d{12}\\.Bak$"_s.arg(QRegularExpression::escape(folder_)))
                     .match(file)
                     .hasMatch(),
                 qPrintable(file));
        QVERIFY(QFileInfo(file).size() > 0);
        list.Execute(u"CREATE DATABASE restored"_s);
        QProcess restore;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(u"PGPASSWORD"_s, kPassword);
        restore.setProcessEnvironment(env);
        restore.start(ServerProgram(u"pg_restore"_s), {u"--no-owner"_s, u"-h"_s, u"127.0.0.1"_s, u"-p"_s,
                                                         QString::number(port_), u"-U"_s, kRole, u"-d"_s,
                                                         u"restored"_s, file});
        QVERIFY(restore.waitForFinished(60000));
        QVERIFY2(restore.exitCode() == 0, restore.readAllStandardError().constData());
        TAdoConnection restored;
        restored.Open(as(u"restored"_s));
        QCOMPARE(restored.Scalar(u"SELECT SpName FROM ZlSpInfo WHERE SpCode = 'S00001'"_s).toString(), u"样品"_s);
        // The log's details are stored with lz4 here, but the backup carries
        // no compression: it restores on a server built without lz4 too.
        const QString compression = u"SELECT attcompression::text FROM pg_attribute "
                                    "WHERE attrelid = 'syslog'::regclass AND attname = 'sdetail'"_s;
        TAdoConnection source;
        source.Open(as(u"默认账套"_s));
        QCOMPARE(source.Scalar(compression).toString(), u"l"_s);
        QCOMPARE(restored.Scalar(compression).toString(), QString());
    }

    // Reruns that used to fail late, or leave the cluster unable to
    // restart: each says what is wrong and leaves the server as it was.
    void rerunsSafely()
    {
        QVERIFY(QFileInfo::exists(data_ + u"/PG_VERSION"_s));

        // Another password: the existing role's is needed, and how to
        // change it is said; the role keeps its password.
        const TRun other = run(setUpArgs(), u"另一个密码"_s);
        QVERIFY(other.code != 0);
        QVERIFY2(other.err.contains(u"服务器上已有角色 "_s + kRole) && other.err.contains(u"\\password "_s + kRole),
                 qPrintable(other.err));
        // The workstations keep no password of the program's role.
        QVERIFY2(other.err.contains(u"不需要改动"_s) && !other.err.contains(u"改用新密码。"_s), qPrintable(other.err));
        QVERIFY(logsIn(kRole, kPassword));
        QVERIFY(!logsIn(kRole, u"另一个密码"_s));

        // A line of the role's that an earlier run wrote with a network the
        // server cannot read goes; the cluster restarts afterwards.
        const QString before = hbaText();
        QVERIFY(writeText(data_ + u"/pg_hba.conf"_s, u"host    all   %1   127.0.0.0/33   scram-sha-256\n"_s.arg(kRole), true));
        const QString mended = runScript();
        QVERIFY2(mended.contains(u"pg_hba.conf   removed"_s), qPrintable(mended));
        QCOMPARE(hbaText(), before);
        pgCtl({u"-l"_s, data_ + u"/server.log"_s, u"-w"_s, u"-t"_s, u"60"_s, u"restart"_s});
        QVERIFY(logsIn(kRole, kPassword));

        // Any other line the server cannot read stops the run, named by its
        // number, and the file stays as it is.
        const QString foreign = before + u"host all all 10.0.0.0/8 no-such-method\n"_s;
        QVERIFY(writeText(data_ + u"/pg_hba.conf"_s, foreign, false));
        const TRun stopped = run(setUpArgs(), kPassword);
        QVERIFY(stopped.code != 0);
        const int line = int(foreign.count(u'\n'));
        QVERIFY2(stopped.err.contains(u"第 %1 行"_s.arg(line)), qPrintable(stopped.err));
        QCOMPARE(hbaText(), foreign);
        QVERIFY(writeText(data_ + u"/pg_hba.conf"_s, before, false));
    }

    // Only the newest N backups of each account set stay, the account set
    // and the time read from inside each file: a copy of 分店's backup under
    // a name of 默认账套 from the future counts as 分店's, and 默认账套's
    // real newest stays; a file that is no backup stays whatever its name.
    // Nothing else is needed (no cluster, no password).
    void keepsNewestBackups()
    {
        const QString backup = folder_ + u"/Backup/"_s;
        for (const QString& f : QDir(backup).entryList(QDir::Files))
            QVERIFY(QFile::remove(backup + f));
        TAdoConnection list;
        list.Open(as(u"MutilDB"_s));
        // A second's backup of the same account set is refused until the
        // server's clock has moved on.
        const auto backUp = [&](const QString& db) {
            for (int i = 0; i < 200; ++i) {
                try {
                    return list.Scalar(u"SELECT backup_account_set(:a)"_s, {{u"a"_s, db}}).toString();
                } catch (const EDatabaseError& e) {
                    if (!e.Message().contains(u"已存在备份文件"_s))
                        throw;
                    QTest::qWait(20);
                }
            }
            return QString();
        };
        const QString older = backUp(u"默认账套"_s), newer = backUp(u"默认账套"_s), branch = backUp(u"分店"_s);
        QVERIFY(!older.isEmpty() && !newer.isEmpty() && !branch.isEmpty() && older != newer);
        const QString planted = backup + u"默认账套_Dbak20991231235959.Bak"_s;
        QVERIFY(QFile::copy(branch, planted));
        const QString notABackup = backup + u"默认账套_Dbak20991231235958.Bak"_s;
        QVERIFY(writeText(notABackup, u"x"_s, false));
        QVERIFY(writeText(backup + u"说明.txt"_s, u"x"_s, false));

        const TRun r = run({u"--keep-backups"_s, u"1"_s, u"--folder"_s, folder_});
        QVERIFY2(r.code == 0, qPrintable(r.err));
        QVERIFY2(r.out.contains(u"2 removed"_s), qPrintable(r.out));
        QVERIFY(QFileInfo::exists(newer));
        QVERIFY(!QFileInfo::exists(older));
        QCOMPARE(int(QFileInfo::exists(branch)) + int(QFileInfo::exists(planted)), 1);
        QVERIFY(QFileInfo::exists(notABackup));
        QVERIFY(QFileInfo::exists(backup + u"说明.txt"_s));

        for (const QString& bad : {u"0"_s, u"-1"_s, u"两"_s}) {
            const TRun refused = run({u"--keep-backups"_s, bad, u"--folder"_s, folder_});
            QVERIFY2(refused.code != 0 && refused.err.contains(u"正整数"_s), qPrintable(bad));
        }
        QCOMPARE(QDir(backup).entryList(QDir::Files).size(), 4);
    }

    // A new role gets its password as a verifier: on a cluster that logs
    // every statement, the password is nowhere in the server's log, and the
    // role logs in with it.
    void noClearPasswordInTheLog()
    {
        const QString data = dir_.path() + u"/logged"_s;
        QVERIFY(QDir().mkpath(data));
        if (::geteuid() == 0)
            QCOMPARE(QProcess::execute(u"chown"_s, {u"postgres:postgres"_s, data}), 0);
        const bool root = ::geteuid() == 0;
        QStringList init{u"-D"_s, data, u"-U"_s, root ? u"postgres"_s : qEnvironmentVariable("USER"),
                         u"--auth-local=peer"_s, u"--auth-host=scram-sha-256"_s, u"-E"_s, u"UTF8"_s, u"--locale=C.UTF-8"_s};
        if (root)
            init = QStringList{u"-u"_s, u"postgres"_s, u"--"_s, ServerProgram(u"initdb"_s)} + init;
        QCOMPARE(QProcess::execute(root ? u"runuser"_s : ServerProgram(u"initdb"_s), init), 0);
        QTcpServer s;
        QVERIFY(s.listen(QHostAddress::LocalHost, 0));
        const int port = s.serverPort();
        s.close();
        QVERIFY(writeText(data + u"/postgresql.conf"_s,
                          u"port = %1\nunix_socket_directories = '%2'\nlisten_addresses = '127.0.0.1'\n"
                          "log_statement = 'all'\nlog_min_duration_statement = 0\n"_s.arg(port).arg(data),
                          true));
        const QString password = u"二号 secret'9"_s;
        const TRun r = run({u"--datadir"_s, data, u"--port"_s, QString::number(port), u"--listen"_s, u"127.0.0.1"_s,
                            u"--role"_s, u"jxc_two"_s, u"--password-file"_s, u"-"_s, u"--folder"_s,
                            dir_.path() + u"/srv2"_s, u"--mkdb"_s, Mkdb(), u"默认账套"_s},
                           password);
        const bool in = logsIn(u"jxc_two"_s, password, port);
        // The statements of the program's databases are not logged; those
        // of the cluster's own are, as the server is told.
        bool marked = false;
        try {
            TAdoConnection shop, cluster;
            shop.Open(as(u"默认账套"_s, u"jxc_two"_s, password, port));
            shop.Scalar(u"SELECT 'marker-in-account-set'"_s);
            cluster.Open(as(u"postgres"_s, u"jxc_two"_s, password, port));
            marked = cluster.Scalar(u"SELECT 'marker-in-postgres'"_s).isValid();
        } catch (const EDatabaseError&) {
        }
        pgCtl({u"-m"_s, u"immediate"_s, u"-w"_s, u"stop"_s}, data);
        QVERIFY2(r.code == 0 && r.out.contains(u"role          created: jxc_two"_s), qPrintable(r.out + r.err));
        QVERIFY(in);
        QFile log(data + u"/server.log"_s);
        QVERIFY(log.open(QIODevice::ReadOnly));
        const QString text = QString::fromUtf8(log.readAll());
        QVERIFY2(text.contains(u"CREATE ROLE jxc_two"_s), "the statement log is not on");
        QVERIFY(!text.contains(u"二号 secret"_s));
        QFile listPw(dir_.path() + u"/srv2/listing-role.password"_s);
        QVERIFY(listPw.open(QIODevice::ReadOnly));
        QVERIFY(!text.contains(QString::fromUtf8(listPw.readAll()).trimmed()));
        QVERIFY(text.contains(u"SCRAM-SHA-256$"_s));
        QVERIFY(marked);
        QVERIFY(text.contains(u"marker-in-postgres"_s));
        QVERIFY(!text.contains(u"marker-in-account-set"_s));
    }
};

JXC_TEST(ServerSetupTest)

} // namespace tst_ServerSetupTest
#include "tst_ServerSetupTest.moc"
