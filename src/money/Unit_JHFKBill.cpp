/*
 * Binds the settlement form to mkPayment under its own object name.
 */
#include "money/Unit_JHFKBill.h"

TfrmJHFKBill::TfrmJHFKBill(QWidget* parent) : TfrmSettlementBill(MoneyKind(mkPayment), parent)
{
    setObjectName(QStringLiteral("frmJHFKBill"));
}
