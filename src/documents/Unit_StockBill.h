#pragma once
// The entry form of the three stock kinds (other stock-in, other stock-out,
// stocktaking), written once and driven by the kind's descriptor: the
// handler, the stock in/out type, the summary and the kind's note, the goods
// lines, and for stock-in and stock-out the line amounts, the totals and the
// barcode field. Saving stores a draft; reviewing moves the goods' stock by
// the kind's rule (stock-in also its moving-average cost).
//
// The named forms (TfrmSPRKBill, TfrmSPCKBill, TfrmKCPDBill) hand over
// their kind; the stocktaking's form adds what differs in its lines. A
// list creates one without an owner, calls AddRecord, EditRecord(number)
// or ViewRecord(number), which show it modally, and frees it.
#include "documents/TradingKinds.h"
#include "framework/UnitBaseBillInputForm.h"

class QLabel;
class QLineEdit;

class TfrmStockBill : public TfrmBaseBillInput {
    Q_OBJECT
public:
    explicit TfrmStockBill(const TTradingKind& kind, QWidget* parent = nullptr);
    ~TfrmStockBill() override;

    QLabel* lbNote;
    QLineEdit* edtNote;  // 摘要说明
    QLabel* Label2;      // the type's label; none without a type
    QLineEdit* cbbType;  // cbbRKType / cbbCKType; none without a type
    // Totals (none without totals).
    QLineEdit* edtMoney; // 单据金额
    QLineEdit* edtQty;   // 单据数量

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
    void mmDelClick();
    void edtSnKeyPress();
    void edtMoneyKeyPress();
    void cbbTypeRightButtonClick();

protected:
    // A stored number column of the lines shown in grid column 6, 7 or 8:
    // the line table's column and its display format.
    struct TNumberColumn {
        QString column;
        QString format;
    };
    virtual QList<TNumberColumn> NumberColumns() const;
    // The line arithmetic and the totals; raises on a number out of range.
    virtual void Recompute();
    // False after the warning about incomplete or repeated lines.
    virtual bool CheckLines();

    void FormShow() override;
    bool strGridKeyDown(QKeyEvent* e) override;
    bool strGridKeyPress(const QString& text) override;
    void strGridKeyUp() override;
    void strGridClick() override;

private:
    const TTradingKind& kind_;
    bool LoadBill(const QString& billCode);
    void LoadLines(const QString& billCode);
};
