#pragma once
// The advance receipt and payment entry form: a document of YSYFMoney added,
// changed, saved as a draft and reviewed, or viewed. `iBillType` selects the
// kind (1 advance receipt "RS.", 2 advance payment "RF."). The save and the
// review are the GUI-free AdvanceBill and AdvancePosting; the review posts
// what was stored by the last save, never the fields as they stand. After
// a save or a review the kind's list record set is read again.
#include "money/MoneyEditForm.h"

class QPushButton;
class TBankComboBox;

class TfrmYsYfMoneyBill : public TfrmMoneyEdit {
    Q_OBJECT
public:
    explicit TfrmYsYfMoneyBill(QWidget* parent = nullptr);

    // The base's fields: the amount "本次金额" (digits, ".", "-"), the
    // handler "经手人", the note.
    TBankComboBox* edtBank;  // "结算帐户"
    QLineEdit* edtCustom;    // "往来单位": read-only, its button opens the partner picker
    QPushButton* btnSH;      // "审核(&Y)"

    void AddRecord() override;
    // The document `ACode`, or with an empty code the current row of the
    // kind's list record set; nothing shows without it.
    void EditRecord(const QString& ACode) override;
    // Shows the stored document `ACode` read-only (empty when it is gone).
    void ViewRecord(const QString& ACode) override;

    bool IfSave() const { return FIfSave; }

public Q_SLOTS:
    void btnAddClick() override;
    void btnSaveClick() override;
    void btnSHClick();
    void edtCustomRightButtonClick();

protected:
    bool CheckInput() override;
    bool SaveAddRecord() override;
    bool SaveEditRecord() override;

private:
    bool ConfirmMoneyBill();
    bool store(bool adding);
    void emptyFields();
    bool load(const QString& code);
    void refreshList();

    bool FIfSave = false;
    QString savedCode_; // the number of the document stored in this form
};
