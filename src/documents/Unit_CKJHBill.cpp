/*
 * Binds the shared trading entry form to the purchase kind.
 */
#include "documents/Unit_CKJHBill.h"

#include "documents/TradingKinds.h"

TfrmCKJHBill::TfrmCKJHBill(QWidget* parent) : TfrmTradingBill(TradingKind(tkPurchase), parent) {}

TfrmCKJHBill::~TfrmCKJHBill() = default;
