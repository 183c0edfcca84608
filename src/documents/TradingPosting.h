#pragma once
// Review and un-review of the goods documents (the trading kinds and the
// stock kinds), without widgets: the entry forms and the lists call the
// same service, and tell the operator what it answers.
//
// A review marks the stored header reviewed and moves the stock on hand of
// every stored line by the kind's sign (and, for purchases, purchase
// returns and other stock-in, the goods' moving-average cost; a
// stocktaking line moves the stock by its stored difference); an
// un-review does the opposite. Everything happens
// in one transaction on the given connection:
//   - the state and the lines are read from the database, never from a
//     list row or a window;
//   - the state flips by an update that must change exactly one row
//     ("... WHERE BillCode = :c AND IsSH = 0" and the reverse), so that two
//     workstations never post a document twice;
//   - the goods of all the lines are locked and read in one statement, in
//     ascending code order (the server: SELECT ... FOR UPDATE, so that two
//     postings sharing goods never deadlock; a file account set takes the
//     write lock when the transaction begins), the rule runs in memory line
//     after line, and the goods that changed are written back in one
//     statement: a document's posting takes the same few statements
//     whatever its number of lines;
//   - the settlement check of the un-review runs inside the transaction;
//   - a line naming goods that no longer exist, or any database error,
//     rolls everything back.
// On a server account set whose server posts these kinds itself
// (server_rights::PostsOnServer), the transaction holds one call of its
// function with the document's number: the server does all of the above
// from the stored document, SHMan becoming the name of the operator the
// login is; the outcome and its texts are those of a file account set.
//
//   TPostingOutcome r = ReviewBill(dm->ADOCon, TradingKind(tkPurchase), code, CurUserName);
//   if (r.result == prOk) ShowInfo(r.message); ...
#include "core/db/Money.h"
#include "core/db/TAdoConnection.h"
#include "core/db/TTransaction.h"
#include "documents/TradingKinds.h"

#include <QString>
#include <optional>
#include <stdexcept>

// --- the rule of one line (pure) ---------------------------------------------

struct TStockCost {
    Money count; // SpCount
    Money cost;  // SpCosPrice
    bool operator==(const TStockCost&) const = default;
};

// One line's effect on its goods. `before` the goods' stock and cost,
// `qty` the line's quantity, `amount` its amount, `jkPrice` its price after
// discount (other stock-in: its price), `sign` +1 when the line adds stock and -1 when it takes stock
// away; `movesCost` false keeps the cost (sales, sales returns).
//
// With C the stock before, N = C + sign × qty after, P the cost before:
//   1. C is 0: the price after discount;
//   2. goods coming in (sign × qty > 0) onto negative stock: the price after discount;
//   3. N is 0: P;
//   4. otherwise (P × C + sign × amount) ÷ N, exact on the four-decimal
//      values and rounded once, halves to even; but P when N is below 0 or
//      the result is negative.
// Throws std::overflow_error when a value leaves the 64-bit range.
TStockCost ApplyTradingLine(TStockCost before, Money qty, Money amount, Money jkPrice, int sign, bool movesCost);

// --- the service ---------------------------------------------------------------

enum TPostingResult {
    prOk,              // done
    prNotFound,        // no stored document with that number
    prAlreadyReviewed, // review of a reviewed document: nothing changed
    prNotReviewed,     // un-review of a draft: nothing changed
    prSettled,         // un-review of a document that a payment or receipt line names
    prFailed,          // a database error or missing goods: everything rolled back
};

enum TPostingBox { pbInfo, pbWarning, pbError };

struct TPostingOutcome {
    TPostingResult result = prFailed;
    // What the list shows, and in which box: the kind's texts for the
    // refusals, "单据审核成功。" / "单据去审成功。", and for a failure
    // "单据审核失败。" / "单据去审失败。" followed by `detail`.
    QString message;
    TPostingBox box = pbError;
    QString detail; // the database's message of a failure, else empty
    bool ok() const { return result == prOk; }
};

// An outcome as the postings give it.
TPostingOutcome PostingOutcome(TPostingResult result, const QString& message, TPostingBox box,
                               const QString& detail = {});

// A refusal raised inside a posting: the posting rolls back and reports it
// as its failure, with a text of its own.
struct EPostingRefused : std::runtime_error {
    QString text;
    explicit EPostingRefused(QString t) : std::runtime_error("refused"), text(std::move(t)) {}
};

