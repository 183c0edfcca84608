/*
 * Sets up the payment list page for mkPayment: the settlement columns are added before StartList
 * runs, and rights and layout come last.
 */
#include "money/Unit_JHFK.h"

#include "framework/MainMenu.h"
#include "money/MoneyListColumns.h"
#include "money/MoneyLists.h"

TfrmJHFK* frmJHFK = nullptr;

TfrmJHFK::TfrmJHFK(QWidget* parent) : TfrmDocumentList(MoneyListKind(MoneyKind(mkPayment)), parent)
{
    TrackUnitVariable(frmJHFK);
    AddListColumns(SettlementListColumns(MoneyKind(mkPayment)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmJHFK::~TfrmJHFK() = default;

JXC_REGISTER_PAGE(TfrmJHFK)
