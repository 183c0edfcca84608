/*
 * Binds the settlement form to mkReceipt under its own object name.
 */
#include "money/Unit_SXSKBill.h"

TfrmSXSKBill::TfrmSXSKBill(QWidget* parent) : TfrmSettlementBill(MoneyKind(mkReceipt), parent)
{
    setObjectName(QStringLiteral("frmSXSKBill"));
}
