#pragma once
// The purchase entry form (采购入库单): the trading entry form of the
// purchase kind. Reviewing adds the goods to stock and recomputes their
// moving-average cost.
#include "documents/Unit_TradingBill.h"

class TfrmCKJHBill : public TfrmTradingBill {
    Q_OBJECT
public:
    explicit TfrmCKJHBill(QWidget* parent = nullptr);
    ~TfrmCKJHBill() override;
};
