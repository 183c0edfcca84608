#pragma once
// Server cursors of a connection: a query's rows read a batch at a time
// (FETCH) inside a read-only transaction of the connection, so that the
// server works out only the rows asked for and a result given up half-read
// ends with its transaction, at once.
#include "core/db/TAdoConnection.h"

// Begins a read-only transaction of repeatable read on the server connection
// `con`, outside any transaction, and opens in it the cursor `cursor` over
// the query `sql` (a SELECT, WITH or VALUES), in one round trip; the
// transaction ends with EndServerCursor, also after a failure. The named values (":sCode" in the text, "sCode" in the map) are bound
// on the server, never written into the text. Raises EDatabaseError as
// Execute does (of the kind ConnectionLost when the session is gone),
// ECancelled when the current work was stopped before.
void DeclareServerCursor(TAdoConnection& con, const QString& cursor, const QString& sql, const TParams& params = {});

// Ends the transaction of a cursor read in part or to its end, without
// raising and without the current work's 取消: true when the connection is
// open and idle afterwards, outside any transaction; otherwise it is closed.
bool EndServerCursor(TAdoConnection& con);
