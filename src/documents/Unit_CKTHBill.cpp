/*
 * Binds the shared trading entry form to the purchase return kind.
 */
#include "documents/Unit_CKTHBill.h"

#include "documents/TradingKinds.h"

TfrmCKTHBill::TfrmCKTHBill(QWidget* parent) : TfrmTradingBill(TradingKind(tkPurchaseReturn), parent) {}

TfrmCKTHBill::~TfrmCKTHBill() = default;
