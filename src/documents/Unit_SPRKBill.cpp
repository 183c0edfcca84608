/*
 * Passes the stock-in descriptor to TfrmStockBill, which supplies the form's behaviour.
 */
#include "documents/Unit_SPRKBill.h"

#include "documents/TradingKinds.h"

TfrmSPRKBill::TfrmSPRKBill(QWidget* parent) : TfrmStockBill(TradingKind(tkStockIn), parent) {}

TfrmSPRKBill::~TfrmSPRKBill() = default;
