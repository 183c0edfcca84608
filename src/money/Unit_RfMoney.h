#pragma once
// The advance payment list "预付款单据管理": TfrmAdvanceList of kind 2.
#include "money/Unit_YsYfMoney.h"

class TfrmRfMoney : public TfrmAdvanceList {
    Q_OBJECT
public:
    explicit TfrmRfMoney(QWidget* parent = nullptr);
    ~TfrmRfMoney() override;

protected:
    void FormClose() override;
};

extern TfrmRfMoney* frmRfMoney;
