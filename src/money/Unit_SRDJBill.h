#pragma once
// The entry form of other income (日常收入单): the account rises by the total on review.
#include "money/Unit_FeeBill.h"

class TfrmSRDJBill : public TfrmFeeBill {
    Q_OBJECT
public:
    explicit TfrmSRDJBill(QWidget* parent = nullptr);
    ~TfrmSRDJBill() override;
};
