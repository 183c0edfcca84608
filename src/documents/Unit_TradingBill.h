#pragma once
// The entry form of the four trading kinds (purchase, purchase return,
// sale, sales return), written once and driven by the kind's descriptor:
// the partner, handler, settlement method, order and invoice numbers,
// remark, the goods lines with quantity, price, discount and amount, the
// discount on the whole document and its totals. Saving stores a draft;
// reviewing moves the goods' stock (and for the purchase kinds their
// moving-average cost) by the kind's rule.
//
// The named forms (TfrmCKJHBill, ...) are thin subclasses that hand over
// their kind. A list creates one without an owner, calls AddRecord,
// EditRecord(number) or ViewRecord(number), which show it modally, and
// frees it. The lines of the window are those of the entry base's grid.
#include "documents/Unit_GoodsBill.h"


class QComboBox;
class QLabel;
class QLineEdit;
struct TTradingKind;

class TfrmTradingBill : public TfrmGoodsBill {
    Q_OBJECT
public:
    explicit TfrmTradingBill(const TTradingKind& kind, QWidget* parent = nullptr);
    ~TfrmTradingBill() override;

    // Header controls besides the base's.
    // The partner's label: "Label2" "供 应 商" (purchase), "Label3" "供 应  商"
    // (purchase return), "Label3" "销售客户" (sale kinds).
    QLabel* lbPartner;
    QLineEdit* edtCustomName; // the partner: code + ")" + name
    QLabel* lbMoneyType;   // "结算方式": "Tabel1" (purchase), "Label2" (the others)
    QComboBox* cbbMoneyType;
    QLabel* lbDBillCode;
    QLineEdit* edtDBillCode;
    // Totals panel besides the base's amount and quantity.
    QLineEdit* edtYhMoney; // 优惠金额
    QLineEdit* edtGetPay;  // 本单应付 / 本单应收 / 本单应退
    QLabel* lbGetPay;

    bool CheckInput() override;
    bool NewBill() override;

public Q_SLOTS:
    void edtCustomNameRightButtonClick();
    void cbbMoneyTypeDropDown();
    void btnQueryPriceClick();
    void edtYhMoneyKeyUp();
    void edtRemarkKeyDown();

protected:
    QList<TLineNumber> LineNumbers() const override;
    int NoteColumn() const override;
    void LoadHeader(const TRecordSet& h) override;
    void Recompute() override;
    TTradingSaveOutcome StoreBill(bool isNew) override;
    bool strGridKeyPress(const QString& text) override;

private:
    Money YhMoney() const;
};
