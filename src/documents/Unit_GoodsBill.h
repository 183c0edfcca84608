#pragma once
// What the entry forms of the seven goods kinds share beyond the entry base,
// driven by the kind's descriptor: opening a document for add, edit or view,
// reading its stored header and lines into the window, the goods picker,
// the column-1 keyword search and the barcode, deleting a line, the review
// from the form, printing, the list's row read again after a save or a
// review, and the rights. The trading form (TfrmTradingBill) and the stock
// form (TfrmStockBill) derive from it and add their header fields, their
// line arithmetic and their save.
#include "documents/TradingKinds.h"
#include "documents/TradingSave.h"
#include "framework/UnitBaseBillInputForm.h"

class QLabel;
class QLineEdit;

class TfrmGoodsBill : public TfrmBaseBillInput {
    Q_OBJECT
public:
    TfrmGoodsBill(const TTradingKind& kind, QWidget* parent = nullptr);
    ~TfrmGoodsBill() override;

    // The kind this form stores (tables, prefix, captions, rights key).
    const TTradingKind& Kind() const { return kind_; }

    // Totals under the grid (none on a form without totals).
    QLineEdit* edtMoney = nullptr; // 单据金额 / 合计金额
    QLineEdit* edtQty = nullptr;   // 单据数量 / 合计数量

    void InitGrid() override;
    bool ConfirmBill() override;
    bool SaveAddBill() override;
    bool SaveEditBill() override;
    void PrintBill() override;
    void AddRecord() override;
    void EditRecord(const QString& ABillCode) override;
    void ViewRecord(const QString& ABillCode) override;

public Q_SLOTS:
    void btnSelectSPClick() override;
    void mmAddSpClick();
    void mmDelClick();
    void edtSnKeyPress();

protected:
    // A stored number column of the lines and the grid column it shows in,
    // with its display format; an empty format writes the plain decimal.
    struct TLineNumber {
        QString column;
        int col = 0;
        QString format;
    };
    // The kind's number columns of the lines, in the formats of now.
    virtual QList<TLineNumber> LineNumbers() const = 0;
    // The grid column of the line note.
    virtual int NoteColumn() const = 0;
    // Fills the header fields from the stored header row `h` (the form's
    // mode is set: FOpt).
    virtual void LoadHeader(const TRecordSet& h) = 0;
    // The line arithmetic and the totals; raises on a number out of range.
    virtual void Recompute() = 0;
    // Stores the window's document, new or changed (the kind's save);
    // raises on a database error.
    virtual TTradingSaveOutcome StoreBill(bool isNew) = 0;

    // The number and the handler are filled; false after the warning.
    bool CheckNumberAndHandler();
    // The list's row of the document read again, when the kind's list
    // record set is open.
    void RefreshListRow(const QString& billCode);

    void FormShow() override;
    bool strGridKeyDown(QKeyEvent* e) override;
    void strGridKeyUp() override;
    void strGridClick() override;

    // Puts a total field with its caption, right-aligned, at the pair
    // `pair` of the first row of the totals panel; gives the caption.
    QLabel* AddTotal(const QString& caption, QLineEdit* field, int pair);
    // The totals of the lines into edtMoney and edtQty.
    void ShowTotals(const TBillTotals& totals, const TNumFormats& f);
    // The header fields every goods kind stores, as the window shows them:
    // the number, the date, the handler, the totals where the form has them
    // and the operator (TStockHeader, TTradingHeader).
    template <class THeader> THeader StoredHeader() const;

    // Digits, ".", "-" only (the key filter of the number columns).
    static bool IsNumberKey(const QString& text);

private:
    // Reads the stored document into the window; false when no document
    // has the number.
    bool LoadBill(const QString& billCode);
    void LoadLines(const QString& billCode);

    const TTradingKind& kind_;
};
