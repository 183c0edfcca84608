#pragma once
// The other stock-in entry form (其它入库单): the stock entry form of the
// stock-in kind. Reviewing adds the goods to stock and recomputes their
// moving-average cost.
#include "documents/Unit_StockBill.h"

class TfrmSPRKBill : public TfrmStockBill {
    Q_OBJECT
public:
    explicit TfrmSPRKBill(QWidget* parent = nullptr);
    ~TfrmSPRKBill() override;
};
