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
#include "documents/TradingKinds.h"
#include "framework/UnitBaseBillInputForm.h"


class QComboBox;
class QLabel;
class QLineEdit;
struct TTradingKind;

// A line of the grid that the stock question before a save is about: the
// goods' stored stock on hand is below the line's quantity, or (badQty not
// empty) the quantity text is no number. Lines with a blank code or
// quantity, and goods without a record, give none.
struct TStockShortLine {
    int row = 0;
    QString code;   // as the cell holds it
    QString badQty; // the quantity text that is not a number
};
// The lines of `g` in row order, each compared alone with the stored stock
// (lines of the same goods are not added up, drafts do not count).
// `below(code, quantity)` tells whether the stored stock of the goods is
// below the quantity (Tdm::CheckStock).
QList<TStockShortLine> StockShortLines(const TBillGridData& g,
                                       const std::function<bool(const QString& code, Money qty)>& below);

class TfrmTradingBill : public TfrmBaseBillInput {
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
    // Totals panel.
    QLineEdit* edtMoney;   // 合计金额
    QLineEdit* edtQty;     // 合计数量
    QLineEdit* edtYhMoney; // 优惠金额
    QLineEdit* edtGetPay;  // 本单应付 / 本单应收 / 本单应退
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
    void edtRemarkKeyDown();

protected:
    void FormShow() override;
    bool strGridKeyDown(QKeyEvent* e) override;
    bool strGridKeyPress(const QString& text) override;
    void strGridKeyUp() override;
    void strGridClick() override;

private:
    // With the setting NoOutStock, the kinds that take stock out ask about
    // each line above the stock on hand; false when the save must stop.
    bool StockQuestions();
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
