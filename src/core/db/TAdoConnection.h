#pragma once
// The connection to one database: an SQLite account-set file or a database
// on a PostgreSQL server. All SQL takes operator values as named parameters
// (":sCode" in the text, "sCode" in the map); failures raise EDatabaseError
// carrying the engine's message.
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QVariantMap>
#include <exception>

// What kind of refusal an engine error is, where the program acts on it.
enum class TDbErrorKind {
    Other,
    UniqueViolation, // a unique key refused a second row with the same value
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
    int dbType = 326;       // 326 SQLite file, 929 PostgreSQL server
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
    int DBType() const { return params_.dbType; }
    const TConnectionParams& Params() const { return params_; }
    const QString& Name() const { return name_; }
    QSqlDatabase Database() const;

    // Seconds a statement may run (SQLite: how long to wait for a lock);
    // 0 means no limit.
    void SetCommandTimeout(int seconds);
    int CommandTimeout() const { return params_.commandTimeout; }

    void BeginTrans();
    void CommitTrans();
    void RollbackTrans();
    bool InTransaction() const { return inTrans_; }

    // Runs a statement; returns the number of rows it changed.
    int Execute(const QString& sql, const TParams& params = {});
    // The first column of the first row, or a null value when there is none.
    QVariant Scalar(const QString& sql, const TParams& params = {});
    // Runs a query and hands back the positioned-before-first cursor.
    QSqlQuery Exec(const QString& sql, const TParams& params = {});

    // Converts a value for binding: dates and times become the stored text
    // "yyyy-MM-dd hh:mm:ss", booleans 0/1, money its raw count.
    static QVariant ToDb(const QVariant& v);

    // How many statements ran on this connection since it was made: every
    // execution counts once, also of a statement prepared before
    // (TAdoStatement), the transaction commands among them. Tests and the
    // benchmarks measure the round trips of a service with it.
    qint64 StatementCount() const { return statements_; }

private:
    friend class TAdoStatement;
    void ensureOpen() const;
    QSqlQuery prepare(const QString& sql, const TParams& params);

    QString name_;
    TConnectionParams params_;
    bool inTrans_ = false;
    qint64 statements_ = 0;
};
