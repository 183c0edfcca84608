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
#include "money/Unit_MoneyBill.h"

class QCheckBox;
class QLabel;
class QLineEdit;

class TfrmSettlementBill : public TfrmMoneyBill {
    Q_OBJECT
public:
    explicit TfrmSettlementBill(const TMoneyKind& kind, QWidget* parent = nullptr);
    ~TfrmSettlementBill() override;

    QLabel* lbCustomName;
    QLineEdit* edtCustomName; // code + ")" + name; its button picks the partner
    QLabel* lbYs;
    QLineEdit* edtYs;         // edtYs / edtYf: the partner's advance balance
    QCheckBox* btnYsMoney;    // btnYsMoney / btnYfMoney
    // The base's total (lbMoney, edtMoney) stands under the grid.

    void InitGrid() override;
    bool CheckInput() override;
    bool NewBill() override;
    void EditRecord(const QString& ABillCode) override;
    void ViewRecord(const QString& ABillCode) override;

public Q_SLOTS:
    void btnSelectSPClick() override;
    void edtCustomNameRightButtonClick();

protected:
    TTradingSaveOutcome StoreBill(bool isNew) override;
    TPostingOutcome ReviewStoredBill(const QString& billCode) override;
    void ShowTotal() override;
    bool strGridKeyPress(const QString& text) override;

private:
    // Reads the stored document into the window; false after the error box
    // when no document has the number.
    bool LoadBill(const QString& billCode);
    void ShowAdvanceBalance(Money balance, bool formatted);
    QString PartnerCode() const;

    Money advanceBalance_;
};
