#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/AccountSetBuilder.h"
#include "core/db/AccountSetUpgrade.h"
#include "core/db/Schema.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "support/UnprivilegedFiles.h"
#include "TestDirs.h"

#include <QFile>
#include <QScopeGuard>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <sys/stat.h>

namespace tst_SchemaUpgradeTest {

using namespace Qt::StringLiterals;
using testing_support::ModalDriver;
using testing_support::PgServer;
using testing_support::TempAppFolder;
using testing_support::UnprivilegedFiles;

namespace {

// An account set as the program made it before the schema kept its version
// (resources/schema of that time, built by jxc_mkdb): no SysSchema, fewer
// indexes.
const QString kOldAccountSet = u"" JXC_SOURCE_DIR "/tests/core/data/account-set-before-version.MDB"_s;

// The names of the plain indexes (ix_*) of the open account set.
QSet<QString> plainIndexes(TAdoConnection& con)
{
    QSqlQuery q = con.Exec(con.Engine() == TEngine::Server
                               ? u"SELECT indexname FROM pg_indexes WHERE schemaname = current_schema()"_s
                               : u"SELECT name FROM sqlite_master WHERE type = 'index'"_s);
    QSet<QString> out;
    while (q.next())
        if (const QString n = q.value(0).toString().toLower(); n.startsWith(u"ix_"_s))
            out.insert(n);
    return out;
}

bool hasVersionTable(TAdoConnection& con)
{
    return con.Scalar(con.Engine() == TEngine::Server ? u"SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema() "
                                            "AND tablename = 'sysschema'"_s
                                          : u"SELECT COUNT(*) FROM sqlite_master WHERE name = 'SysSchema'"_s)
               .toInt() > 0;
}

// The account set of one engine in the state the earlier program left it.
// On the server, whose databases no file can carry, a new set is taken
// back to the indexes of the kept file and loses its version table.
struct OldAccountSet {
    TempAppFolder app;
    QString pgDb;
    TAdoConnection con;
    QSet<QString> fresh; // the indexes of a set of the engine built now

    explicit OldAccountSet(const QString& engine)
    {
        const QString file = app.file(u"data/默认账套.MDB"_s);
        if (!QFile::copy(kOldAccountSet, file) || !QFile::setPermissions(file, QFile::ReadOwner | QFile::WriteOwner))
            throw std::runtime_error("cannot copy the old account set");
        TAdoConnection old;
        TConnectionParams p;
        p.fileName = file;
        old.Open(p);
        const QSet<QString> before = plainIndexes(old);
        old.Close();
        {
            TAdoConnection built;
            p.fileName = app.CreateAccountSet(u"new"_s);
            built.Open(p);
            fresh = plainIndexes(built);
        }
        if (engine == u"pg") {
            pgDb = PgServer::CreateDatabase(u"upgrade"_s);
            con.Open(PgServer::Params(pgDb));
            fresh = plainIndexes(con); // with the server's own (folded texts)
            con.Execute(u"DROP TABLE SysSchema"_s);
            // The columns a later version added, as the old file lacks them.
            con.Execute(u"ALTER TABLE SysLog DROP COLUMN sKind, DROP COLUMN sKey, DROP COLUMN sAction, "
                        "DROP COLUMN sHost, DROP COLUMN sDetail"_s);
            for (const QString& ix : fresh - before)
                con.Execute(u"DROP INDEX IF EXISTS "_s + ix);
        } else {
            p.fileName = file;
            con.Open(p);
        }
    }
    ~OldAccountSet()
    {
        con.Close();
        if (!pgDb.isEmpty())
            PgServer::DropDatabase(pgDb);
    }
};

void engines()
{
    testing_support::AddEngineRows();
}

} // namespace

class SchemaUpgradeTest : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init() { gEngine = TEngine::File; }
    // The open set's version, recorded by the starts here, back to a
    // current set's for the tests that follow.
    void cleanupTestCase()
    {
        testing_support::EngineAccountSet current(u"upgrade_current"_s);
        RecordOpenAccountSetSchemaVersion(current.Open(u"sqlite"_s));
    }

