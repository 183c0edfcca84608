#pragma once
// The entry forms of the seven goods document kinds, for callers that open a
// document by its kind (the lists, the detail reports).
#include "documents/TradingKinds.h"
#include "framework/UnitBaseBillInputForm.h"

#include <memory>

// A new entry form of the kind (TfrmCKJHBill ... TfrmKCPDBill), without
// owner; none for a kind without a form.
std::unique_ptr<TfrmBaseBillInput> CreateBillForm(TTradingKindId kind);
