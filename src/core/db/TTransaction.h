#pragma once
// One transaction on a connection, held by a scope:
//
//   TTransaction tx(con);   // BEGIN (a file account set: its write lock)
//   ... the work, its log rows among it ...
//   tx.Commit();            // COMMIT
//
// Leaving the scope without Commit, by a return or by an exception, rolls
// the work back. The rollback is quiet: it never throws, so that an
// exception of the work is the one the caller sees, also when the rollback
// fails too (the server connection is gone); the connection's own
// handling of a lost connection (its lost_connection messages, the session
// opened again) stays as it is.
//
// A Commit that fails raises the commit's error after rolling back: the
// connection is left without an open transaction either way. On the
// server the operation log's rows of the transaction are folded by the
// COMMIT itself (scripts/oplog.sql), so a fold that fails is such a
// failing commit.
//
// The guard is the only place that begins, commits and rolls back; the
// connection's BeginTrans/CommitTrans/RollbackTrans are its tools.
#include "core/db/TAdoConnection.h"

class TTransaction {
public:
    // Begins a transaction on `con`; raises EDatabaseError when it cannot
    // begin, also when one is already open.
    explicit TTransaction(TAdoConnection& con);
    // Joins the transaction open on `con`, if one is, as a part of it: the
    // guard then neither commits nor rolls back (the open one's owner
    // does, and an exception of the part reaches it); else it begins one
    // of its own as above.
    enum TJoin { JoinOpen };
    TTransaction(TAdoConnection& con, TJoin);
    ~TTransaction();
    TTransaction(const TTransaction&) = delete;
    TTransaction& operator=(const TTransaction&) = delete;

    // Commits; raises the commit's error, rolled back, when it fails.
    void Commit();
    // Whether this guard began the transaction (not joined an open one).
    bool Owns() const { return owns_; }

private:
    void rollBackQuietly() noexcept;

    TAdoConnection& con_;
    bool owns_ = true;
    bool ended_ = false;
};
