#pragma once
// The rights that move stock and money, where the server of a server
// account set holds them (scripts/server_rights.sql, goods_postings.sql,
// money_postings.sql): the goods' stock and cost, the account balances,
// the settled amounts and the advance balances belong to no operator
// there. The server reviews and un-reviews every document kind itself
// (PostsOnServer, PostDocument): it checks the operator's right, flips the
// state and computes every move from the stored document, writing what
// the file account set's statements write, to the last decimal.
//
// On an SQLite account set, or on a server database without them,
// Installed is false and the postings write the rows themselves. Installed
// and PostsOnServer ask the server once per connection (a connection opened
// again asks again): functions installed meanwhile count from the next
// login.
#include "core/db/Money.h"

#include <QString>
#include <optional>

class EDatabaseError;
class TAdoConnection;

namespace server_rights {

bool Installed(TAdoConnection& con);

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

// The SQLSTATE of the server's refusal to un-review a document that a
// payment or receipt line names.
inline const QString kSettledRefusal = QStringLiteral("55000");

// The text of a refusal the server gave (its message alone, without the
// severity before it and the lines of context after it), for the operator.
// An error the program raised itself comes back as it is.
QString RefusalText(const EDatabaseError& e);

} // namespace server_rights