    // A new account set records the schema's version, so it is never
    // upgraded.
    void newSetIsCurrent_data() { engines(); }
    void newSetIsCurrent()
    {
        QFETCH(QString, engine);
        if (engine == u"pg")
            JXC_REQUIRE_PG();
        testing_support::EngineAccountSet set(u"upgrade_new"_s);
        TAdoConnection& con = set.Open(engine);
        QVERIFY(AccountSetSchemaVersion() >= 2);
        QCOMPARE(StoredSchemaVersion(con), AccountSetSchemaVersion());
        QCOMPARE(int(UpgradeAccountSet(con)), int(TSchemaUpgrade::Current));
    }

    // An old set gets every index a new one has and the version, once; a
    // second run changes nothing.
    void upgradesOnce_data() { engines(); }
    void upgradesOnce()
    {
        QFETCH(QString, engine);
        if (engine == u"pg")
            JXC_REQUIRE_PG();
        OldAccountSet old(engine);
        QCOMPARE(StoredSchemaVersion(old.con), 1);
        QVERIFY(!plainIndexes(old.con).contains(old.fresh));
        const int rights = old.con.Scalar(u"SELECT COUNT(*) FROM ZlFunModule"_s).toInt();

        QCOMPARE(int(UpgradeAccountSet(old.con)), int(TSchemaUpgrade::Upgraded));
        QCOMPARE(StoredSchemaVersion(old.con), AccountSetSchemaVersion());
        QCOMPARE(old.con.Scalar(u"SELECT COUNT(*) FROM SysSchema"_s).toInt(), 1);
        QCOMPARE(plainIndexes(old.con), old.fresh);
        QCOMPARE(old.con.Scalar(u"SELECT COUNT(*) FROM ZlFunModule"_s).toInt(), rights);
        QVERIFY(AccountSetSchemaGaps(old.con).isEmpty());

        QCOMPARE(int(UpgradeAccountSet(old.con)), int(TSchemaUpgrade::Current));
        QCOMPARE(old.con.Scalar(u"SELECT COUNT(*) FROM SysSchema"_s).toInt(), 1);
        QCOMPARE(plainIndexes(old.con), old.fresh);
    }

    // A set of an earlier version, whose trading documents' date index held
    // the date alone, gets the wider index in its place, once.
    void dateIndexWidenedOnce_data() { engines(); }
    void dateIndexWidenedOnce()
    {
        QFETCH(QString, engine);
        if (engine == u"pg")
            JXC_REQUIRE_PG();
        testing_support::EngineAccountSet set(u"upgrade_dates"_s);
        TAdoConnection& con = set.Open(engine);
        const QStringList tables{u"ckjh"_s, u"ckth"_s, u"sxch"_s, u"sxth"_s};
        const auto ofDates = [&] {
            QStringList names;
            for (const QString& ix : plainIndexes(con))
                for (const QString& t : tables)
                    if (ix.startsWith(u"ix_"_s + t + u"_ddate"_s))
                        names << ix;
            names.sort();
            return names;
        };
        const QStringList wide = ofDates();
        QCOMPARE(wide.size(), tables.size());
        for (const QString& ix : wide)
            QVERIFY2(ix.startsWith(u"ix_"_s + ix.section(u'_', 1, 1) + u"_ddate_issh_billmoney"_s), qPrintable(ix));
        for (const QString& ix : wide)
            con.Execute(u"DROP INDEX "_s + ix);
        for (const QString& t : tables)
            con.Execute(u"CREATE INDEX ix_%1_ddate ON %1 (dDate)"_s.arg(t));
        con.Execute(u"UPDATE SysSchema SET Version = 5"_s);
        QCOMPARE(int(UpgradeAccountSet(con)), int(TSchemaUpgrade::Upgraded));
        QCOMPARE(ofDates(), wide);
        QCOMPARE(StoredSchemaVersion(con), AccountSetSchemaVersion());
        QCOMPARE(int(UpgradeAccountSet(con)), int(TSchemaUpgrade::Current));
        QCOMPARE(ofDates(), wide);
    }

