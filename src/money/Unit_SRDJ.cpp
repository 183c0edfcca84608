/*
 * Sets up the income list page for mkIncome: the fee columns are added before StartList runs, and
 * rights and layout come last.
 */
#include "money/Unit_SRDJ.h"

#include "framework/MainMenu.h"
#include "money/MoneyListColumns.h"
#include "money/MoneyLists.h"

TfrmSRDJ* frmSRDJ = nullptr;

TfrmSRDJ::TfrmSRDJ(QWidget* parent) : TfrmDocumentList(MoneyListKind(MoneyKind(mkIncome)), parent)
{
    TrackUnitVariable(frmSRDJ);
    AddListColumns(FeeListColumns(MoneyKind(mkIncome)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmSRDJ::~TfrmSRDJ() = default;

JXC_REGISTER_PAGE(TfrmSRDJ)
