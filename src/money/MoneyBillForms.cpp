#include "money/MoneyBillForms.h"

#include "money/Unit_SRDJBill.h"
#include "money/Unit_ZCDJBill.h"

std::unique_ptr<TfrmBaseBillInput> CreateMoneyBillForm(TMoneyKindId kind)
{
    switch (kind) {
    case mkReceipt: return nullptr;
    case mkPayment: return nullptr;
    case mkIncome: return std::make_unique<TfrmSRDJBill>();
    case mkExpense: return std::make_unique<TfrmZCDJBill>();
    }
    return nullptr;
}
