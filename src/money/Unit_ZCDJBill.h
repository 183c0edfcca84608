#pragma once
// The entry form of other expense (日常支出单): the account falls by the total on review.
#include "money/Unit_FeeBill.h"

class TfrmZCDJBill : public TfrmFeeBill {
    Q_OBJECT
public:
    explicit TfrmZCDJBill(QWidget* parent = nullptr);
    ~TfrmZCDJBill() override;
};
