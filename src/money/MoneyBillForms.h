#pragma once
// The entry forms of the four money document kinds, for callers that open
// a document by its kind (the lists, the detail reports).
#include "framework/UnitBaseBillInputForm.h"
#include "documents/TradingPosting.h"
#include "money/MoneyKinds.h"

#include <memory>

// A new entry form of the kind (TfrmSXSKBill, TfrmJHFKBill, TfrmSRDJBill,
// TfrmZCDJBill), without owner; none for a kind without a form.
std::unique_ptr<TfrmBaseBillInput> CreateMoneyBillForm(TMoneyKindId kind);

// Tells the failed review of an entry form in the kind's box, title and
// prefix: the reason alone after the prefix.
void ShowFormReviewFailure(const TMoneyKind& kind, const TPostingOutcome& outcome);
