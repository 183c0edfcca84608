#include "core/db/AccountSetUpgrade.h"

#include "core/db/AccountSetBuilder.h"
#include "core/db/EngineChecks.h"
#include "core/db/Schema.h"
#include "core/db/TTransaction.h"

#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <atomic>
#include <stdexcept>

namespace {

bool versionTableExists(TAdoConnection& con)
{
    return con.Scalar(con.Dialect().TableCountQuery(), {{QStringLiteral("sName"), SchemaVersionTable}}).toInt() > 0;
}

const TTableDef& versionTableDef()
{
    const TTableDef* t = Schema::Instance().Table(SchemaVersionTable, QStringLiteral("account"));
    if (!t)
        throw EDatabaseError(QStringLiteral("程序的数据库结构描述中缺少表 ") + SchemaVersionTable);
    return *t;
}

void writeVersion(TAdoConnection& con, int version)
{
    const TParams v{{QStringLiteral("nVersion"), version}};
    if (con.Execute(QStringLiteral("UPDATE SysSchema SET Version = :nVersion"), v) == 0)
        con.Execute(QStringLiteral("INSERT INTO SysSchema (Version) VALUES (:nVersion)"), v);
}

// The CREATE INDEX statements of the table's plain indexes, each leaving
// an index of its name that exists as it is.
QStringList missingIndexStatements(const TTableDef& t, TEngine engine)
{
    QStringList out;
    const QString create = QStringLiteral("CREATE INDEX ");
    for (const QString& s : Schema::Instance().CreateStatements(t, engine))
        if (s.startsWith(create))
            out << QStringLiteral("CREATE INDEX IF NOT EXISTS ") + s.mid(create.size());
    return out;
}

// The plain indexes (named ix_*, as the schema names them) the open
// account set has.
QStringList plainIndexes(TAdoConnection& con)
{
    QSqlQuery q = con.Exec(con.Dialect().IndexNamesQuery());
    QStringList out;
    while (q.next())
        if (const QString n = q.value(0).toString(); n.startsWith(QStringLiteral("ix_"), Qt::CaseInsensitive))
            out << n;
    CheckReadEnd(con, q);
    return out;
}

// The ALTER TABLE statements that add the columns the schema gives a table
// of the open set and the set's table lacks (a column added in a later
// version); none for a table the set does not have.
QStringList missingColumnStatements(TAdoConnection& con, const TTableDef& t)
{
    QSqlQuery q = con.Exec(con.Dialect().ColumnNamesQuery(), {{QStringLiteral("sName"), t.name}});
    QSet<QString> have;
    while (q.next())
        have.insert(q.value(0).toString().toLower());
    CheckReadEnd(con, q);
    QStringList out;
    if (have.isEmpty())
        return out;
    for (const TColumnDef& c : t.columns)
        if (!have.contains(c.name.toLower()))
            out << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2").arg(t.name, Schema::ColumnStatement(c, con.Engine()));
    return out;
}

} // namespace

int AccountSetSchemaVersion()
{
    static const int version = [] {
        Schema::Instance(); // makes sure the resources are registered
        QFile f(QStringLiteral(":/schema/schema.txt"));
        if (!f.open(QIODevice::ReadOnly))
            throw std::runtime_error("schema description missing from the resources");
        const QRegularExpression line(QStringLiteral("^\\s*version\\s+(\\d+)\\s*$"),
                                      QRegularExpression::MultilineOption);
        const QRegularExpressionMatch m = line.match(QString::fromUtf8(f.readAll()));
        return m.hasMatch() ? m.captured(1).toInt() : 1;
    }();
    return version;
}

int StoredSchemaVersion(TAdoConnection& con)
{
    if (!versionTableExists(con))
        return 1;
    const QVariant v = con.Scalar(QStringLiteral("SELECT MAX(Version) FROM SysSchema"));
    return v.isNull() ? 1 : v.toInt();
}

void RecordSchemaVersion(TAdoConnection& con) { writeVersion(con, AccountSetSchemaVersion()); }

namespace {
std::atomic<int> openSetVersion{0}; // 0: none recorded
}

int OpenAccountSetSchemaVersion()
{
    const int v = openSetVersion.load();
    return v > 0 ? v : AccountSetSchemaVersion();
}

