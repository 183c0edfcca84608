#pragma once
// The payment entry form ("采购付款单").
#include "money/Unit_SettlementBill.h"

class TfrmJHFKBill : public TfrmSettlementBill {
    Q_OBJECT
public:
    explicit TfrmJHFKBill(QWidget* parent = nullptr);
};
