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
#include "documents/Unit_GoodsBill.h"

class QLabel;
class QLineEdit;

class TfrmStockBill : public TfrmGoodsBill {
    Q_OBJECT
public:
    explicit TfrmStockBill(const TTradingKind& kind, QWidget* parent = nullptr);
    ~TfrmStockBill() override;

    QLabel* lbNote;
    QLineEdit* edtNote;  // 摘要说明
    QLabel* Label2;      // the type's label; none without a type
    QLineEdit* cbbType;  // cbbRKType / cbbCKType; none without a type

    bool CheckInput() override;
    bool NewBill() override;

public Q_SLOTS:
    void edtMoneyKeyPress();
    void cbbTypeRightButtonClick();

protected:
    QList<TLineNumber> LineNumbers() const override;
    int NoteColumn() const override;
    void LoadHeader(const TRecordSet& h) override;
    void Recompute() override;
    TTradingSaveOutcome StoreBill(bool isNew) override;
    // False after the warning about incomplete or repeated lines.
    virtual bool CheckLines();

    bool strGridKeyPress(const QString& text) override;
};
