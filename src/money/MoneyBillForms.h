#pragma once
// The entry forms of the four money document kinds, for callers that open
// a document by its kind (the lists, the detail reports).
#include "framework/UnitBaseBillInputForm.h"
#include "money/MoneyKinds.h"

#include <memory>

// A new entry form of the kind (TfrmSXSKBill, TfrmJHFKBill, TfrmSRDJBill,
// TfrmZCDJBill), without owner; none for a kind without a form.
std::unique_ptr<TfrmBaseBillInput> CreateMoneyBillForm(TMoneyKindId kind);