    // An upgrade that fails on its way leaves the set as it was: no index,
    // no version table; the next open tries again.
    void failedUpgradeChangesNothing_data() { engines(); }
    void failedUpgradeChangesNothing()
    {
        QFETCH(QString, engine);
        if (engine == u"pg")
            JXC_REQUIRE_PG();
        OldAccountSet old(engine);
        const QSet<QString> before = plainIndexes(old.con);
        QVERIFY_THROWS_EXCEPTION(EDatabaseError, UpgradeAccountSet(old.con, [] {
            throw EDatabaseError(u"磁盘已满"_s);
        }));
        QVERIFY(!old.con.InTransaction());
        QCOMPARE(plainIndexes(old.con), before);
        QVERIFY(!hasVersionTable(old.con));
        QCOMPARE(StoredSchemaVersion(old.con), 1);
        QCOMPARE(int(UpgradeAccountSet(old.con)), int(TSchemaUpgrade::Upgraded));
        QCOMPARE(plainIndexes(old.con), old.fresh);
    }

    // The program's start upgrades the account set it opens.
    void startUpgrades()
    {
        OldAccountSet old(u"sqlite"_s);
        old.con.Close();
        Tdm::SetProgramFolder(old.app.path());
        AccountSetName = u"默认账套"_s;
        ModalDriver boxes;
        Tdm d;
        QVERIFY(d.DataModuleCreate());
        QCOMPARE(boxes.messages(), QStringList());
        QCOMPARE(StoredSchemaVersion(d.ADOCon), AccountSetSchemaVersion());
        QCOMPARE(OpenAccountSetSchemaVersion(), AccountSetSchemaVersion());
        QCOMPARE(plainIndexes(d.ADOCon), old.fresh);
    }

    // An old set that cannot be written opens for viewing as it is, with the
    // warning of every read-only set and nothing more.
    void readOnlyOldSetOpens_data()
    {
        QTest::addColumn<bool>("folder");
        QTest::newRow("the file") << false;
        QTest::newRow("its folder") << true;
    }
    void readOnlyOldSetOpens()
    {
        QFETCH(bool, folder);
        OldAccountSet old(u"sqlite"_s);
        old.con.Close();
        const QSet<QString> before = [&] {
            TAdoConnection c;
            TConnectionParams p;
            p.fileName = old.app.file(u"data/默认账套.MDB"_s);
            c.Open(p);
            return plainIndexes(c);
        }();
        const QByteArray file = QFile::encodeName(old.app.file(u"data/默认账套.MDB"_s));
        const QByteArray data = QFile::encodeName(old.app.file(u"data"_s));
        ::chmod(QFile::encodeName(old.app.path()).constData(), 0777);
        ::chmod(data.constData(), folder ? 0555 : 0777);
        ::chmod(file.constData(), folder ? 0666 : 0444);
        const auto reopen = qScopeGuard([&] { ::chmod(data.constData(), 0777); });
        UnprivilegedFiles unprivileged;
        if (!unprivileged.active())
            QSKIP("cannot check file permissions as an unprivileged user here");
        Tdm::SetProgramFolder(old.app.path());
        AccountSetName = u"默认账套"_s;
        ModalDriver boxes;
        Tdm d;
        QVERIFY(d.DataModuleCreate());
        QCOMPARE(boxes.shown.size(), 1);
        QVERIFY2(boxes.shown[0].message.contains(u"本次只能查看数据"_s), qPrintable(boxes.shown[0].message));
        QCOMPARE(StoredSchemaVersion(d.ADOCon), 1);
        // The statements that need a later version's indexes do without.
        QCOMPARE(OpenAccountSetSchemaVersion(), 1);
        QCOMPARE(plainIndexes(d.ADOCon), before);
        QVERIFY(d.ADOCon.Scalar(u"SELECT COUNT(*) FROM ZlUserInfo"_s).toInt() > 0);
    }
};

JXC_TEST(SchemaUpgradeTest)
} // namespace tst_SchemaUpgradeTest
#include "tst_SchemaUpgradeTest.moc"