// One posting in one transaction on `con` (a TTransaction): `body` runs
// after the BEGIN and returns std::nullopt to commit, or a refusal to give
// back as it is (the transaction rolled back). An EPostingRefused, an
// EDatabaseError or any other std::exception rolls everything back and
// comes back as prFailed with `failText` followed by its text, which is
// also the `detail`; so does a commit that fails. A commit gives prOk with
// `okText`. Never throws.
template <class Body>
TPostingOutcome RunPosting(TAdoConnection& con, const QString& failText, const QString& okText, Body body)
{
    QString why;
    try {
        TTransaction tx(con);
        if (std::optional<TPostingOutcome> refused = body())
            return *refused;
        tx.Commit();
        return PostingOutcome(prOk, okText, pbInfo);
    } catch (const EPostingRefused& e) {
        why = e.text;
    } catch (const EDatabaseError& e) {
        why = e.Message();
    } catch (const std::exception& e) {
        why = QString::fromUtf8(e.what());
    }
    return PostingOutcome(prFailed, failText + why, pbError, why);
}

// The review state flip shared by every kind's posting: inside the
// caller's open transaction, sets IsSH (and SHMan := the trimmed
// `operatorName`) of the document `code` in `headerTable` by an update that
// must change exactly one row ("... AND IsSH = 0" for a review, the reverse
// for an un-review), so that two workstations never post a document twice.
// A table holding several kinds (the advances) names the document by its
// `billType` as well.
// Returns prOk, or the refusal for the caller to roll back (RunPosting
// does when its body returns it): prNotFound with the not-found text of
// the direction in `notFoundBox`, prAlreadyReviewed / prNotReviewed with
// their warning, or prFailed with `failText` when more than one row
// matched. Raises EDatabaseError. The transaction is the caller's either way.
struct TStateFlipTexts {
    QString reviewNotFound;
    QString unReviewNotFound;
    TPostingBox notFoundBox = pbInfo;
    QString alreadyReviewed;
    QString notReviewed;
    QString reviewFailed;
    QString unReviewFailed;
};
TPostingOutcome FlipReviewState(TAdoConnection& con, const QString& headerTable, const QString& code,
                                const QString& operatorName, bool review, const TStateFlipTexts& texts,
                                std::optional<int> billType = std::nullopt);

// Reviews the stored document `billCode` (trimmed) of `kind`; `operatorName`
// becomes its SHMan. Never throws: database errors come back as prFailed.
TPostingOutcome ReviewBill(TAdoConnection& con, const TTradingKind& kind, const QString& billCode,
                           const QString& operatorName);
// Un-reviews it; a trading kind is refused while a settlement line names it
// (reviewed or not).
TPostingOutcome UnReviewBill(TAdoConnection& con, const TTradingKind& kind, const QString& billCode,
                             const QString& operatorName);

// True when a line of `settleTable` ("JHFK_2", "SXSK_2") names the trimmed
// number in BusBillCode, whatever the state of its payment or receipt.
// Raises EDatabaseError.
bool IsBillSettled(TAdoConnection& con, const QString& settleTable, const QString& billCode);

// The texts of a delete: the refusal of a reviewed document, of a missing
// one (warnings), and the failure's prefix (error box, + the database's
// message).
struct TDeleteTexts {
    QString reviewed;
    QString notFound;
    QString failedPrefix;
};
// Deletes the stored document `billCode` (trimmed) of `headerTable` and its
// lines in `lineTable` in one transaction, only while it is stored
// unreviewed. prOk, prNotFound, prAlreadyReviewed (nothing deleted) or
// prFailed (rolled back); `message` empty on success, the refusal text, or
// the failure text + the database's message. Never throws.
TPostingOutcome DeleteBill(TAdoConnection& con, const QString& headerTable, const QString& lineTable,
                           const QString& billCode, const TDeleteTexts& texts);
// The same over a goods kind's tables and texts.
TPostingOutcome DeleteBill(TAdoConnection& con, const TTradingKind& kind, const QString& billCode);

// Statements that carry a row of values per line or per goods take at most
// this many bound values (SQLite allows 32766, PostgreSQL 65535); longer
// lists go in further statements of the same kind.
inline constexpr int kTradingParamsPerStatement = 30000;
// How many rows of `paramsPerRow` values one such statement takes.
int TradingRowsPerStatement(int paramsPerRow);

// Sets the invoice number: FpCode the trimmed text, IsFp whether it is not
// blank. Any review state. Raises EDatabaseError; false when no stored
// document has that number.
bool UpdateBillInvoice(TAdoConnection& con, const TTradingKind& kind, const QString& billCode,
                       const QString& fpCode);
