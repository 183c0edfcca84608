/*
 * Passes the sale descriptor to TfrmTradingBill, which supplies the form's behaviour.
 */
#include "documents/Unit_SXCHBill.h"

#include "documents/TradingKinds.h"

TfrmSXCHBill::TfrmSXCHBill(QWidget* parent) : TfrmTradingBill(TradingKind(tkSale), parent) {}

TfrmSXCHBill::~TfrmSXCHBill() = default;
