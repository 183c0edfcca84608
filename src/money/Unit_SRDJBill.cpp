/*
 * Binds the fee form to mkIncome; all behaviour is inherited.
 */
#include "money/Unit_SRDJBill.h"

TfrmSRDJBill::TfrmSRDJBill(QWidget* parent) : TfrmFeeBill(MoneyKind(mkIncome), parent) {}

TfrmSRDJBill::~TfrmSRDJBill() = default;
