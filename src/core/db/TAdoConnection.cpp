#include "core/db/TAdoConnection.h"

#include "core/db/Money.h"
#include "core/db/SqliteFunctions.h"

#include <QAtomicInt>
#include <QDate>
#include <QDateTime>
#include <QSqlDriver>
#include <QSqlError>
#include <QUuid>

EDatabaseError::EDatabaseError(QString message, TDbErrorKind kind, QString nativeCode)
    : msg_(std::move(message)), utf8_(msg_.toUtf8()), kind_(kind), code_(std::move(nativeCode))
{
}

namespace {

QString engineMessage(const QSqlError& e)
{
    QString db = e.databaseText().trimmed();
    QString drv = e.driverText().trimmed();
    if (db.isEmpty())
        return drv.isEmpty() ? QStringLiteral("unknown database error") : drv;
    return db;
}

// The error of a failed statement, its kind read from the engine's code:
// SQLite (extended result codes) 2067 UNIQUE, 1555 PRIMARY KEY; PostgreSQL
// SQLSTATE 23505 unique_violation.
EDatabaseError statementError(const QSqlError& e, int dbType)
{
    const QString code = e.nativeErrorCode().trimmed();
    TDbErrorKind kind = TDbErrorKind::Other;
    if (dbType == 929 ? code == u"23505" : (code == u"2067" || code == u"1555"))
        kind = TDbErrorKind::UniqueViolation;
    return EDatabaseError(engineMessage(e), kind, code);
}

} // namespace

TAdoConnection::TAdoConnection(const QString& name)
    : name_(name.isEmpty() ? QStringLiteral("jxc-") + QUuid::createUuid().toString(QUuid::WithoutBraces) : name)
{
}

TAdoConnection::~TAdoConnection() { Close(); }

QSqlDatabase TAdoConnection::Database() const { return QSqlDatabase::database(name_, false); }

bool TAdoConnection::Connected() const
{
    return QSqlDatabase::contains(name_) && Database().isOpen();
}

void TAdoConnection::Open(const TConnectionParams& p)
{
    Close();
    params_ = p;
    if (p.dbType != 326 && p.dbType != 929)
        throw EDatabaseError(QStringLiteral("不支持的数据库类型 %1").arg(p.dbType));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(p.dbType == 326 ? QStringLiteral("QSQLITE") : QStringLiteral("QPSQL"),
                                                    name_);
        if (p.dbType == 326) {
            db.setDatabaseName(p.fileName);
            db.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(qMax(1, p.commandTimeout) * 1000));
        } else {
            db.setHostName(p.host);
            db.setPort(p.port);
            db.setDatabaseName(p.database);
            db.setUserName(p.user);
            db.setPassword(p.password);
            db.setConnectOptions(QStringLiteral("connect_timeout=%1").arg(qMax(1, p.connectTimeout)));
        }
        if (!db.open()) {
            const QString m = engineMessage(db.lastError());
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
            throw EDatabaseError(m);
        }
        if (p.dbType == 326) {
            try {
                RegisterSqliteFunctions(db);
            } catch (...) {
                db = QSqlDatabase();
                Close();
                throw;
            }
        }
    }
    try {
        if (p.dbType == 326) {
            Execute(QStringLiteral("PRAGMA foreign_keys = OFF"));
            Execute(QStringLiteral("PRAGMA journal_mode = WAL"));
            Execute(QStringLiteral("PRAGMA synchronous = FULL"));
        } else {
            Execute(QStringLiteral("SET client_encoding = 'UTF8'"));
            SetCommandTimeout(p.commandTimeout);
        }
    } catch (...) {
        Close();
        throw;
    }
}

void TAdoConnection::Close()
{
    inTrans_ = false;
    if (!QSqlDatabase::contains(name_))
        return;
    {
        QSqlDatabase db = QSqlDatabase::database(name_, false);
        if (db.isOpen())
            db.close();
    }
    QSqlDatabase::removeDatabase(name_);
}

void TAdoConnection::ensureOpen() const
{
    if (!Connected())
        throw EDatabaseError(QStringLiteral("数据库连接未打开"));
}

void TAdoConnection::SetCommandTimeout(int seconds)
{
    params_.commandTimeout = seconds;
    if (!Connected())
        return;
    if (params_.dbType == 929)
        Execute(QStringLiteral("SET statement_timeout = %1").arg(qMax(0, seconds) * 1000));
    else
        Execute(QStringLiteral("PRAGMA busy_timeout = %1").arg(qMax(1, seconds) * 1000));
}

void TAdoConnection::BeginTrans()
{
    ensureOpen();
    if (inTrans_)
        throw EDatabaseError(QStringLiteral("事务已经开始"));
    if (params_.dbType == 326) {
        // Take the write lock at once, so that two workstations never both
        // read and then fail to write.
        Execute(QStringLiteral("BEGIN IMMEDIATE"));
    } else {
        Execute(QStringLiteral("BEGIN"));
    }
    inTrans_ = true;
}

void TAdoConnection::CommitTrans()
{
    ensureOpen();
    if (!inTrans_)
        throw EDatabaseError(QStringLiteral("没有进行中的事务"));
    Execute(QStringLiteral("COMMIT"));
    inTrans_ = false;
}

void TAdoConnection::RollbackTrans()
{
    if (!inTrans_)
        return;
    inTrans_ = false;
    if (Connected()) {
        QSqlQuery q(Database());
        q.exec(QStringLiteral("ROLLBACK"));
    }
}

QVariant TAdoConnection::ToDb(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return v.isValid() ? QVariant(v.metaType()) : QVariant();
    switch (v.typeId()) {
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("yyyy-MM-dd")) + QStringLiteral(" 00:00:00");
    case QMetaType::QDateTime:
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"));
    case QMetaType::Bool:
        return v.toBool() ? 1 : 0;
    default:
        break;
    }
    if (v.userType() == qMetaTypeId<Money>())
        return QVariant::fromValue<qlonglong>(v.value<Money>().raw());
    return v;
}

QSqlQuery TAdoConnection::prepare(const QString& sql, const TParams& params)
{
    ensureOpen();
    ++statements_;
    QSqlQuery q(Database());
    q.setForwardOnly(true);
    if (params.isEmpty()) {
        if (!q.exec(sql))
            throw statementError(q.lastError(), params_.dbType);
        return q;
    }
    if (!q.prepare(sql))
        throw statementError(q.lastError(), params_.dbType);
    for (auto it = params.cbegin(); it != params.cend(); ++it) {
        QString key = it.key().startsWith(u':') ? it.key() : u':' + it.key();
        q.bindValue(key, ToDb(it.value()));
    }
    if (!q.exec())
        throw statementError(q.lastError(), params_.dbType);
    return q;
}

int TAdoConnection::Execute(const QString& sql, const TParams& params)
{
    QSqlQuery q = prepare(sql, params);
    return q.numRowsAffected();
}

QVariant TAdoConnection::Scalar(const QString& sql, const TParams& params)
{
    QSqlQuery q = prepare(sql, params);
    if (q.next())
        return q.value(0);
    return {};
}

QSqlQuery TAdoConnection::Exec(const QString& sql, const TParams& params) { return prepare(sql, params); }
