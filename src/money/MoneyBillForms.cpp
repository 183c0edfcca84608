#include "money/MoneyBillForms.h"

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
    return nullptr;
}
