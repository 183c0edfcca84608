#pragma once
// The bank account editor: name, account number (the base's code box),
// holder, opening balance, address, remark. It works on the current row of
// Tdm::dsQryBank, which the bank account list shows.
#include "framework/UnitBaseBaseInfoInputForm.h"

class QLineEdit;

class TfrmEditBank : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditBank(QWidget* parent = nullptr);

    QLineEdit* edtName;      // "帐户名称"
    // edtCode "银行帐号" is the base's code box.
    QLineEdit* edtMan;       // "开  户 人 "
    QLineEdit* edtInitMoney; // "期初余额": digits and the point only
    QLineEdit* edtAddr;      // "开户地址"
    QLineEdit* edtNote;      // "备注说明"

    void AddRecord() override;
    // ACode is not used: the current row of Tdm::dsQryBank is edited or
    // shown; with no row the editor does not show.
    void EditRecord(const QString& ACode) override;
    void ViewRecord(const QString& ACode) override;
    // Ready for the next account: as the base, the caret in the name, the
    // first field.
    void btnAddClick() override;

protected:
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;
    bool CheckInput() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The key filter of the opening balance: true discards the key.
    bool edtInitMoneyKeyPress(const QKeyEvent* e) const;
    bool loadCurrent();
    bool store(bool adding);
    // The number is another account's: said, and the number selected.
    void refuseTakenCode();
};
