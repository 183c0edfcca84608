#pragma once
// The opening balance editor: an opening receivable (iBillType 1) or
// payable (2) added, changed or viewed. Adding and editing work through the
// list's record set (Tdm::dsQryYsMoney / dsQryYfMoney), which shows the
// stored row at once; viewing reads the balance by its number.
#include "money/MoneyEditForm.h"
#include "money/OpeningBalances.h"

class TRecordSet;

class TfrmEditInitMoney : public TfrmMoneyEdit {
    Q_OBJECT
public:
    explicit TfrmEditInitMoney(QWidget* parent = nullptr);

    // The base's fields: the amount "期初金额" (no minus), the handler
    // "经  手  人", the note.
    QLineEdit* edtUnit; // "往来单位": code + ")" + name, from the partner picker

    void AddRecord() override;
    // ACode is not used: the current row of the kind's list is edited.
    void EditRecord(const QString& ACode) override;
    // The balance numbered ACode, read-only; the form shows empty when no
    // balance has that number.
    void ViewRecord(const QString& ACode) override;

public Q_SLOTS:
    // The next balance of the same kind: a new number, today, fields emptied.
    void btnAddClick() override;

    void edtUnitRightButtonClick();

protected:
    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;

private:
    const TOpeningKind& kind() const { return OpeningKind(iBillType); }
    TRecordSet& listSet() const;
    TOpeningInput input() const;
    void prepareNew();
    void load(const TRecordSet& rs);
    bool store(bool adding);
};
