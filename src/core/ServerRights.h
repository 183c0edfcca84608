#pragma once
// The rights that move stock and money, where the server of a server
// account set holds them (scripts/server_rights.sql): the goods' stock and
// cost and the account balances belong to no operator there, and a
// posting moves them through the server's functions, which let only an
// operator with the right to review (or un-review) the document's kind do
// so, and only in the transaction that has just changed that document's
// state. The functions write what the file account set's statements
// write, to the last decimal.
//
// On an SQLite account set, or on a server database without them,
// Installed is false and the postings write the rows themselves.
#include "core/db/Money.h"

#include <QString>
#include <optional>

class TAdoConnection;
class EDatabaseError;

namespace server_rights {

bool Installed(TAdoConnection& con);

// The goods moves of the posting of `billCode` in `headerTable`: `moves` a
// JSON array of [code, change of the count, cost] (the cost written only
// when `movesCost`). Returns the number of goods rows written.
int MoveStock(TAdoConnection& con, const QString& headerTable, const QString& billCode, bool movesCost,
              const QString& moves);

// The account move of the posting of `billCode` in `headerTable` (of
// `billType` where the kind has one): account `bankId` by `delta`.
// Returns the number of account rows written.
int MoveBank(TAdoConnection& con, const QString& headerTable, const QString& billCode, std::optional<int> billType,
             int bankId, Money delta);

// The system initialisation's clearing of `table` (and of its lines,
// `table`_2, where the kind has them) in the open transaction, reviewed
// documents included, by the holder of the initialisation's right. The
// server refuses any table the initialisation does not clear. Returns the
// number of rows deleted from `table`.
int InitClear(TAdoConnection& con, const QString& table);

// Whether the server reviews and un-reviews the documents of `headerTable`
// itself (its functions jxc_review_<table> and jxc_unreview_<table>): the
// client then passes the document's number only, and the server locks the
// header, checks the caller's right and the document's state, flips IsSH
// and SHMan and computes every move from the stored document.
bool PostsOnServer(TAdoConnection& con, const QString& headerTable);

// The server's review (or un-review) of document `billCode` of
// `headerTable`, in the open transaction. Returns the number of headers
// whose state it changed: 1, or 0 when the document was already in that
// state (another workstation's posting came first). The server's refusals
// come as the connection's errors.
int PostDocument(TAdoConnection& con, const QString& headerTable, const QString& billCode, bool review);

// The text a refusal of the server's posting gives the operator: the
// server's own message alone (the first line of `e`'s message without the
// severity before it), as the program's posting on a file account set
// words it.
QString RefusalText(const EDatabaseError& e);

} // namespace server_rights
