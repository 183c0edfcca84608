#pragma once
// The other stock-out entry form (其它出库单): the stock entry form of the
// stock-out kind. With the setting NoOutStock a save asks about each line
// above the stock on hand; reviewing takes the goods out of stock.
#include "documents/Unit_StockBill.h"

class TfrmSPCKBill : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmSPCKBill(QWidget* parent = nullptr);
    ~TfrmSPCKBill() override;
};
