#pragma once
// The operation log (table SysLog): one row for each change an operator
// makes and for the account set's own events, written in the transaction
// of the change, so that a change rolled back leaves no row.
//
// A row names what it is about by its kind (the header table of a
// document, the table of a record, or "System"), its key (the document
// number or the record's code), the action in Chinese (新增, 修改, 审核 ...)
// and carries the details as a JSON array of {"field", "old", "new"}
// texts: money, prices and counts with their four decimals, dates as
// "yyyy-MM-dd HH:mm:ss".
//
// On a file account set the program writes the rows itself. On a server
// account set the server writes the rows of every change of its tables
// (its triggers and postings): the program writes none of them, and hands
// the server only what the server cannot see itself (logins, prints,
// exports, backups ...) through its function jxc_log_event.
//
//   TLogEntry e = LogEntry(u"SXCH", code, u"审核");
//   oplog::Write(con, e);       // inside the review's transaction
#include "core/db/TAdoConnection.h"
#include "core/db/TTransaction.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <type_traits>
#include <utility>

struct TLogChange {
    QString field;
    QString oldValue;
    QString newValue;
    bool operator==(const TLogChange&) const = default;
};

struct TLogEntry {
    QString kind;   // header or record table, or "System"
    QString key;    // document number, record code, or empty
    QString action; // 新增 修改 删除 审核 ...
    QString note;   // empty: made from action, kind and key
    QList<TLogChange> details;
    // What only the program knows (a login, a print, a backup ...): on the
    // server it goes through jxc_log_event; a change of a table is the
    // server's own to log there.
    bool event = false;
    // Who: empty for the logged-in operator (a failed login names the
    // name typed).
    QString userName;
};

TLogEntry LogEntry(const QString& kind, const QString& key, const QString& action,
                   QList<TLogChange> details = {});
TLogEntry LogEvent(const QString& kind, const QString& key, const QString& action,
                   QList<TLogChange> details = {});

