// What the set-up keeps apart, tried as the operators themselves would try
// it: each a login of its own with its own password, none a superuser. A
// backup of 默认账套 restored as 副本 by scripts/server --restore gets
// logins and right roles of its own: a password, a right or 停用 in the copy
// leaves the original as it was, also after a rerun; the copy is closed to
// the original's logins from the start; a backup cannot be written under a
// name of the caller's choosing; the cluster's own databases are closed to
// the operators and to the listing login.
#include "core/UserRights.h"
#include "core/db/TAdoConnection.h"
#include "core/ServerLogins.h"
#include "support/ServerLogins.h"
#include "support/TestRegistry.h"
#include "ServerScriptRun.h"

#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

namespace tst_ServerAttackSetupTest {

using namespace Qt::StringLiterals;
using server_script::TRun;

namespace {

const QString kRole = u"jxc_attack"_s;
const QString kPassword = u"程序 pass'2"_s;
const QString kOriginal = u"默认账套"_s;
const QString kCopy = u"副本"_s;

struct TLogin {
    QString role, password;
};

} // namespace

class ServerAttackSetupTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    int port_ = 0;
    QString data_, folder_, backup_;
    QMap<QString, TLogin> logins_; // "c01@默认账套", "list", ...

    QStringList setUpArgs(const QStringList& more = {}) const
    {
        return QStringList{u"--datadir"_s, data_, u"--port"_s, QString::number(port_), u"--socket"_s,
                           dir_.path() + u"/run"_s, u"--listen"_s, u"localhost"_s, u"--lan"_s, u"127.0.0.0/8"_s,
                           u"--role"_s, kRole, u"--password-file"_s, u"-"_s, u"--folder"_s, folder_, u"--mkdb"_s,
                           server_script::Mkdb()} +
               more;
    }
    TConnectionParams as(const QString& db, const QString& role = kRole, const QString& password = kPassword) const
    {
        return server_script::LoginParams(port_, db, role, password);
    }
    // The server role of operator `code` in `db`, as the login window reads it.
    QString roleOf(const QString& db, const QString& code) const
    {
        TAdoConnection owner;
        owner.Open(as(db));
        return owner.Scalar(u"SELECT rolename FROM jxc_login_names WHERE usercode = :c"_s, {{u"c"_s, code}}).toString();
    }
    // The groups `role` is a member of, whose names start with `prefix`.
    QStringList groupsOf(const QString& role, const QString& prefix = u"jxc_"_s) const
    {
        TAdoConnection c;
        c.Open(as(u"MutilDB"_s));
        QSqlQuery q = c.Exec(u"SELECT g.rolname FROM pg_auth_members m JOIN pg_roles g ON g.oid = m.roleid "
                             "JOIN pg_roles u ON u.oid = m.member WHERE u.rolname = :r AND g.rolname LIKE :p "
                             "ORDER BY 1"_s,
                             {{u"r"_s, role}, {u"p"_s, prefix + u'%'}});
        QStringList out;
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    bool opens(const QString& db, const TLogin& login) const
    {
        try {
            TAdoConnection c;
            c.Open(as(db, login.role, login.password));
            return c.Scalar(u"SELECT 1"_s).toInt() == 1;
        } catch (const EDatabaseError&) {
            return false;
        }
    }
    static void setRight(TOperatorStore& store, const QString& code, const QString& row, int canPop)
    {
        for (const TRightRow& r : store.LoadRights(code))
            if (r.ModuleEnName == row)
                store.SaveRights(code, {{r.MainKey, canPop}});
    }
    // Operator `code` of `db` gets a login with `password` from the owner.
    void giveLogin(const QString& db, const QString& code, const QString& name, const QString& password)
    {
        TAdoConnection owner;
        owner.Open(as(db));
        TOperatorStore store(owner);
        if (store.CodeExists(code))
            store.UpdateOperator(code, testing_support::OperatorInput(code, name, password));
        else
            store.AddOperator(testing_support::OperatorInput(code, name, password));
        logins_.insert(code + u'@' + db, {roleOf(db, code), password});
        QVERIFY2(!logins_[code + u'@' + db].role.isEmpty(), qPrintable(code + u'@' + db));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(server_script::PrepareCluster(dir_, data_, folder_, port_));
        const TRun set = server_script::Run(setUpArgs({kOriginal}), kPassword);
        QVERIFY2(set.code == 0, qPrintable(set.out + set.err));
        QFile pw(folder_ + u"/listing-role.password"_s);
        QVERIFY(pw.open(QIODevice::ReadOnly));
        logins_.insert(u"list"_s, {u"jxc_list"_s, QString::fromUtf8(pw.readAll()).trimmed()});

        // The original: a clerk, and an operator with the backup right.
        giveLogin(kOriginal, u"c01"_s, u"店员甲"_s, u"原密码1"_s);
        giveLogin(kOriginal, u"b01"_s, u"备份员"_s, u"原密码2"_s);
        {
            TAdoConnection owner;
            owner.Open(as(kOriginal));
            TOperatorStore store(owner);
            setRight(store, u"b01"_s, u"mmBackup"_s, 1);
        }
        QCOMPARE(groupsOf(logins_[u"b01@默认账套"_s].role, u"jxc_bk_"_s).size(), 1);

        // Its backup, restored as 副本 in one step.
        TAdoConnection list;
        list.Open(as(u"MutilDB"_s));
        backup_ = list.Scalar(u"SELECT backup_account_set(:a)"_s, {{u"a"_s, kOriginal}}).toString();
        QVERIFY(QFileInfo(backup_).size() > 0);
        const TRun restored =
            server_script::Run(setUpArgs({u"--restore"_s, backup_, u"--as"_s, kCopy}), kPassword);
        QVERIFY2(restored.code == 0, qPrintable(restored.out + restored.err));
        QVERIFY2(restored.out.contains(u"restored      %1 as %2"_s.arg(backup_, kCopy)), qPrintable(restored.out));
        QVERIFY2(restored.out.contains(u"logins        副本: its tables named"_s), qPrintable(restored.out));
        QVERIFY(!restored.out.contains(u"logins        默认账套: its tables named"_s));
        {
            TAdoConnection names;
            names.Open(as(u"MutilDB"_s, logins_[u"list"_s].role, logins_[u"list"_s].password));
            QVERIFY(server_logins::AccountSetNames(names).contains(kCopy));
        }
        // The copy's operators have no login until its admin gives them
        // passwords again.
        QCOMPARE(roleOf(kCopy, u"c01"_s), QString());
        giveLogin(kCopy, u"c01"_s, u"店员甲"_s, u"副本密码1"_s);
        giveLogin(kCopy, u"b01"_s, u"备份员"_s, u"副本密码2"_s);
    }

    // Each attempt as one operator's own login: refused with the server's
    // answer, or done where the login holds the right.
    void attempts_data()
    {
        QTest::addColumn<QString>("login");
        QTest::addColumn<QString>("db");
        QTest::addColumn<QString>("sql");   // empty: the login alone
        QTest::addColumn<QString>("state"); // the SQLSTATE; empty: done
        QTest::addColumn<QString>("says");  // a part of the server's answer
        const QString refused = u"permission denied for database"_s;
        QTest::newRow("the original's clerk, the copy") << u"c01@默认账套"_s << kCopy << QString() << u"-"_s << refused;
        QTest::newRow("the original's backup operator, the copy")
            << u"b01@默认账套"_s << kCopy << QString() << u"-"_s << refused;
        QTest::newRow("the copy's clerk, the original") << u"c01@副本"_s << kOriginal << QString() << u"-"_s << refused;
        QTest::newRow("the original's clerk, the original")
            << u"c01@默认账套"_s << kOriginal << u"SELECT count(*) FROM ZlSpInfo"_s << QString() << QString();
        QTest::newRow("the copy's clerk, the copy")
            << u"c01@副本"_s << kCopy << u"SELECT count(*) FROM ZlSpInfo"_s << QString() << QString();
        QTest::newRow("a clerk, the postgres database") << u"c01@默认账套"_s << u"postgres"_s << QString() << u"-"_s
                                                        << refused;
        QTest::newRow("the listing login, the postgres database")
            << u"list"_s << u"postgres"_s << QString() << u"-"_s << refused;
        QTest::newRow("the listing login, template1") << u"list"_s << u"template1"_s << QString() << u"-"_s << refused;
        // The server names a backup itself: no function takes a name.
        QTest::newRow("a planted backup name")
            << u"b01@默认账套"_s << u"MutilDB"_s
            << u"SELECT backup_account_set('默认账套', '%1/Backup/默认账套_Dbak20991231235959.Bak')"_s << u"42883"_s
            << u"does not exist"_s;
        QTest::newRow("the copy's backup operator, the original's backup")
            << u"b01@副本"_s << u"MutilDB"_s << u"SELECT backup_account_set('默认账套')"_s << u"P0001"_s
            << u"只有服务器管理员可以备份账套。"_s;
        QTest::newRow("the copy's clerk, the copy's backup")
            << u"c01@副本"_s << u"MutilDB"_s << u"SELECT backup_account_set('副本')"_s << u"42501"_s
            << u"permission denied for function"_s;
        QTest::newRow("the copy's backup operator, the copy's backup")
            << u"b01@副本"_s << u"MutilDB"_s << u"SELECT backup_account_set('副本')"_s << QString() << QString();
    }
    void attempts()
    {
        QFETCH(QString, login);
        QFETCH(QString, db);
        QFETCH(QString, sql);
        QFETCH(QString, state);
        QFETCH(QString, says);
        QVERIFY(logins_.contains(login));
        const TLogin who = logins_.value(login);
        const QStringList before = QDir(folder_ + u"/Backup"_s).entryList(QDir::Files);
        QString answer, code;
        bool done = false;
        try {
            TAdoConnection c;
            c.Open(as(db, who.role, who.password));
            if (!sql.isEmpty())
                c.Scalar(sql.contains(u"%1"_s) ? sql.arg(folder_) : sql);
            done = true;
        } catch (const EDatabaseError& e) {
            answer = e.Message();
            code = e.NativeCode();
        }
        QVERIFY2(done == state.isEmpty(), qPrintable(answer));
        if (!done) {
            QVERIFY2(answer.contains(says), qPrintable(answer));
            if (state != u"-"_s)
                QCOMPARE(code, state);
        }
        const QStringList after = QDir(folder_ + u"/Backup"_s).entryList(QDir::Files);
        if (sql.contains(u"backup_account_set"_s) && done) {
            QCOMPARE(after.size(), before.size() + 1);
            for (const QString& f : after)
                if (!before.contains(f))
                    QVERIFY2(f.startsWith(u"副本_Dbak"_s), qPrintable(f));
        } else {
            QCOMPARE(after, before);
        }
    }

    // The copy is closed from the start, and what the restore granted the
    // original's groups in it is taken back.
    void copyIsClosed()
    {
        TAdoConnection copy;
        copy.Open(as(kCopy));
        const QString acl = copy.Scalar(u"SELECT datacl::text FROM pg_database WHERE datname = current_database()"_s)
                                .toString();
        QVERIFY2(!acl.contains(u"{="_s) && !acl.contains(u",="_s), qPrintable(acl)); // no PUBLIC entry
        // No grant of the copy's names one of the original's groups.
        for (const QString& group : groupsOf(logins_[u"c01@默认账套"_s].role))
            QCOMPARE(copy.Scalar(u"SELECT (SELECT count(*) FROM pg_class c, aclexplode(c.relacl) a "
                                 "WHERE c.relnamespace = 'public'::regnamespace AND a.grantee = g.oid) "
                                 "+ (SELECT count(*) FROM pg_proc p, aclexplode(p.proacl) a "
                                 "WHERE p.pronamespace = 'public'::regnamespace AND a.grantee = g.oid) "
                                 "+ (SELECT count(*) FROM pg_namespace n, aclexplode(n.nspacl) a "
                                 "WHERE a.grantee = g.oid) FROM pg_roles g WHERE g.rolname = :g"_s,
                                 {{u"g"_s, group}})
                         .toInt(),
                     0);
    }

    // Done in the copy, none of it reaches the original, nor does a rerun
    // bring the copy's rows back onto the original's operators.
    void copyActsOnItsOwn()
    {
        const TLogin origClerk = logins_[u"c01@默认账套"_s], copyClerk = logins_[u"c01@副本"_s];
        const TLogin origBackup = logins_[u"b01@默认账套"_s];
        QVERIFY(origClerk.role != copyClerk.role);
        QVERIFY(logins_[u"b01@副本"_s].role != origBackup.role);
        const QStringList origGroups = groupsOf(origClerk.role), copyGroups = groupsOf(copyClerk.role);
        QVERIFY(!origGroups.isEmpty() && !copyGroups.isEmpty());
        for (const QString& g : copyGroups)
            QVERIFY2(!origGroups.contains(g), qPrintable(g));

        // A password given in the copy.
        QVERIFY(opens(kOriginal, origClerk));
        QVERIFY(!opens(kOriginal, {origClerk.role, copyClerk.password}));
        // A right given in the copy.
        {
            TAdoConnection owner;
            owner.Open(as(kCopy));
            TOperatorStore store(owner);
            setRight(store, u"c01"_s, u"mmBackup"_s, 1);
        }
        QCOMPARE(groupsOf(copyClerk.role, u"jxc_bk_"_s).size(), 1);
        QCOMPARE(groupsOf(origClerk.role, u"jxc_bk_"_s), QStringList());
        // A right taken in the original while the copy's row still gives it.
        {
            TAdoConnection owner;
            owner.Open(as(kOriginal));
            TOperatorStore store(owner);
            setRight(store, u"b01"_s, u"mmBackup"_s, 0);
        }
        QCOMPARE(groupsOf(origBackup.role, u"jxc_bk_"_s), QStringList());
        // 停用 in the copy.
        {
            TAdoConnection owner;
            owner.Open(as(kCopy));
            TOperatorStore store(owner);
            store.UpdateOperator(u"c01"_s, testing_support::OperatorInput(u"c01"_s, u"店员甲"_s, QString(), kStateDisabled));
        }
        QVERIFY(!opens(kCopy, copyClerk));
        QVERIFY(opens(kOriginal, origClerk));

        // The rerun: the copy keeps its roles, the original its own rights.
        const QStringList copyClerkGroups = groupsOf(copyClerk.role);
        const TRun rerun = server_script::Run(setUpArgs({kOriginal}), kPassword);
        QVERIFY2(rerun.code == 0, qPrintable(rerun.out + rerun.err));
        QVERIFY2(!rerun.out.contains(u"its tables named"_s), qPrintable(rerun.out));
        QCOMPARE(groupsOf(copyClerk.role), copyClerkGroups);
        QCOMPARE(roleOf(kCopy, u"b01"_s), logins_[u"b01@副本"_s].role);
        QCOMPARE(roleOf(kOriginal, u"c01"_s), origClerk.role);
        QCOMPARE(groupsOf(origClerk.role, u"jxc_bk_"_s), QStringList());
        QCOMPARE(groupsOf(origBackup.role, u"jxc_bk_"_s), QStringList());
        QVERIFY(opens(kOriginal, origClerk));
        QVERIFY(opens(kOriginal, origBackup));
        QVERIFY(!opens(kCopy, copyClerk));
    }

    // The restore refuses before it changes anything: a name the server
    // holds already, a file that is no backup, a file without a name.
    void restoreRefusals_data()
    {
        QTest::addColumn<QString>("file"); // "backup": the backup of 默认账套
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("says");
        QTest::newRow("a name the server holds") << u"backup"_s << kOriginal << u"服务器上已有数据库 默认账套"_s;
        QTest::newRow("not a backup") << u"listing-role.password"_s << u"另一个"_s << u"不是服务器的账套备份文件"_s;
        QTest::newRow("no name") << u"backup"_s << QString() << u"要一起给出"_s;
    }
    void restoreRefusals()
    {
        QFETCH(QString, file);
        QFETCH(QString, name);
        QFETCH(QString, says);
        QStringList more{u"--restore"_s, file == u"backup"_s ? backup_ : folder_ + u'/' + file};
        if (!name.isEmpty())
            more << u"--as"_s << name;
        const TRun r = server_script::Run(setUpArgs(more), kPassword);
        QVERIFY(r.code != 0);
        QVERIFY2(r.err.contains(says), qPrintable(r.err));
        TAdoConnection c;
        c.Open(as(u"MutilDB"_s));
        QCOMPARE(c.Scalar(u"SELECT count(*) FROM pg_database WHERE datname = '另一个'"_s).toInt(), 0);
        QCOMPARE(c.Scalar(u"SELECT count(*) FROM MultiDBTable WHERE DBName = '另一个'"_s).toInt(), 0);
    }

    void cleanupTestCase()
    {
        if (QFileInfo::exists(data_ + u"/PG_VERSION"_s))
            server_script::AsServerUser(u"pg_ctl"_s, {u"-D"_s, data_, u"-m"_s, u"immediate"_s, u"-w"_s, u"stop"_s});
    }
};

JXC_TEST(ServerAttackSetupTest)

} // namespace tst_ServerAttackSetupTest
#include "tst_ServerAttackSetupTest.moc"
