/*
 * Turns a document kind into a callback that builds its entry form only when called, so defining a
 * report creates no form.
 */
#include "queries/ReportViews.h"

#include "documents/BillForms.h"
#include "money/MoneyBillForms.h"

TViewDocument ViewGoodsDocument(TTradingKindId kind)
{
    // The kind is captured by value, so the callback may outlive this call; a null form shows
    // nothing.
    return [kind](const QString& billCode) {
        if (const std::unique_ptr<TfrmBaseBillInput> form = CreateBillForm(kind))
            form->ViewRecord(billCode.trimmed());
    };
}

TViewDocument ViewMoneyDocument(TMoneyKindId kind)
{
    return [kind](const QString& billCode) {
        if (const std::unique_ptr<TfrmBaseBillInput> form = CreateMoneyBillForm(kind))
            form->ViewRecord(billCode.trimmed());
    };
}
