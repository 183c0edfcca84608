/*
 * Sets up the expense document list by handing the mkExpense kind to the shared document list,
 * adding the fee columns before starting it.
 */
#include "money/Unit_ZCDJ.h"

#include "framework/MainMenu.h"
#include "money/MoneyListColumns.h"
#include "money/MoneyLists.h"

TfrmZCDJ* frmZCDJ = nullptr;

TfrmZCDJ::TfrmZCDJ(QWidget* parent) : TfrmDocumentList(MoneyListKind(MoneyKind(mkExpense)), parent)
{
    TrackUnitVariable(frmZCDJ);
    AddListColumns(FeeListColumns(MoneyKind(mkExpense)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmZCDJ::~TfrmZCDJ() = default;

JXC_REGISTER_PAGE(TfrmZCDJ)
