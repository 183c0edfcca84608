#pragma once
// The lock a write takes on goods rows before it reads what it writes from,
// the same lock the postings take (documents/TradingPosting.cpp).
#include "core/db/TAdoConnection.h"

#include <QStringList>

// Locks the goods rows of `codes` until the end of the caller's open
// transaction, as a posting locks them: in ascending code order, in as few
// statements as the engine allows (on the server FOR UPDATE; a file account
// set holds its write lock from the transaction's begin). A write that
// depends on what it reads about goods takes the lock before it reads, so
// that a review of those goods either finished before the read or waits
// for the write. Codes of no goods lock nothing. Raises EDatabaseError.
void LockGoodsRows(TAdoConnection& con, const QStringList& codes);
