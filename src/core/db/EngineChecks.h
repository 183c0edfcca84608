#pragma once
// What the database layer asks the engines beyond running statements: the
// error of a failed statement in the operator's words, a read that ended on
// an error, whether a text is one statement, and the conditions of an
// SQLite account-set file (damaged, full, read-only ...).
#include "core/db/TAdoConnection.h"

#include <QSqlError>
#include <QSqlQuery>

// The engine's own words of an error.
QString EngineMessage(const QSqlError& e);

// Server error codes of a session that is gone: the connection-exception
// class 08 and the administrator's or the crash's termination (57P01..57P03).
bool IsLostSessionCode(const QString& code);

// The error of a failed statement on an engine, its kind read
// from the engine's code: SQLite (extended result codes) 2067 UNIQUE, 1555
// PRIMARY KEY; PostgreSQL SQLSTATE 23505 unique_violation. An SQLite file
// condition (SqliteFileCondition) puts the text that says what to do in
// front of the engine's words.
EDatabaseError StatementError(const QSqlError& e, TEngine engine);

// The conditions of an SQLite file that the operator must act on, read from
// the primary part of SQLite's result code.
enum class TFileCondition {
    None,
    Damaged,    // SQLITE_CORRUPT, SQLITE_NOTADB: damaged, or no database file
    Full,       // SQLITE_FULL: the disk (or the file's allowance) is full
    ReadOnly,   // SQLITE_READONLY: the file or its folder cannot be written
    DiskError,  // SQLITE_IOERR: the system could not read or write the file
    Unopenable, // SQLITE_CANTOPEN: the file or its folder cannot be opened
};
// `nativeCode` as EDatabaseError::NativeCode holds it for an SQLite error.
TFileCondition SqliteFileCondition(const QString& nativeCode);

namespace file_errors {
inline const QString Damaged =
    QStringLiteral("账套文件已损坏，或不是本程序的账套文件，不能继续使用。请用最近的备份恢复账套。");
inline const QString Full = QStringLiteral("磁盘空间已满，本次数据没有保存。请清理账套所在磁盘的空间后重试。");
inline const QString ReadOnly = QStringLiteral("账套文件或其所在文件夹是只读的，不能保存数据。请把账套文件及其所在"
                                               "文件夹设为可写（或请管理员修改权限）后重新启动程序。");
inline const QString DiskError = QStringLiteral("读写账套文件时发生磁盘错误，本次数据可能没有保存。请检查磁盘或网络"
                                                "连接后重试；若一再出现，请用最近的备份恢复账套。");
inline const QString Unopenable =
    QStringLiteral("无法打开账套文件。请检查账套文件及其所在文件夹是否存在、是否允许本程序读写。");
} // namespace file_errors

// After the last row of a query of `con` (next() gave false): when the
// read ended on an error rather than at the end of the rows (a failing row,
// a session ended mid-read), the query lets go of the connection and the
// error raises as that of a failed statement, a lost server session the
// lost-connection way. Statements are forward-only, so the rows read before
// the error are not the whole result.
void CheckReadEnd(TAdoConnection& con, QSqlQuery& q);

// Whether the engine reads `sql` as a single statement, asked without
// running anything: SQLite prepares it, and whatever its prepare leaves
// over (blanks, comments and semicolons aside) is a further statement; the
// server parses it as a statement of the extended protocol, which refuses
// several commands in one. A text whose (first) statement the engine
// refuses raises the engine's error, as running it would. Not for use
// inside a transaction: a refusal on the server ends it.
bool IsSingleStatement(TAdoConnection& con, const QString& sql);

// Whether a file can be made in `folder` (tried, as the engine would make
// its journal there).
bool FolderTakesFiles(const QString& folder);

// SQLite: the file is open for reading only (the engine found that it could
// not be written).
bool SqliteFileIsReadOnly(TAdoConnection& con);

// The stored form of a server role's password: a SCRAM-SHA-256 verifier
// computed here by the client library with a fresh salt, so that the
// password itself is never part of a statement nor of the server's log.
// `con` is an open server connection, or null to compute it without one.
// Raises EDatabaseError when the library cannot compute it.
QString ServerPasswordVerifier(TAdoConnection* con, const QString& role, const QString& password);
