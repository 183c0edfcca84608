#pragma once
// Everything the engines do differently, behind one interface with one
// implementation per engine: FileDialect (SQLite account-set files,
// core/db/FileDialect.cpp) and ServerDialect (the PostgreSQL server,
// core/db/ServerDialect.cpp). The program writes the rest of its SQL once,
// in the text both accept (LIMIT, COALESCE, CASE, ||, 0/1 flags,
// single-quoted literals), and asks the dialect of its connection
// (TAdoConnection::Dialect(), DialectOf(engine)) for what differs: pieces
// of statements, whole statements where the engines need different ones,
// the column types, the reading of error codes, the opening of a
// connection and the stop of a running statement. A further engine is one
// further implementation (docs/architecture.md, "Engines").
//
// Whether a feature exists on an engine at all (server logins, server
// rights, the server's functions of the operation log) is asked of the
// engine itself: `con.Engine() == TEngine::Server`.
#include "core/db/TEngine.h"

#include <QString>
#include <QStringList>
#include <QVariantList>

class EDatabaseError;
class QSqlDatabase;
class QSqlError;
class QSqlQuery;
class TAdoConnection;
class TDbWork;
struct TColumnDef;
struct TConnectionParams;
struct TTableDef;

// Rows handed to one statement in its bound values: `sql` is the part of
// the statement that yields them, `values` what to bind in its order.
struct TBoundRows {
    QString sql;
    QVariantList values;
};

class TEngineDialect {
public:
    virtual ~TEngineDialect() = default;
    virtual TEngine Engine() const = 0;

    // --- Pieces of statements --------------------------------------------
    // Year, month and day of the month of a date column, as integers.
    virtual QString Year(const QString& column) const = 0;
    virtual QString Month(const QString& column) const = 0;
    virtual QString Day(const QString& column) const = 0;
    // The year and month of a date column as the text "yyyy-MM", so March
    // of two years stays apart.
    virtual QString YearMonth(const QString& column) const = 0;
    // The date part of a date column: SQLite gives the text "yyyy-MM-dd",
    // PostgreSQL a date; a record set reads both as the day at 00:00:00.
    virtual QString DateOf(const QString& column) const = 0;
    // The current date and time of the workstation's time zone, to the
    // second (on the server too, whatever zone the server runs in).
    virtual QString Now() const = 0;
    // Row lock for a read that precedes an update in a transaction: " FOR
    // UPDATE" on the server; nothing on SQLite, whose transactions take the
    // write lock when they begin.
    virtual QString ForUpdate() const = 0;
    // Share lock for a read that a later write relies on (" FOR SHARE" on
    // the server, nothing on SQLite for the same reason).
    virtual QString ForShare() const = 0;
    // A column in a condition that the planner is to leave to the rows an
    // index of another condition found: SQLite takes "+column" as "use no
    // index for this one"; the server plans on its statistics and gets the
    // column as it is.
    virtual QString NoIndex(const QString& column) const = 0;
    // A report's lines are read by document, joined to the period's
    // documents in the FROM, for a period shorter than this many days; 0:
    // never, the engine's planner chooses well without (SQLite).
    virtual int LinesByDocumentDays() const = 0;
    // The session setting that keeps the engine from compiling a statement
    // to machine code, for short reads priced high, and the one that gives
    // the session's own setting back; empty where the engine compiles none.
    virtual QString NoCompiling() const = 0;
    virtual QString CompilingBack() const = 0;
    // The key under which a text compares as the engine's text columns
    // compare it: two texts are equal there exactly when their keys are.
    virtual QString TextKey(const QString& text) const = 0;
    // Rows as the source of an insert, after "INSERT INTO t (columns) ":
    // each row of `rows` the same number of values, in column order.
    virtual TBoundRows InsertRows(const QList<QVariantList>& rows) const = 0;
    // Rows as a table `alias` with the columns `names` in a FROM clause; on
    // the server each column takes the SQL type of `serverTypes` at its
    // place (a bound value has none of its own there).
    virtual TBoundRows RowsTable(const QString& alias, const QStringList& names, const QStringList& serverTypes,
                                 const QList<QVariantList>& rows) const = 0;
    // The statement that keeps every other writer of `table` waiting until
    // the transaction ends, run after BEGIN; empty where BEGIN took the
    // write lock of the whole database already (SQLite's BEGIN IMMEDIATE).
    virtual QString LockTable(const QString& table) const = 0;
    // The statement that makes two workstations take turns inside their
    // transactions at the work `name` (a text of the program's own), of
    // the key bound to `keyParam` (":sKey") where one is given; empty where
    // BEGIN does that already.
    virtual QString TransactionLock(const QString& name, const QString& keyParam) const = 0;
    // A row's own address in its table, for an UPDATE or DELETE of one of
    // rows alike in every column (rowid, ctid).
    virtual QString RowAddress() const = 0;
    // A condition that a text column holds exactly `param` (":sOld"),
    // letter case counting, although the column compares without it.
    virtual QString ExactText(const QString& column, const QString& param) const = 0;

