#pragma once
// The sales return entry form (销售退货单): the trading entry form of the
// sales return kind. The price column is the return price (退价), new
// lines start with the goods' sale price, and saving never asks about
// stock. Reviewing brings the goods back into stock; the cost stays.
#include "documents/Unit_TradingBill.h"

class TfrmSXTHBill : public TfrmTradingBill {
    Q_OBJECT
public:
    explicit TfrmSXTHBill(QWidget* parent = nullptr);
    ~TfrmSXTHBill() override;
};
