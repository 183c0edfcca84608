#pragma once
// What the entry forms of the four money kinds share beyond the entry base,
// driven by the kind's descriptor: the settlement account list, the total
// of the lines, opening a new document, the save (the number and the total
// shown again, the list's row read again), the review of the stored
// document from the form, printing, deleting a line and the rights. The
// receipt and payment form (TfrmSettlementBill) and the income and expense
// form (TfrmFeeBill) derive from it and add their header fields, their
// lines, their checks, their store and their posting.
#include "framework/UnitBaseBillInputForm.h"
#include "documents/TradingPosting.h"
#include "documents/TradingSave.h"
#include "money/BankComboBox.h"
#include "money/MoneyKinds.h"

class QLabel;
class QLineEdit;

class TfrmMoneyBill : public TfrmBaseBillInput {
    Q_OBJECT
public:
    TfrmMoneyBill(const TMoneyKind& kind, QWidget* parent = nullptr);
    ~TfrmMoneyBill() override;

    // The kind this form stores (tables, prefix, captions, texts, rights key).
    const TMoneyKind& Kind() const { return kind_; }

    QLabel* lbBank = nullptr;
    TBankComboBox* cbbBank = nullptr; // the account items, refilled on every drop-down
    QLabel* lbMoney = nullptr;        // the kind's total label
    QLineEdit* edtMoney = nullptr;    // the total of the lines, read-only

    bool ConfirmBill() override;
    bool SaveAddBill() override;
    bool SaveEditBill() override;
    void PrintBill() override;
    // The number drawn, today, the default handler, no account, a total of
    // 0 and no lines; the form empties its own fields after it.
    bool NewBill() override;
    void AddRecord() override;

public Q_SLOTS:
    void mmDelClick();

protected:
    // The account and the total with their labels, made by the form where
    // they stand in its order of fields (the order Tab goes through), the
    // account in the header, the total on `parent`; the form places them.
    void MakeAccountField();
    void MakeTotalField(QWidget* parent);

    // Stores the window's document, new or changed, by the kind's save;
    // raises on a database error.
    virtual TTradingSaveOutcome StoreBill(bool isNew) = 0;
    // Posts the stored document `billCode` by the kind's review; never throws.
    virtual TPostingOutcome ReviewStoredBill(const QString& billCode) = 0;
    // The total of the lines into edtMoney.
    virtual void ShowTotal() = 0;

    void FormShow() override;
    void strGridKeyUp() override;
    void strGridClick() override;

private:
    bool Store(bool isNew);

    const TMoneyKind& kind_;
};
