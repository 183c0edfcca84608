#pragma once
// The sales entry form (销售出货单): the trading entry form of the sale kind.
// The partner is a customer and new lines start with the goods' sale
// price; with the setting NoOutStock a line above the stock on hand asks
// before the save. Reviewing takes the goods out of stock; the cost stays.
#include "documents/Unit_TradingBill.h"

class TfrmSXCHBill : public TfrmTradingBill {
    Q_OBJECT
public:
    explicit TfrmSXCHBill(QWidget* parent = nullptr);
    ~TfrmSXCHBill() override;
};
