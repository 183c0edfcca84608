#include "documents/BillForms.h"

#include "documents/Unit_CKJHBill.h"
#include "documents/Unit_CKTHBill.h"
#include "documents/Unit_SXCHBill.h"
#include "documents/Unit_SXTHBill.h"

std::unique_ptr<TfrmBaseBillInput> CreateBillForm(TTradingKindId kind)
{
    switch (kind) {
    case tkPurchase: return std::make_unique<TfrmCKJHBill>(nullptr);
    case tkPurchaseReturn: return std::make_unique<TfrmCKTHBill>(nullptr);
    case tkSale: return std::make_unique<TfrmSXCHBill>(nullptr);
    case tkSalesReturn: return std::make_unique<TfrmSXTHBill>(nullptr);
    case tkStockIn:
    case tkStockOut:
    case tkStocktaking: break;
    }
    return nullptr;
}
