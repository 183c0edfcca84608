#pragma once
// Review and un-review of the stored money documents, without widgets: the
// entry forms and the lists call the same service with the number and tell
// the operator what it answers. Receipts (SXSK) and payments (JHFK) settle
// documents and move an advance balance or an account; other income (SRDJ)
// and expense (ZCDJ) move their account only.
//
// Everything is read from the database (the header's total, advance
// option, partner and account, and the stored lines), never from a window,
// and happens in one transaction, taking its locks in a fixed order:
//   1. the own header: the state flip, an update that must change one row;
//   2. the settled documents, ordered by table and number: per document the
//      stored lines are summed and its GetedMoney moved by one relative
//      update that must change one row and keeps it between 0 and the
//      amount due, for a reviewed document of the header's partner only;
//   3. the partner: the advance balance moved by an update that keeps it
//      at or above 0 (documents paid out of an advance);
//   4. the account: BankMoney moved by a relative update (the others).
// An un-review reverses each step under the same checks. Any refusal or
// database error rolls the whole posting back; the header stays as it was.
// On a server that posts these kinds itself (scripts/money_postings.sql)
// the program passes the number only: the server takes the same steps from
// the stored rows, SHMan becoming the name of the operator logged in, and
// refuses with the same texts.
//
//   TPostingOutcome r = ReviewSettlement(con, MoneyKind(mkReceipt), code, CurUserName);
//   if (!r.ok()) ShowError(r.message); ...
#include "core/db/TAdoConnection.h"
#include "documents/TradingPosting.h"
#include "money/MoneyKinds.h"

#include <QString>
#include <optional>

// Reviews the stored receipt or payment `billCode` (trimmed) of `kind`;
// `operatorName` (trimmed) becomes its SHMan. Never throws. The outcome's
// message is the list's text (the refusals, "单据审核已成功。", or
// "单据审核失败。" + detail); `detail` holds the reason of a failure alone.
TPostingOutcome ReviewSettlement(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode,
                                 const QString& operatorName);
// Un-reviews it; `operatorName` becomes its SHMan too.
TPostingOutcome UnReviewSettlement(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode,
                                   const QString& operatorName);

// Reviews the stored income or expense document `billCode`: its account's
// BankMoney moves by + (income) or − (expense) its total, which must be the
// exact sum of its stored lines; a missing account refuses. Never throws.
// The balance may go below 0.
TPostingOutcome ReviewFeeBill(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode,
                              const QString& operatorName);
// Un-reviews it: the account moves back. The income un-review is refused
// (a warning, nothing changed) while `con` has a transaction open.
TPostingOutcome UnReviewFeeBill(TAdoConnection& con, const TMoneyKind& kind, const QString& billCode,
                                const QString& operatorName);

// Where the server posts the documents of `headerTable` itself
// (server_rights::PostsOnServer): the review or un-review of `code`
// (trimmed) by its function in one transaction, the number alone passed,
// with the outcomes and texts of the state flip (FlipReviewState's),
// `okText` on success and the fail text + the server's refusal otherwise.
// `billType`: the advances' kind the list shows; a document stored under
// the other one is not found. std::nullopt when the server does not post
// them: the caller posts itself. Never throws.
std::optional<TPostingOutcome> PostedOnServer(TAdoConnection& con, const QString& headerTable, const QString& code,
                                              bool review, const TStateFlipTexts& texts, const QString& okText,
                                              std::optional<int> billType = std::nullopt);

// Moves the balance of account `bankId` by `d` (a relative update, inside
// the caller's transaction) for the posting of `billCode` in
// `headerTable` (of `billType` where the kind has one); where the server
// holds the rights, through its function. False when no account changed.
bool MoveBankAccount(TAdoConnection& con, const QString& headerTable, const QString& billCode,
                     std::optional<int> billType, int bankId, Money d);
