#include "core/db/TAdoStatement.h"

#include <QSqlError>

// A server connection lost before is opened again first, as for the
// connection's own calls.
TAdoStatement::TAdoStatement(TAdoConnection& con, const QString& sql)
    : q_((con.ensureOpen(), con.Database())), con_(&con)
{
    q_.setForwardOnly(true);
    if (!q_.prepare(sql))
        failed();
}

QSqlQuery& TAdoStatement::Exec(const TParams& params)
{
    q_.finish();
    ++con_->statements_;
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        q_.bindValue(it.key().startsWith(u':') ? it.key() : u':' + it.key(), TAdoConnection::ToDb(it.value()));
    if (!con_->run(q_, true, QString()))
        failed();
    return q_;
}

int TAdoStatement::Execute(const TParams& params) { return Exec(params).numRowsAffected(); }

QSqlQuery& TAdoStatement::ExecValues(const QVariantList& values)
{
    q_.finish();
    ++con_->statements_;
    for (qsizetype i = 0; i < values.size(); ++i)
        q_.bindValue(int(i), TAdoConnection::ToDb(values.at(i)));
    if (!con_->run(q_, true, QString()))
        failed();
    return q_;
}

int TAdoStatement::ExecuteValues(const QVariantList& values) { return ExecValues(values).numRowsAffected(); }

void TAdoStatement::failed()
{
    const QSqlError e = q_.lastError();
    // The statement lets go of the connection before a lost one is opened
    // again; the connection then says what happened, as for its own calls.
    q_ = QSqlQuery();
    con_->fail(e);
}
