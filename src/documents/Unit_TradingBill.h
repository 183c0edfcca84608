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

// What the entry forms of every goods kind share beyond the entry base.
// The list's row of the document read again after a save or a review, when
// the kind's list record set is open.
void RefreshKindListRow(const TTradingKind& kind, const QString& billCode);
// The review from an entry form: a new document not stored yet is refused
// with the kind's text; the review posts the stored lines; a failure is
// shown with the kind's prefix in its box. True when reviewed.
bool ReviewFromForm(const TTradingKind& kind, bool isNew, const QString& billCode);
// Prints the document: the header from the kind's list SQL cut before
// WHERE (with the pay fields of the trading kinds), the lines as the
// kind's printout names them.
void PrintKindBill(const TTradingKind& kind, const QString& billCode);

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
    const TTradingKind& kind_;
    // Reads the stored header and lines of the number into the window;
    // false when no document has it.
    bool LoadBill(const QString& billCode, bool withPartnerDetails);
    void LoadLines(const QString& billCode);
    // The line arithmetic and the totals; raises on a number out of range.
    void Recompute();
    Money YhMoney() const;
};
