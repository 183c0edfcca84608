#pragma once
// The bank balance page "银行帐户余额查询" (a tabbed page): every account
// with its posted movements, its opening amount and its balance, the three
// summed in the footer, and the recount "更新余额" that rebuilds the posted
// movements from the reviewed documents; under the grid the chart of the
// balance per account. No adding, changing or printing; rights under
// mmBankView.
#include "framework/UnitBaseBaseInfoNotLeftManager.h"

class QToolButton;

class TfrmViewBankMoney : public TfrmBaseBaseInfoNotLeftManager {
    Q_OBJECT
public:
    explicit TfrmViewBankMoney(QWidget* parent = nullptr);
    ~TfrmViewBankMoney() override;

    void RefreshRecord(const QString& AWhere) override;
    void PrintRecord() override {}

    QToolButton* ToolButton1; // "更新余额"
    // The recount with its busy box and its message; the grid keeps what
    // it showed until "刷新".
    void ToolButton1Click();

protected:
    void FormClose() override;

private:
    bool recounting_ = false;
};

extern TfrmViewBankMoney* frmViewBankMoney;
