#pragma once
// Review and un-review of the stored advance receipts and payments
// (YSYFMoney), without widgets: the entry form and both lists call them with
// the number and tell the operator what they answer.
//
// Everything is read from the stored row (amount, partner, account), never
// from a window, in one transaction taking its locks in a fixed order:
//   1. the document: the state flip, an update that must change one row
//      ("... AND ISSH = 0" for a review, the reverse for an un-review);
//   2. the partner: its advance balance (YsMoney / YfMoney) moved by the
//      amount with an update that keeps it at or above 0 and must change
//      one row;
//   3. the account: BankMoney moved by ± the amount, relatively.
// An un-review moves both back. A balance that would go below 0 refuses:
// on review a negative advance beyond the balance, on un-review an advance
// already consumed by receipts or payments. A missing partner or account
// refuses. Any refusal or database error rolls the whole posting back.
// On a server that posts the advances itself the program passes the number
// only, and the server takes these steps (PostedOnServer).
//
//   TPostingOutcome r = ReviewAdvance(con, 1, code, CurUserName);
//   if (!r.ok()) ShowError(r.message);
#include "core/db/TAdoConnection.h"
#include "documents/TradingPosting.h"

#include <QString>

// Reviews the stored advance `billCode` (trimmed) of `billType` (1 advance
// receipt, 2 advance payment); `operatorName` (trimmed) becomes its SHMan.
// Never throws. The message is the list's text: the state refusals, the
// empty-list text when no such document is stored, "单据审核成功。", or
// "单据审核失败。" + detail, `detail` holding the reason alone.
TPostingOutcome ReviewAdvance(TAdoConnection& con, int billType, const QString& billCode,
                              const QString& operatorName);
// Un-reviews it ("单据去审核成功。", "单据去审核失败。" + detail); SHMan
// becomes the operator who un-reviewed.
TPostingOutcome UnReviewAdvance(TAdoConnection& con, int billType, const QString& billCode,
                                const QString& operatorName);
