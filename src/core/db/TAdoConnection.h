#pragma once
// The connection to one database: an SQLite account-set file or a database
// on a PostgreSQL server. All SQL takes operator values as named parameters
// (":sCode" in the text, "sCode" in the map); failures raise EDatabaseError
// carrying the engine's message.
#include "core/db/EngineDialect.h"
#include "core/db/TEngine.h"

#include <QHash>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <exception>
#include <optional>

// What kind of refusal an engine error is, where the program acts on it.
enum class TDbErrorKind {
    Other,
    UniqueViolation,   // a unique key refused a second row with the same value
    ConnectionLost,    // the server connection broke; the message says whether it was opened again
    ServerUnreachable, // opening: nothing answers at the server's address and port
    LoginRefused,      // opening: the server refused the login name or password
    DatabaseMissing,   // opening: the server has no database of that name
    Cancelled,         // the operator stopped the work (ECancelled, core/db/DbWork.h)
};

class EDatabaseError : public std::exception {
public:
    explicit EDatabaseError(QString message, TDbErrorKind kind = TDbErrorKind::Other, QString nativeCode = {});
    const QString& Message() const { return msg_; }
    const char* what() const noexcept override { return utf8_.constData(); }
    // The kind, from the engine's own error code (SQLite's extended result
    // code, PostgreSQL's SQLSTATE), never from the words of the message.
    TDbErrorKind Kind() const { return kind_; }
    bool IsUniqueViolation() const { return kind_ == TDbErrorKind::UniqueViolation; }
    bool IsConnectionLost() const { return kind_ == TDbErrorKind::ConnectionLost; }
    // That code as the driver reports it ("2067", "23505"); empty for errors
    // the program raises itself.
    const QString& NativeCode() const { return code_; }

private:
    QString msg_;
    QByteArray utf8_;
    TDbErrorKind kind_ = TDbErrorKind::Other;
    QString code_;
};

struct TConnectionParams {
    TEngine engine = TEngine::File;
    QString fileName;       // SQLite: the account-set file
    QString host;           // PostgreSQL: server name or address
    int port = 5432;
    QString database;
    QString user;
    QString password;
    int connectTimeout = 15; // seconds, server only
    int commandTimeout = 30; // seconds; 0 = no limit
};

using TParams = QVariantMap;

// The messages of a lost server connection.
namespace lost_connection {
inline const QString Reconnected = QStringLiteral("与服务器的连接曾经中断，已重新连接，请重试。");
inline const QString NothingStored =
    QStringLiteral("与服务器的连接曾经中断，本次操作没有保存任何数据，已重新连接，请重试。");
inline const QString CommitUnknown =
    QStringLiteral("与服务器的连接在提交数据时中断，无法确定本次数据是否已经保存，已重新连接，请刷新后核对再操作。");
inline const QString Broken = QStringLiteral("与服务器的连接已断开，请检查网络后重试。");
} // namespace lost_connection

// A server connection that breaks (the server restarted, the network was
// down for a moment) is noticed by the statement that fails on it: the
// connection is opened again once with the same settings, and the statement
// raises EDatabaseError of the kind ConnectionLost saying so, so that the
// action's own error handling shows it and the window keeps its input. A
// transaction open at the break was rolled back by the server with the
// session; nothing of it is stored. When the connection cannot be opened
// again, every later statement tries once more before it fails.
class TAdoConnection {
public:
    explicit TAdoConnection(const QString& name = QString());
    ~TAdoConnection();
    TAdoConnection(const TAdoConnection&) = delete;
    TAdoConnection& operator=(const TAdoConnection&) = delete;

    // Closes the connection when open, then opens it with `p`.
    void Open(const TConnectionParams& p);
    void Close();
    bool Connected() const;
    TEngine Engine() const { return params_.engine; }
    // What differs on the engine of the connection (core/db/EngineDialect.h).
    const TEngineDialect& Dialect() const { return DialectOf(params_.engine); }
    const TConnectionParams& Params() const { return params_; }
    const QString& Name() const { return name_; }
    QSqlDatabase Database() const;

    // Seconds a statement may run (SQLite: how long to wait for a lock);
    // 0 means no limit.
    void SetCommandTimeout(int seconds);
    int CommandTimeout() const { return params_.commandTimeout; }

