#pragma once
// The entry form of receipts from customers and payments to suppliers,
// written once and driven by the kind's descriptor: the partner with its
// advance balance, the settlement account, the advance option, the remark,
// and the lines, each settling one open document of the partner picked
// through the open-document picker. Saving stores a draft (the checks of
// the window and those against the stored documents first); the review
// posts the stored document (SettlementPosting).
//
// The named forms (TfrmSXSKBill, TfrmJHFKBill) hand over their kind. A
// list creates one without an owner, calls AddRecord, EditRecord(number)
// or ViewRecord(number), which show it modally, and frees it.
#include "framework/UnitBaseBillInputForm.h"
#include "money/BankComboBox.h"
#include "money/MoneyKinds.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;

class TfrmSettlementBill : public TfrmBaseBillInput {
    Q_OBJECT
public:
    explicit TfrmSettlementBill(const TMoneyKind& kind, QWidget* parent = nullptr);
    ~TfrmSettlementBill() override;

    const TMoneyKind& Kind() const { return kind_; }

    QLabel* lbCustomName;
    QLineEdit* edtCustomName; // code + ")" + name; its button picks the partner
    QLabel* lbBank;
    TBankComboBox* cbbBank;   // the account items, refilled on every drop-down
    QLabel* lbYs;
    QLineEdit* edtYs;         // edtYs / edtYf: the partner's advance balance
    QCheckBox* btnYsMoney;    // btnYsMoney / btnYfMoney
    QLabel* lbMoney;
    QLineEdit* edtMoney;      // the total under the grid

    void InitGrid() override;
    bool ConfirmBill() override;
    bool SaveAddBill() override;
    bool SaveEditBill() override;
    void PrintBill() override;
    bool CheckInput() override;
    bool NewBill() override;
    void AddRecord() override;
    void EditRecord(const QString& ABillCode) override;
    void ViewRecord(const QString& ABillCode) override;

public Q_SLOTS:
    void btnSelectSPClick() override;
    void edtCustomNameRightButtonClick();
    void mmDelClick();

protected:
    void FormShow() override;
    bool strGridKeyPress(const QString& text) override;
    void strGridKeyUp() override;
    void strGridClick() override;

private:
    // Reads the stored document into the window; false after the error box
    // when no document has the number.
    bool LoadBill(const QString& billCode);
    // The total of the lines into the field under the grid.
    void ShowTotal();
    void ShowAdvanceBalance(Money balance, bool formatted);
    QString PartnerCode() const;
    bool Store(bool isNew);

    const TMoneyKind& kind_;
    Money advanceBalance_;
};
