#pragma once
// Builds databases from the schema description: the tables of `kind`
// ("account": an account set; "list": the list of account sets) and their
// first rows (the built-in operator, the rights template, the company row).
// Used by tools/ at build time, by the server set-up and by the tests; the
// program itself creates no tables.
#include "core/db/Schema.h"
#include "core/db/TAdoConnection.h"

#include <QString>
#include <QStringList>

// Creates (or replaces) an SQLite file. The database is built under a
// temporary name beside the target and then renamed over it, so the target
// is always either the old file or the complete new one.
void BuildSqliteDatabase(const QString& fileName, const QString& kind);
// Creates the tables in an existing, empty PostgreSQL database.
void BuildServerDatabase(const TConnectionParams& params, const QString& kind);
// Creates the tables and first rows on an open connection, in one transaction.
void BuildDatabase(TAdoConnection& con, const QString& kind);

// The names of the controls that the rights template (the first rows of
// ZlFunModule) places under the row named `parentName` (letter case
// ignored): what a form's rights govern, known also when the account set's
// rights cannot be read.
QStringList TemplateControlRights(const QString& parentName);

// The tables a database of `kind` holds on an engine: the list on
// a server also holds the "serverlist" tables.
QList<TTableDef> TablesOfDatabase(const QString& kind, TEngine engine);
// What the account set open on `con` (either engine) lacks of the tables
// and columns the program reads and writes, in the schema's order: an open
// succeeds on any SQLite file and on any database of the server, so the
// start and the restore look before they use one. The schema version's
// table is not asked for: the upgrade that follows the check adds it.
struct TSchemaGap {
    QString table;
    QStringList columns; // the columns the table lacks; empty: the table is missing
};
QList<TSchemaGap> AccountSetSchemaGaps(TAdoConnection& con);
// The gaps in words for the operator ("表 ZlSpInfo 缺少字段 SpCosPrice",
// "缺少数据表：ZlSpInfo、ZlCustom"; at most five names of each kind, the
// count of the rest after them); "" when there are none.
QString DescribeSchemaGaps(const QList<TSchemaGap>& gaps);
// The triggers, views and indexes in the SQLite account set open on `con`
// that the schema does not define ("触发器 X", "视图 Y", "索引 Z"): a file
// from elsewhere may bring them, and the start and the restore refuse such
// a file. Plain indexes (ix_*) of a set of an earlier version are its
// own (its upgrade drops them). Empty on the server.
QStringList ForeignSchemaObjects(TAdoConnection& con);
// Those objects in words ("含有本程序未定义的触发器 X、视图 Y"; at most five
// names, the count after them); "" when there are none.
QString DescribeForeignSchemaObjects(const QStringList& objects);
// The warning at start for an account-set file that cannot be written, or
// whose folder cannot (the engine keeps its journal beside the file): the
// program still opens it for viewing, and nothing can be saved. "" when
// both can be written. Asked with the user's own rights; the file itself
// is never opened (it may be open on a connection), nothing is changed.
QString AccountSetWriteWarning(const QString& fileName);

// File names in the program folder's data/ folder.
inline const QString TemplateFileName = QStringLiteral("qvSale.MDB");
inline const QString AccountListFileName = QStringLiteral("MultiDB.MDB");
inline const QString DefaultAccountSetName = QStringLiteral("默认账套");

// Appends to MultiDBTable on `list` a row for the account set `name`, with
// the creation time now, unless a row already names it. True when appended.
bool ListAccountSet(TAdoConnection& list, const QString& name, const QString& password, const QString& note);

// Prepares the program folder `appDir`: always rebuilds data/qvSale.MDB (the
// template); creates data/默认账套.MDB (a byte copy of the template) and
// data/MultiDB.MDB (listing it) only when they are missing. Nothing else in
// the folder is touched.
void StageProgramFolder(const QString& appDir);

// Creates on the server reached by `server` (its database is ignored) the
// list database `listDb` and each account-set database of `accountSets`,
// each with its tables; databases that exist are left as they are. Every
// named account set is then listed in the list database. Returns the names
// of the databases created.
QStringList SetUpServer(const TConnectionParams& server, const QString& listDb, const QStringList& accountSets);
