#include "core/db/FileDialect.h"

#include "core/db/DbWork.h"
#include "core/db/EngineChecks.h"
#include "core/db/NativeHandle.h"
#include "core/db/Schema.h"
#include "core/db/SqliteFunctions.h"
#include "core/db/TAdoConnection.h"

#include <QFileInfo>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <sqlite3.h>

namespace {

// A bound value as one element of a JSON array: what the driver would bind.
QJsonValue jsonOf(const QVariant& value)
{
    const QVariant v = TAdoConnection::ToDb(value);
    if (!v.isValid() || v.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (v.typeId()) {
    case QMetaType::QString: {
        const QString text = v.toString();
        return text.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(text);
    }
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return QJsonValue(v.toLongLong());
    case QMetaType::Double:
        return QJsonValue(v.toDouble());
    default:
        return QJsonValue(v.toString());
    }
}

// The rows as one JSON array in one bound value: the engine looks up each
// further bound value among the ones before it, which for a few thousand
// values costs more than all the rest of a save, and a statement of the
// same short text whatever the number of rows compiles at once (a list of
// VALUES rows costs more to compile than to run).
QString jsonRows(const QList<QVariantList>& rows)
{
    QJsonArray all;
    for (const QVariantList& row : rows) {
        QJsonArray r;
        for (const QVariant& v : row)
            r.append(jsonOf(v));
        all.append(r);
    }
    return QString::fromUtf8(QJsonDocument(all).toJson(QJsonDocument::Compact));
}

QStringList jsonColumns(int width)
{
    QStringList out;
    for (int i = 0; i < width; ++i)
        out << QStringLiteral("json_extract(value, '$[%1]')").arg(i);
    return out;
}

// The program's schema has neither triggers nor views; those a file brings
// with it (another program, a hand-edited copy) would run on the program's
// own statements. Switched off on every connection, so that nothing stored
// in a file runs.
void switchOffStoredCode(const QSqlDatabase& db)
{
    sqlite3* h = NativeHandle<sqlite3>(db, "sqlite3*");
    if (!h)
        throw EDatabaseError(QStringLiteral("SQLite handle not available"));
    for (const int option : {SQLITE_DBCONFIG_ENABLE_TRIGGER, SQLITE_DBCONFIG_ENABLE_VIEW}) {
        int now = 1;
        if (sqlite3_db_config(h, option, 0, &now) != SQLITE_OK || now != 0)
            throw EDatabaseError(QStringLiteral("无法关闭账套文件中的触发器和视图：") + QString::fromUtf8(sqlite3_errmsg(h)));
    }
}

// SQLite asks this every few thousand steps of a statement; a non-zero
// answer stops the statement that runs, and only that one (an interrupt of
// the whole connection would stay in force while any cursor of it is open,
// and stop the ROLLBACK that follows as well).
int sqliteStep(void* work)
{
    return static_cast<TDbWork*>(work)->PollInStatement() ? 1 : 0;
}

constexpr int kSqliteStepsPerPoll = 4000;

const QString* conditionText(TFileCondition c)
{
    switch (c) {
    case TFileCondition::Damaged:
        return &file_errors::Damaged;
    case TFileCondition::Full:
        return &file_errors::Full;
    case TFileCondition::ReadOnly:
        return &file_errors::ReadOnly;
    case TFileCondition::DiskError:
        return &file_errors::DiskError;
    case TFileCondition::Unopenable:
        return &file_errors::Unopenable;
    case TFileCondition::None:
        break;
    }
    return nullptr;
}

} // namespace

sqlite3* SqliteHandle(TAdoConnection& con)
{
    if (sqlite3* h = NativeHandle<sqlite3>(con.Database(), "sqlite3*"))
        return h;
    throw EDatabaseError(QStringLiteral("SQLite handle not available"));
}

QString FileDialect::Year(const QString& column) const
{
    return QStringLiteral("CAST(strftime('%Y', %1) AS INTEGER)").arg(column);
}

QString FileDialect::Month(const QString& column) const
{
    return QStringLiteral("CAST(strftime('%m', %1) AS INTEGER)").arg(column);
}

QString FileDialect::Day(const QString& column) const
{
    return QStringLiteral("CAST(strftime('%d', %1) AS INTEGER)").arg(column);
}

QString FileDialect::YearMonth(const QString& column) const { return QStringLiteral("strftime('%Y-%m', %1)").arg(column); }

QString FileDialect::DateOf(const QString& column) const { return QStringLiteral("date(%1)").arg(column); }

QString FileDialect::Now() const { return QStringLiteral("datetime('now', 'localtime')"); }

QString FileDialect::ForUpdate() const { return {}; }

QString FileDialect::ForShare() const { return {}; }

QString FileDialect::NoIndex(const QString& column) const { return u'+' + column; }

QString FileDialect::NoCompiling() const { return {}; }

QString FileDialect::CompilingBack() const { return {}; }

// The NOCASE collation folds the letters A to Z only (so "Ａ1" and "ａ1", as a
// Chinese input method types them, stay two texts).
QString FileDialect::TextKey(const QString& text) const
{
    QString key = text;
    for (QChar& c : key)
        if (c >= u'A' && c <= u'Z')
            c = QChar(c.unicode() + (u'a' - u'A'));
    return key;
}

TBoundRows FileDialect::InsertRows(const QList<QVariantList>& rows) const
{
    const int width = rows.isEmpty() ? 0 : int(rows.first().size());
    return {QStringLiteral("SELECT %1 FROM json_each(?)").arg(jsonColumns(width).join(QStringLiteral(", "))),
            {jsonRows(rows)}};
}

TBoundRows FileDialect::RowsTable(const QString& alias, const QStringList& names, const QStringList&,
                                  const QList<QVariantList>& rows) const
{
    QStringList columns = jsonColumns(int(names.size()));
    for (qsizetype i = 0; i < columns.size(); ++i)
        columns[i] += QStringLiteral(" AS ") + names.at(i);
    return {QStringLiteral("(SELECT %1 FROM json_each(?)) AS %2").arg(columns.join(QStringLiteral(", ")), alias),
            {jsonRows(rows)}};
}

QString FileDialect::LockTable(const QString&) const { return {}; }

QString FileDialect::TransactionLock(const QString&, const QString&) const { return {}; }

QString FileDialect::RowAddress() const { return QStringLiteral("rowid"); }

QString FileDialect::ExactText(const QString& column, const QString& param) const
{
    return column + QStringLiteral(" = ") + param + QStringLiteral(" COLLATE BINARY");
}

QString FileDialect::TableCountQuery() const
{
    return QStringLiteral("SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name = :sName COLLATE NOCASE");
}

QString FileDialect::IndexNamesQuery() const { return QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'index'"); }

QString FileDialect::ColumnNamesQuery() const { return QStringLiteral("SELECT name FROM pragma_table_info(:sName)"); }

QString FileDialect::AllColumnsQuery() const
{
    return QStringLiteral("SELECT m.name, p.name FROM sqlite_master AS m "
                          "JOIN pragma_table_info(m.name) AS p WHERE m.type = 'table'");
}

bool FileDialect::IsSingleStatement(TAdoConnection& con, const QByteArray& text) const
{
    sqlite3* db = SqliteHandle(con);
    // Statement by statement, as the engine reads them: an empty one
    // (a lone semicolon, a comment) prepares to nothing.
    const char* at = text.constData();
    const char* const end = at + text.size();
    int statements = 0;
    while (at < end) {
        const char* next = nullptr;
        sqlite3_stmt* stmt = nullptr;
        const int rc = sqlite3_prepare_v2(db, at, int(end - at), &stmt, &next);
        const bool one = stmt != nullptr;
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK) {
            // After a first statement, whatever follows is a further one.
            if (statements > 0)
                return false;
            throw StatementError(QSqlError(QString(), QString::fromUtf8(sqlite3_errmsg(db)),
                                           QSqlError::StatementError,
                                           QString::number(sqlite3_extended_errcode(db))));
        }
        if (one && ++statements > 1)
            return false;
        if (!next || next <= at)
            break;
        at = next;
    }
    return true;
}

QStringList FileDialect::QueryPlan(TAdoConnection& con, const QString& sql, const QVariantMap& params, bool) const
{
    QStringList out;
    QSqlQuery q = con.Exec(QStringLiteral("EXPLAIN QUERY PLAN ") + sql, params);
    QHash<int, int> depth; // of each step's id
    while (q.next()) {
        const int d = depth.value(q.value(1).toInt(), -1) + 1;
        depth.insert(q.value(0).toInt(), d);
        out << QString(2 * d, u' ') + q.value(3).toString();
    }
    CheckReadEnd(con, q);
    return out;
}

QString FileDialect::ColumnType(const TColumnDef& c) const
{
    switch (c.kind) {
    case TFieldKind::AutoInc:
        return QStringLiteral("INTEGER PRIMARY KEY AUTOINCREMENT");
    case TFieldKind::Text:
        return QStringLiteral("TEXT COLLATE NOCASE");
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count:
    case TFieldKind::Integer:
    case TFieldKind::Boolean:
        return QStringLiteral("INTEGER");
    case TFieldKind::Date:
        return QStringLiteral("TEXT");
    }
    return {};
}

QString FileDialect::KindCheck(const TColumnDef& c) const
{
    switch (c.kind) {
    case TFieldKind::Money:
    case TFieldKind::Price:
    case TFieldKind::Count:
        // SQLite keeps whatever type it is given; a fraction slipping in as a
        // REAL would no longer be an exact count of ten-thousandths.
        return QStringLiteral(" CHECK (typeof(%1) IN ('integer', 'null'))").arg(c.name);
    default:
        return {};
    }
}

QStringList FileDialect::Prelude() const { return {}; }

QStringList FileDialect::OwnIndexes(const TTableDef&) const { return {}; }

EDatabaseError FileDialect::StatementError(const QSqlError& e) const
{
    const QString code = e.nativeErrorCode().trimmed();
    // Extended result codes: 2067 UNIQUE, 1555 PRIMARY KEY.
    if (code == u"2067" || code == u"1555")
        return EDatabaseError(EngineMessage(e), TDbErrorKind::UniqueViolation, code);
    if (const QString* text = conditionText(SqliteFileCondition(code)))
        return EDatabaseError(*text + u'\n' + EngineMessage(e), TDbErrorKind::Other, code);
    return EDatabaseError(EngineMessage(e), TDbErrorKind::Other, code);
}

bool FileDialect::SessionGone(const QString&) const { return false; }

bool FileDialect::MaySessionBeGone(const QString&) const { return false; }

namespace {

// Unless told otherwise before its first connection opens, the engine
// counts every allocation of every connection under one lock of the
// process, which connections reading side by side on threads of their own
// then take in turns (two statements of 13 ms each took 38 ms each at
// once). The program reads no such count. When the engine was started
// before, the call is refused and changes nothing.
void countNoAllocations()
{
    static const int once = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)once;
}

} // namespace