namespace oplog {

inline const QString kSystem = QStringLiteral("System");

// The Chinese name of a kind ("SXCH" 销售出库单, "ZlCustom" 往来单位 ...);
// the kind itself when it has none.
QString KindName(const QString& kind);
// "审核 销售出库单 SX.20261217-00007", within the column's 50 characters.
QString NoteOf(const QString& action, const QString& kind, const QString& key);

// A value as the details keep it: scaled values (Money, or the raw count
// of a money, price or count column when `scaled`) with four decimals,
// dates and times "yyyy-MM-dd HH:mm:ss", booleans 0/1, the rest as text.
QString ValueText(const QVariant& v, bool scaled = false);
// The value of column `column` of table `table` as ValueText gives it,
// the column's kind taken from the schema.
QString ColumnText(const QString& table, const QString& column, const QVariant& v);

// The details as the column keeps them (at most its 20000 characters: what
// does not fit is summed up in a last item) and read back.
QString DetailJson(const QList<TLogChange>& details);
QList<TLogChange> ParseDetail(const QString& json);

// Adds to `out` one change for each column of `now` whose text differs from
// the same column's in `before` (columns `before` lacks count as empty).
// `prefix` goes before each field name ("S0001:" for a document line).
using TColumnValues = QList<std::pair<QString, QVariant>>;
void CompareColumns(QList<TLogChange>& out, const QString& table, const TColumnValues& before,
                    const TColumnValues& now, const QString& prefix = QString());
// The columns of `now`, read from the current row of `q`.
TColumnValues ValuesOfRow(const class QSqlRecord& row, const TColumnValues& now);

// Whether `con` is a server connection, whose server logs the changes of
// its tables itself.
bool ServerLogs(const TAdoConnection& con);
// Whether the program writes the rows of changes on `con` (a file account
// set, the log not switched off): what a change reads for its log's
// details is read only then.
bool WritesRows(const TAdoConnection& con);

// Writes the row: on a file account set one INSERT; on the server only an
// event, through jxc_log_event (a change of a table writes nothing there).
// Raises EDatabaseError; inside a transaction the caller rolls back.
void Write(TAdoConnection& con, const TLogEntry& e);
// The same for an event outside any change: a failure is reported on the
// standard error stream and goes no further, so that a log that cannot be
// written does not stop the work it records.
void WriteQuietly(TAdoConnection& con, const TLogEntry& e);

// A reviewed document handed to the printout (who took it out of the
// house): the row of `action` (打印, 导出) for document `code` of
// `headerTable`, when it is stored reviewed, with the file written (an
// export) in its details. Never throws.
void LogReviewedOutput(TAdoConnection& con, const QString& headerTable, const QString& code, const QString& action,
                       const QString& file = QString());

// Clears the log and writes the row saying who cleared how many; returns
// that count. The server does both itself (jxc_clear_log). Raises
// EDatabaseError.
int Clear(TAdoConnection& con);

// The log's rows of one object, oldest first; a record's rows under the
// codes it had before its code changes (改编码) as well.
struct TLogRow {
    qint64 id = 0;
    QString date;
    QString userName, note, kind, key, action, host;
    QList<TLogChange> details;
};
QList<TLogRow> History(TAdoConnection& con, const QString& kind, const QString& key);

// The log of one record's change (basic information, an advance, an
// opening balance): made before the change, it reads the stored row (on a
// file account set); Write, after the change and in its transaction,
// reads the row again and writes the row of the action with each column
// that differs, old → new (an added record: its values; a deleted one:
// what it held). The row's time stamps and its operator column are not
// details, and a password, hint answer or other secret column never is.
class TRecordLog {
public:
    TRecordLog(TAdoConnection& con, const QString& table, const QString& keyColumn, const QVariant& keyValue);
    // `logKey` the record's code as the log keys it; `extra` details after
    // the columns' (what the columns cannot say, as that a password was
    // changed); `keyAfter` the key value the row has after the change when
    // that changed it.
    void Write(const QString& action, const QString& logKey, const QList<TLogChange>& extra = {},
               const QVariant& keyAfter = QVariant());

private:
    TColumnValues read(const QVariant& key) const;

    TAdoConnection& con_;
    QString table_, keyColumn_;
    QVariant key_;
    bool logs_;
    TColumnValues before_;
};

// The log of a change of one column over a whole table (the stock
// recount, the balances' update): made before the change inside its
// transaction, it reads the column of every row (file account sets only);
// Write reads it again and writes one row whose details are the rows whose
// value changed, by their key, old → new.
class TColumnLog {
public:
    TColumnLog(TAdoConnection& con, const QString& table, const QString& keyColumn, const QString& valueColumn);
    void Write(const QString& action, const QList<TLogChange>& extra = {});

private:
    QList<std::pair<QString, QString>> read() const;

    TAdoConnection& con_;
    QString table_, keyColumn_, valueColumn_;
    bool logs_;
    QList<std::pair<QString, QString>> before_;
};

// Runs `change` in a transaction of its own when none is open on `con`,
// else in the open one: a change and its log row go together.
template <class F>
decltype(auto) InOneTransaction(TAdoConnection& con, F&& change)
{
    TTransaction tx(con, TTransaction::JoinOpen);
    if constexpr (std::is_void_v<decltype(change())>) {
        change();
        tx.Commit();
    } else {
        auto r = change();
        tx.Commit();
        return r;
    }
}

// Whether a column never goes into the log (passwords, hint answers).
bool SecretColumn(const QString& column);

} // namespace oplog

// That a secret column was given a new value, without the value.
TLogChange SecretChanged(const QString& column);

namespace oplog {

// While one lives, nothing is logged: the benchmarks measure a save
// without its row beside the same save with it.
class TLogOff {
public:
    TLogOff();
    ~TLogOff();
    TLogOff(const TLogOff&) = delete;
    TLogOff& operator=(const TLogOff&) = delete;

private:
    bool was_;
};

} // namespace oplog
