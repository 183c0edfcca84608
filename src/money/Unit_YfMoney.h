#pragma once
// The opening payables list "应付账款期初管理" (see Unit_YsMoney.h).
#include "money/Unit_YsMoney.h"

class TfrmYfMoney : public TfrmInitMoneyList {
    Q_OBJECT
public:
    explicit TfrmYfMoney(QWidget* parent = nullptr);
    ~TfrmYfMoney() override;

protected:
    void FormClose() override;
};

extern TfrmYfMoney* frmYfMoney;
