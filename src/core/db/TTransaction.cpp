#include "core/db/TTransaction.h"

TTransaction::TTransaction(TAdoConnection& con) : con_(con) { con_.BeginTrans(); }

TTransaction::TTransaction(TAdoConnection& con, TJoin) : con_(con), owns_(!con.InTransaction())
{
    if (owns_)
        con_.BeginTrans();
}

TTransaction::~TTransaction()
{
    if (!ended_ && owns_)
        rollBackQuietly();
}

void TTransaction::Commit()
{
    if (ended_)
        throw EDatabaseError(QStringLiteral("没有进行中的事务"));
    ended_ = true;
    if (!owns_)
        return;
    try {
        con_.CommitTrans();
    } catch (...) {
        // A file account set keeps the transaction open after a refused
        // COMMIT; the server has ended it, and the connection learns so.
        rollBackQuietly();
        throw;
    }
}

void TTransaction::rollBackQuietly() noexcept
{
    ended_ = true;
    try {
        if (con_.InTransaction())
            con_.RollbackTrans();
    } catch (...) {
        // The first failure is the one to report; a rollback the engine
        // could not run leaves nothing stored either (the server rolls back
        // a session it lost).
    }
}
