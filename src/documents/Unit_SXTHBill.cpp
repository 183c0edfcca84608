/*
 * Passes the sales return descriptor to TfrmTradingBill, which supplies the form's behaviour.
 */
#include "documents/Unit_SXTHBill.h"

#include "documents/TradingKinds.h"

TfrmSXTHBill::TfrmSXTHBill(QWidget* parent) : TfrmTradingBill(TradingKind(tkSalesReturn), parent) {}

TfrmSXTHBill::~TfrmSXTHBill() = default;
