#pragma once
// The purchase return entry form (采购退货单): the trading entry form of
// the purchase return kind. With the setting NoOutStock a line above the
// stock on hand asks before the save. Reviewing takes the goods out of
// stock and the returned amount out of their moving-average cost.
#include "documents/Unit_TradingBill.h"

class TfrmCKTHBill : public TfrmTradingBill {
    Q_OBJECT
public:
    explicit TfrmCKTHBill(QWidget* parent = nullptr);
    ~TfrmCKTHBill() override;
};
