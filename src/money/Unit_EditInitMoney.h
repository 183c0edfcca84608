#pragma once
// The opening balance editor: an opening receivable (iBillType 1) or
// payable (2) added, changed or viewed. Adding and editing work through the
// list's record set (Tdm::dsQryYsMoney / dsQryYfMoney), which shows the
// stored row at once; viewing reads the balance by its number.
#include "framework/UnitBaseBaseInfoInputForm.h"
#include "money/OpeningBalances.h"

class QDateEdit;
class QLineEdit;
class TRecordSet;

class TfrmEditInitMoney : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    explicit TfrmEditInitMoney(QWidget* parent = nullptr);

    int iBillType = 1;

    // edtCode "单据编号" is the base's code box, read-only.
    QDateEdit* dDate;    // "业务日期"
    QLineEdit* edtUnit;  // "往来单位": code + ")" + name, from the partner picker
    QLineEdit* edtMan;   // "经  手  人": from the employee picker
    QLineEdit* edtMoney; // "期初金额": digits and the point only
    QLineEdit* edtNote;  // "摘要说明"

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
    void edtManRightButtonClick();

protected:
    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    const TOpeningKind& kind() const { return OpeningKind(iBillType); }
    TRecordSet& listSet() const;
    TOpeningInput input() const;
    void prepareNew();
    void load(const TRecordSet& rs);
    bool store(bool adding);
    // The amount's key filter: true discards the key.
    bool edtMoneyKeyPress(const QKeyEvent* e) const;
};
