/*
 * Sets up the receipt list page for mkReceipt: the settlement columns are added before StartList
 * runs, and rights and layout come last.
 */
#include "money/Unit_SXSK.h"

#include "framework/MainMenu.h"
#include "money/MoneyListColumns.h"
#include "money/MoneyLists.h"

TfrmSXSK* frmSXSK = nullptr;

TfrmSXSK::TfrmSXSK(QWidget* parent) : TfrmDocumentList(MoneyListKind(MoneyKind(mkReceipt)), parent)
{
    TrackUnitVariable(frmSXSK);
    AddListColumns(SettlementListColumns(MoneyKind(mkReceipt)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmSXSK::~TfrmSXSK() = default;

JXC_REGISTER_PAGE(TfrmSXSK)