QSqlDatabase FileDialect::AddDatabase(const TConnectionParams& p, const QString& name) const
{
    countNoAllocations();
    QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    QString options = QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(1, p.commandTimeout) * 1000);
    const QFileInfo file(p.fileName);
    if (file.isFile() && !FolderTakesFiles(file.absolutePath())) {
        // The engine keeps its journal and shared index beside the
        // file, so in a folder it cannot write it reads the file only
        // as one that nothing changes: opened for reading, every
        // write refused with the engine's read-only code.
        db.setDatabaseName(QUrl::fromLocalFile(file.absoluteFilePath()).toString(QUrl::FullyEncoded) +
                           QStringLiteral("?immutable=1"));
        options += QStringLiteral(";QSQLITE_OPEN_READONLY;QSQLITE_OPEN_URI");
    } else {
        db.setDatabaseName(p.fileName);
    }
    db.setConnectOptions(options);
    return db;
}

EDatabaseError FileDialect::OpenError(const TConnectionParams&, const QSqlError& e) const { return StatementError(e); }

void FileDialect::PrepareHandle(QSqlDatabase& db) const
{
    RegisterSqliteFunctions(db);
    switchOffStoredCode(db);
}

void FileDialect::StartSession(TAdoConnection& con, const TConnectionParams& p) const
{
    con.Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
    // A file that cannot be written opens for reading as it is.
    if (!SqliteFileIsReadOnly(con))
        con.Execute(QStringLiteral("PRAGMA journal_mode = WAL"));
    con.Execute(QStringLiteral("PRAGMA synchronous = FULL"));
    const TSqliteCacheSettings cache = SqliteCacheSettings(QFileInfo(p.fileName).size(), MachineMemoryBytes());
    con.Execute(QStringLiteral("PRAGMA cache_size = -%1").arg(cache.cacheKiB));
    con.Execute(QStringLiteral("PRAGMA mmap_size = %1").arg(cache.mmapBytes));
}