    // The steps of a transaction, for the guard TTransaction
    // (core/db/TTransaction.h) that every transaction goes through.
    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return inTrans_; }
    // How many times a statement on this connection has raised the lost
    // connection's error (the server ended the session, or it could not be
    // opened again): an action compares it before and after to know that
    // the error it met was that one, which has said all there is to say.
    int LostConnections() const { return lostConnections_; }

    // Runs a statement; returns the number of rows it changed.
    int Execute(const QString& sql, const TParams& params = {});
    // The first column of the first row, or a null value when there is none.
    QVariant Scalar(const QString& sql, const TParams& params = {});
    // Runs a query and hands back the positioned-before-first cursor.
    QSqlQuery Exec(const QString& sql, const TParams& params = {});

    // While a work is current (TProgress), each statement can be stopped on
    // the engine: 取消 interrupts it (SQLite) or has the server cancel it,
    // and it raises ECancelled; a statement that would start after 取消
    // raises ECancelled without running. Meanwhile the window messages get
    // through a few times a second. COMMIT and ROLLBACK are never stopped.

    // While it lives, the current work's 取消 also stops a file account
    // set's engine between the rows of a result read on (its rows after the
    // first, which the statement's own watch no longer sees): the read then
    // fails, and Cancelled() says why. Nothing on the server, whose fetches
    // are statements of their own, or without a current work.
    class TWatchedRead {
    public:
        explicit TWatchedRead(TAdoConnection& con);
        ~TWatchedRead();
        TWatchedRead(const TWatchedRead&) = delete;
        TWatchedRead& operator=(const TWatchedRead&) = delete;
        bool Cancelled() const;

    private:
        void* handle_ = nullptr;
        class TDbWork* work_ = nullptr;
        const TEngineDialect* dialect_ = nullptr;
    };

    // Gives up `q`, a forward-only result of this connection read only in
    // part, and lets it go. On the server the statement is cancelled and
    // what was sent meanwhile read and dropped, so that the connection is
    // idle for the next statement: then the answer is true. Where that is
    // not sure (no cancel could be sent, the server did not answer in time,
    // an error other than the cancel, a transaction open), the connection is
    // closed without reading the rest, and the answer is false.
    bool StopResult(QSqlQuery& q);

    // Converts a value for binding: dates and times become the stored text
    // "yyyy-MM-dd hh:mm:ss", booleans 0/1, money its raw count.
    static QVariant ToDb(const QVariant& v);

    // How many statements ran on this connection since it was made: every
    // execution counts once, also of a statement prepared before
    // (TAdoStatement), the transaction commands among them. Tests and the
    // benchmarks measure the round trips of a service with it.
    qint64 StatementCount() const { return statements_; }

    // Answers about the database that hold for the whole session, asked of
    // it once per connection (what the server's administrator installed in
    // it): kept under `key` until the connection is closed or opened again,
    // also after a lost connection.
    std::optional<QVariant> SessionAnswer(const QString& key) const
    {
        const auto it = sessionAnswers_.constFind(key);
        return it == sessionAnswers_.cend() ? std::nullopt : std::optional<QVariant>(*it);
    }
    void KeepSessionAnswer(const QString& key, const QVariant& value) { sessionAnswers_.insert(key, value); }

private:
    friend class TAdoStatement;
    void ensureOpen();
    QSqlQuery prepare(const QString& sql, const TParams& params);
    void closeDb();
    [[noreturn]] void fail(const QSqlError& e);
    bool run(QSqlQuery& q, bool prepared, const QString& sql);
    bool runWatched(QSqlQuery& q, bool prepared, const QString& sql);
    bool connectionBroken(const QSqlError& e);
    bool reopen();

    QString name_;
    TConnectionParams params_;
    int lostConnections_ = 0;
    bool inTrans_ = false;
    qint64 statements_ = 0;
    bool wantOpen_ = false;   // opened by the caller and not closed since
    bool committing_ = false; // a COMMIT is on its way to the server
    bool reopening_ = false;  // opening again after a loss
    bool unstoppable_ = false; // a statement that must finish (COMMIT, ROLLBACK)
    QHash<QString, QVariant> sessionAnswers_;
};

// The page cache and memory map of a file account set's connection, set
// at its opening for the file's size: the cache holds the whole file while
// it stays within a sixteenth of the machine's memory (and 1 GiB), never
// less than the engine's own 2 MiB; the map reaches twice the file (room to
// grow until the next opening), at least 64 MiB, at most a quarter of the
// memory (and 4 GiB). The map takes no memory of its own: its pages are the
// system's cache of the file, which the cache then need not copy.
struct TSqliteCacheSettings {
    qint64 cacheKiB = 0;   // PRAGMA cache_size = -cacheKiB
    qint64 mmapBytes = 0;  // PRAGMA mmap_size
};
TSqliteCacheSettings SqliteCacheSettings(qint64 fileBytes, qint64 memoryBytes);
// The machine's physical memory in bytes (0 when it cannot be told).
qint64 MachineMemoryBytes();

// The error of a server connection that did not open, in Chinese by what
// went wrong (nothing answers at the address and port; the login or password
// was refused; no database of that name), the driver's text after it.
// Tells the cases apart by trying: a TCP connection to the address, then the
// same login on the server's database "postgres".
EDatabaseError ServerOpenError(const TConnectionParams& p, const QString& driverText);
