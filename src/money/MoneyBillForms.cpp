#include "money/MoneyBillForms.h"

#include "money/Unit_JHFKBill.h"
#include "money/Unit_SXSKBill.h"

std::unique_ptr<TfrmBaseBillInput> CreateMoneyBillForm(TMoneyKindId kind)
{
    switch (kind) {
    case mkReceipt: return std::make_unique<TfrmSXSKBill>();
    case mkPayment: return std::make_unique<TfrmJHFKBill>();
    case mkIncome: return nullptr;
    case mkExpense: return nullptr;
    }
    return nullptr;
}
