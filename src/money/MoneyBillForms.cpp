/*
 * Maps a money document kind to its entry form, and words a failed review of such a form from the
 * kind's data.
 */
#include "money/MoneyBillForms.h"

#include "ui/UnitMsgDialog.h"
#include "money/Unit_JHFKBill.h"
#include "money/Unit_SXSKBill.h"
#include "money/Unit_SRDJBill.h"
#include "money/Unit_ZCDJBill.h"

std::unique_ptr<TfrmBaseBillInput> CreateMoneyBillForm(TMoneyKindId kind)
{
    switch (kind) {
    case mkReceipt: return std::make_unique<TfrmSXSKBill>();
    case mkPayment: return std::make_unique<TfrmJHFKBill>();
    case mkIncome: return std::make_unique<TfrmSRDJBill>();
    case mkExpense: return std::make_unique<TfrmZCDJBill>();
    }
    // Reached only by a value outside the four enumerators; callers must allow for a null form.
    return nullptr;
}

void ShowFormReviewFailure(const TMoneyKind& kind, const TPostingOutcome& r)
{
    // A non-empty detail replaces the message: for a payment, detail "X" reads "提示：X".
    const QString text = kind.formFailPrefix + (r.detail.isEmpty() ? r.message : r.detail);
    // Without a title of its own, the box's usual one.
    const QString& title = kind.formFailTitle;
    switch (kind.formFailBox) {
    case mbInfo: title.isEmpty() ? ShowInfo(text) : ShowInfo(text, title); break;
    case mbWarning: title.isEmpty() ? ShowWarning(text) : ShowWarning(text, title); break;
    case mbError: title.isEmpty() ? ShowError(text) : ShowError(text, title); break;
    }
}
