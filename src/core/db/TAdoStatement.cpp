#include "core/db/TAdoStatement.h"

#include <QSqlError>

namespace {

// The connection's error of a failed statement: the engine's text, and its
// kind from the engine's code (SQLite 2067 UNIQUE, 1555 PRIMARY KEY;
// PostgreSQL SQLSTATE 23505).
EDatabaseError statementError(const QSqlError& e, int dbType)
{
    QString text = e.databaseText().trimmed();
    if (text.isEmpty())
        text = e.driverText().trimmed().isEmpty() ? QStringLiteral("unknown database error") : e.driverText().trimmed();
    const QString code = e.nativeErrorCode().trimmed();
    const bool unique = dbType == 929 ? code == u"23505" : (code == u"2067" || code == u"1555");
    return EDatabaseError(text, unique ? TDbErrorKind::UniqueViolation : TDbErrorKind::Other, code);
}

} // namespace

TAdoStatement::TAdoStatement(TAdoConnection& con, const QString& sql) : q_(con.Database()), con_(&con), dbType_(con.DBType())
{
    if (!con.Connected())
        throw EDatabaseError(QStringLiteral("数据库连接未打开"));
    q_.setForwardOnly(true);
    if (!q_.prepare(sql))
        throw statementError(q_.lastError(), dbType_);
}

QSqlQuery& TAdoStatement::Exec(const TParams& params)
{
    q_.finish();
    ++con_->statements_;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q_.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), TAdoConnection::ToDb(it.value()));
    if (!q_.exec())
        throw statementError(q_.lastError(), dbType_);
    return q_;
}

int TAdoStatement::Execute(const TParams& params) { return Exec(params).numRowsAffected(); }

QSqlQuery& TAdoStatement::ExecValues(const QVariantList& values)
{
    q_.finish();
    ++con_->statements_;
    for (qsizetype i = 0; i < values.size(); ++i)
        q_.bindValue(int(i), TAdoConnection::ToDb(values.at(i)));
    if (!q_.exec())
        throw statementError(q_.lastError(), dbType_);
    return q_;
}

int TAdoStatement::ExecuteValues(const QVariantList& values) { return ExecValues(values).numRowsAffected(); }
