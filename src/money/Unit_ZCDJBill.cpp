/*
 * Ties the shared fee entry form to the mkExpense money kind.
 */
#include "money/Unit_ZCDJBill.h"

TfrmZCDJBill::TfrmZCDJBill(QWidget* parent) : TfrmFeeBill(MoneyKind(mkExpense), parent) {}

TfrmZCDJBill::~TfrmZCDJBill() = default;
