/*
 * Builds, for a goods document kind, a new entry form that the caller owns through the returned
 * pointer and that has no parent.
 */
#include "documents/BillForms.h"

#include "documents/Unit_CKJHBill.h"
#include "documents/Unit_CKTHBill.h"
#include "documents/Unit_SXCHBill.h"
#include "documents/Unit_KCPDBill.h"
#include "documents/Unit_SPCKBill.h"
#include "documents/Unit_SPRKBill.h"
#include "documents/Unit_SXTHBill.h"

std::unique_ptr<TfrmBaseBillInput> CreateBillForm(TTradingKindId kind)
{
    switch (kind) {
    case tkPurchase: return std::make_unique<TfrmCKJHBill>(nullptr);
    case tkPurchaseReturn: return std::make_unique<TfrmCKTHBill>(nullptr);
    case tkSale: return std::make_unique<TfrmSXCHBill>(nullptr);
    case tkSalesReturn: return std::make_unique<TfrmSXTHBill>(nullptr);
    case tkStockIn: return std::make_unique<TfrmSPRKBill>(nullptr);
    case tkStockOut: return std::make_unique<TfrmSPCKBill>(nullptr);
    case tkStocktaking: return std::make_unique<TfrmKCPDBill>(nullptr);
    }
    // Reached when the value matches none of the cases; TfrmDocumentList::OpenBill turns such a
    // null into an exception.
    return nullptr;
}
