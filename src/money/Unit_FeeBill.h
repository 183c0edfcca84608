#pragma once
// The entry form of other income (日常收入单) and other expense (日常支出单),
// driven by the kind's descriptor: the account list, the summary, the
// description and the total over a grid of fee lines (fee item from the fee
// picker, amount, note). The rules (lines, total, checks, the save, the
// loaded document) are FeeBill's; the review posts the stored document
// through ReviewFeeBill. TfrmSRDJBill and TfrmZCDJBill name the kind.
#include "money/Unit_MoneyBill.h"
#include "money/FeeBill.h"

class QLabel;
class QLineEdit;

class TfrmFeeBill : public TfrmMoneyBill {
    Q_OBJECT
public:
    explicit TfrmFeeBill(const TMoneyKind& kind, QWidget* parent = nullptr);
    ~TfrmFeeBill() override;

    QLabel* lbNote;
    QLineEdit* edtNote; // edtSRNote / edtZCNote

    void InitGrid() override;
    bool CheckInput() override;
    bool NewBill() override;
    void EditRecord(const QString& ABillCode) override;
    void ViewRecord(const QString& ABillCode) override;
    // Puts the fee item AstrSpCode into the current row; the other
    // arguments are not used.
    void FillSpToGrid(const QString& AstrSpCode, const QString& AstrBillType, const TGoodsPick& pick) override;

public Q_SLOTS:
    void btnSelectSPClick() override;

protected:
    TTradingSaveOutcome StoreBill(bool isNew) override;
    TPostingOutcome ReviewStoredBill(const QString& billCode) override;
    void ShowTotal() override;
    bool strGridKeyPress(const QString& text) override;

private:
    TFeeHeader HeaderOf() const;
    // Shows the stored document `billCode`, header and lines, and tells
    // whether it is reviewed; false when it is not stored (nothing said) or
    // cannot be read (the error box).
    bool LoadStored(const QString& billCode, bool* reviewed = nullptr);
};
