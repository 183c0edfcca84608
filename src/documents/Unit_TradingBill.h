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
#include "framework/UnitBaseBillInputForm.h"

class QComboBox;
class QLabel;
class QLineEdit;
struct TTradingKind;

class TfrmTradingBill : public TfrmBaseBillInput {
    Q_OBJECT
public:
    explicit TfrmTradingBill(const TTradingKind& kind, QWidget* parent = nullptr);
    ~TfrmTradingBill() override;

    // Header controls besides the base's.
    QLabel* Label2;        // "供 应 商"
    QLineEdit* edtCustomName; // supplier: code + ")" + name
    QLabel* Tabel1;        // "结算方式"
    QComboBox* cbbMoneyType;
    QLabel* lbDBillCode;
    QLineEdit* edtDBillCode;
    // Totals panel.
    QLineEdit* edtMoney;   // 合计金额
    QLineEdit* edtQty;     // 合计数量
    QLineEdit* edtYhMoney; // 优惠金额
    QLineEdit* edtGetPay;  // 本单应付
    QLabel* lbGetPay;

    // The kind this form stores (tables, prefix, captions, rights key).
    const TTradingKind& Kind() const { return kind_; }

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
    void mmAddSpClick();
    void mmDelClick();
    void edtCustomNameRightButtonClick();
    void cbbMoneyTypeDropDown();
    void btnQueryPriceClick();
    void edtSnKeyPress();
    void edtYhMoneyKeyUp();

protected:
    void FormShow() override;
    bool strGridKeyDown(QKeyEvent* e) override;
    bool strGridKeyPress(const QString& text) override;
    void strGridKeyUp() override;
    void strGridClick() override;

private:
    const TTradingKind& kind_;
    // Reads the stored header and lines of the number into the window;
    // false when no document has it.
    bool LoadBill(const QString& billCode, bool withPartnerDetails);
    void LoadLines(const QString& billCode);
    // The line arithmetic and the totals; raises on a number out of range.
    void Recompute();
    // Puts the picked goods into the grid and moves to the quantity.
    void TakePickedGoods(const TGoodsPick& pick);
    // The number in the window's header after a save, shown in the list's row.
    void RefreshListRow(const QString& billCode);
    Money YhMoney() const;
};
