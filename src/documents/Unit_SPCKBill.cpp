/*
 * Passes the stock-out descriptor to TfrmStockBill, which supplies the form's behaviour.
 */
#include "documents/Unit_SPCKBill.h"

#include "documents/TradingKinds.h"

TfrmSPCKBill::TfrmSPCKBill(QWidget* parent) : TfrmStockBill(TradingKind(tkStockOut), parent) {}

TfrmSPCKBill::~TfrmSPCKBill() = default;