QString FileDialect::CommandTimeout(int seconds) const
{
    return QStringLiteral("PRAGMA busy_timeout = %1").arg(qMax(1, seconds) * 1000);
}

// Takes the write lock at once, so that two workstations never both read
// and then fail to write.
QString FileDialect::Begin() const { return QStringLiteral("BEGIN IMMEDIATE"); }

void FileDialect::AfterRollback(TAdoConnection&) const {}

bool FileDialect::ExecStoppable(const QSqlDatabase& db, QSqlQuery& q, bool prepared, const QString& sql,
                                TDbWork* work) const
{
    sqlite3* h = NativeHandle<sqlite3>(db, "sqlite3*");
    if (!h)
        return prepared ? q.exec() : q.exec(sql);
    sqlite3_progress_handler(h, kSqliteStepsPerPoll, sqliteStep, work);
    const bool ok = prepared ? q.exec() : q.exec(sql);
    sqlite3_progress_handler(h, 0, nullptr, nullptr);
    return ok;
}

void* FileDialect::WatchRows(const QSqlDatabase& db, TDbWork* work) const
{
    sqlite3* h = NativeHandle<sqlite3>(db, "sqlite3*");
    if (h)
        sqlite3_progress_handler(h, kSqliteStepsPerPoll, sqliteStep, work);
    return h;
}

void FileDialect::UnwatchRows(void* watch) const
{
    if (watch)
        sqlite3_progress_handler(static_cast<sqlite3*>(watch), 0, nullptr, nullptr);
}

bool FileDialect::StopResult(TAdoConnection&) const { return false; }
