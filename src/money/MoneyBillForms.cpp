#include "money/MoneyBillForms.h"

std::unique_ptr<TfrmBaseBillInput> CreateMoneyBillForm(TMoneyKindId kind)
{
    switch (kind) {
    case mkReceipt: return nullptr;
    case mkPayment: return nullptr;
    case mkIncome: return nullptr;
    case mkExpense: return nullptr;
    }
    return nullptr;
}
