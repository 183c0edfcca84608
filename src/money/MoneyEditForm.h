#pragma once
// What the opening balance editor (TfrmEditInitMoney) and the advance entry
// form (TfrmYsYfMoneyBill) share beyond the editor base: the kind they edit
// (iBillType), the read-only number box titled 单据编号, the date, the
// pickers of the partner and the handler, the amount with its key filter
// and the note. The forms make their fields in their own order and place
// them; the icon of the pickers' buttons and whether an amount may be
// negative are the form's.
#include "framework/UnitBaseBaseInfoInputForm.h"

#include <QIcon>
#include <functional>

class QDateEdit;
class QLineEdit;

class TfrmMoneyEdit : public TfrmBaseBaseInfoInput {
    Q_OBJECT
public:
    int iBillType = 1;

    // edtCode "单据编号" is the base's code box, read-only.
    QDateEdit* dDate;              // "业务日期", today
    QLineEdit* edtMoney = nullptr; // digits and the point (and the minus where the form takes it) only
    QLineEdit* edtMan = nullptr;   // "经手人": read-only, from the employee picker
    QLineEdit* edtNote = nullptr;  // "摘要说明"

public Q_SLOTS:
    void edtManRightButtonClick();

protected:
    // `codeStyle` is the number box's style sheet; `negativeAmounts` lets
    // the amount take a "-".
    TfrmMoneyEdit(const QString& name, const QString& codeStyle, bool negativeAmounts, const QIcon& pickerIcon,
                  QWidget* parent);

    // A read-only edit named `name` whose trailing button (named `name` +
    // "Button") runs `onClick`.
    QLineEdit* MakePickerField(const QString& name, const std::function<void()>& onClick);
    void MakeAmountField();
    void MakeManField();
    // The note, limited to the width of its stored column.
    void MakeNoteField(const QString& table, const QString& column);
    // The partner picker into `field`, unless the form only shows.
    void PickPartnerInto(QLineEdit* field);

    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool negativeAmounts_;
    QIcon pickerIcon_;
};