    // --- The catalogue ----------------------------------------------------
    // COUNT(*) of the tables named :sName (letter case not counting).
    virtual QString TableCountQuery() const = 0;
    // The names of the indexes of the open database.
    virtual QString IndexNamesQuery() const = 0;
    // The column names of the table :sName.
    virtual QString ColumnNamesQuery() const = 0;
    // Every table's name and each of its column names, a row each.
    virtual QString AllColumnsQuery() const = 0;
    // True when `text` is one statement as the engine reads it (IsSingleStatement).
    virtual bool IsSingleStatement(TAdoConnection& con, const QByteArray& text) const = 0;
    // The engine's plan of `sql` with `params`, one line a step.
    virtual QStringList QueryPlan(TAdoConnection& con, const QString& sql, const QVariantMap& params,
                                  bool analyze) const = 0;

    // --- The schema -------------------------------------------------------
    // The type of a column of the schema (an identity column's whole
    // definition after its name).
    virtual QString ColumnType(const TColumnDef& c) const = 0;
    // The check that keeps the column's values of its kind where the
    // engine's columns take any ("" where the type does).
    virtual QString KindCheck(const TColumnDef& c) const = 0;
    // Statements run once on a new database before its tables.
    virtual QStringList Prelude() const = 0;
    // The indexes of `t` only this engine has, after the schema's own.
    virtual QStringList OwnIndexes(const TTableDef& t) const = 0;

    // --- Errors -----------------------------------------------------------
    // The error of a failed statement, its kind read from the engine's code.
    virtual EDatabaseError StatementError(const QSqlError& e) const = 0;
    // True when the engine's code says that the session is gone (only a
    // server session can go).
    virtual bool SessionGone(const QString& code) const = 0;
    // True when the engine's sessions can end under the program (a server
    // restarted, a network down for a moment): a failed statement then finds
    // out whether its session is gone and opens the connection again.
    virtual bool CanLoseSession() const = 0;
    // True when a failure with `code` may be the end of the session, to be
    // found out with the next statement.
    virtual bool MaySessionBeGone(const QString& code) const = 0;

    // --- The connection ---------------------------------------------------
    // Adds the driver's connection `name` for `p`, its options set, not yet
    // opened.
    virtual QSqlDatabase AddDatabase(const TConnectionParams& p, const QString& name) const = 0;
    // The error of a connection that did not open.
    virtual EDatabaseError OpenError(const TConnectionParams& p, const QSqlError& e) const = 0;
    // What the driver's open connection needs before its first statement.
    virtual void PrepareHandle(QSqlDatabase& db) const = 0;
    // The session's settings, by statements on the open connection.
    virtual void StartSession(TAdoConnection& con, const TConnectionParams& p) const = 0;
    // The statement that lets a statement run `seconds` (0: no limit).
    virtual QString CommandTimeout(int seconds) const = 0;
    // The statement that begins a transaction.
    virtual QString Begin() const = 0;
    // After a ROLLBACK: makes sure that the session left the transaction.
    virtual void AfterRollback(TAdoConnection& con) const = 0;

    // --- Stopping a statement ---------------------------------------------
    // Runs `q` (prepared, or the text `sql`) so that the 取消 of `work`
    // stops it on the engine, keeping the window going meanwhile.
    virtual bool ExecStoppable(const QSqlDatabase& db, QSqlQuery& q, bool prepared, const QString& sql,
                               TDbWork* work) const = 0;
    // While a result is read on, lets the 取消 of `work` stop the engine
    // between its rows (those after the first, which the statement's own
    // watch no longer sees): the answer goes to UnwatchRows; null where no
    // watch is needed (each fetch of the server is a statement of its own).
    virtual void* WatchRows(const QSqlDatabase& db, TDbWork* work) const = 0;
    virtual void UnwatchRows(void* watch) const = 0;
    // Stops the rest of a result read only in part on `con`, outside any
    // transaction: true when the connection is idle afterwards, ready for
    // the next statement; false when it must be closed.
    virtual bool StopResult(TAdoConnection& con) const = 0;
};

// The dialect of an engine; the same object for the life of the program.
const TEngineDialect& DialectOf(TEngine engine);