bool OpenAccountSetHasFoldedIndex(const QString& table, const QString& column)
{
    constexpr int kFoldedIndexesVersion = 4;
    const TTableDef* t = Schema::Instance().Table(table, QStringLiteral("account"));
    return OpenAccountSetSchemaVersion() >= kFoldedIndexesVersion && t &&
           t->foldedIndexes.contains(column, Qt::CaseInsensitive);
}

bool OpenAccountSetHasNumberYearIndex(const QString& table)
{
    const TTableDef* t = Schema::Instance().Table(table, QStringLiteral("account"));
    if (!t || t->numberYearIndexes.isEmpty())
        return false;
    for (const TTableDef::TNumberYearIndex& ix : t->numberYearIndexes)
        if (OpenAccountSetSchemaVersion() < ix.addedIn)
            return false;
    return true;
}

void RecordOpenAccountSetSchemaVersion(TAdoConnection& con)
{
    int v = 1;
    try {
        v = StoredSchemaVersion(con);
    } catch (const EDatabaseError&) {
    }
    openSetVersion.store(v);
}

TSchemaUpgrade UpgradeAccountSet(TAdoConnection& con, const std::function<void()>& beforeCommit)
{
    const Schema& schema = Schema::Instance();
    const int target = AccountSetSchemaVersion();
    if (StoredSchemaVersion(con) >= target)
        return TSchemaUpgrade::Current;
    if (SqliteFileIsReadOnly(con))
        return TSchemaUpgrade::ReadOnly;
    // An operator's own server login reads and writes rows only; the owner's
    // login (the program's, scripts/server) upgrades the set when it opens it.
    if (con.Engine() == TEngine::Server &&
        con.Scalar(QStringLiteral("SELECT COUNT(*) FROM pg_tables WHERE schemaname = current_schema() "
                                  "AND tablename = 'zlspinfo' AND pg_has_role(current_user, tableowner, 'USAGE')"))
                .toInt() == 0)
        return TSchemaUpgrade::ReadOnly;
    TTransaction tx(con);
    // SQLite's BEGIN IMMEDIATE already holds the write lock; on the
    // server two workstations opening at once take turns here.
    if (const QString lock = con.Dialect().TransactionLock(QStringLiteral("jxc account-set upgrade"), {}); !lock.isEmpty())
        con.Exec(lock);
    if (StoredSchemaVersion(con) >= target) {
        tx.Commit();
        return TSchemaUpgrade::Current;
    }
    if (!versionTableExists(con))
        for (const QString& s : schema.CreateStatements(versionTableDef(), con.Engine()))
            con.Execute(s);
    // Columns a later version added, before the indexes that may
    // name them.
    for (const TTableDef& t : TablesOfDatabase(QStringLiteral("account"), con.Engine()))
        for (const QString& s : missingColumnStatements(con, t))
            con.Execute(s);
    // The schema's plain indexes; those it names no more (superseded by
    // wider ones) go.
    QSet<QString> named;
    for (const TTableDef& t : TablesOfDatabase(QStringLiteral("account"), con.Engine()))
        for (const QString& s : missingIndexStatements(t, con.Engine())) {
            con.Execute(s);
            named.insert(s.section(u' ', 5, 5).toLower());
        }
    for (const QString& ix : plainIndexes(con))
        if (!named.contains(ix.toLower()))
            con.Execute(QStringLiteral("DROP INDEX \"%1\"").arg(QString(ix).replace(u'"', QStringLiteral("\"\""))));
    writeVersion(con, target);
    if (beforeCommit)
        beforeCommit();
    tx.Commit();
    return TSchemaUpgrade::Upgraded;
}

QString NewerSchemaWarning(TAdoConnection& con)
{
    const int stored = StoredSchemaVersion(con);
    const int own = AccountSetSchemaVersion();
    if (stored <= own)
        return {};
    return QStringLiteral("这个账套由较新版本的程序建立（账套结构第 %1 版），本程序使用第 %2 版的账套结构。"
                          "账套可以打开使用，但本程序可能不会遵守新版本程序增加的规则，建议用新版本的程序打开。")
        .arg(stored)
        .arg(own);
}
