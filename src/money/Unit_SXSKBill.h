#pragma once
// The receipt entry form ("销售收款单").
#include "money/Unit_SettlementBill.h"

class TfrmSXSKBill : public TfrmSettlementBill {
    Q_OBJECT
public:
    explicit TfrmSXSKBill(QWidget* parent = nullptr);
};
