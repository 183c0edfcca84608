/*
 * Builds the sales return page in the same order as the sales page: trading columns, list start,
 * then rights and layout.
 */
#include "documents/Unit_SXTH.h"

#include "framework/MainMenu.h"

TfrmSXTH* frmSXTH = nullptr;

TfrmSXTH::TfrmSXTH(QWidget* parent) : TfrmDocumentList(GoodsListKind(TradingKind(tkSalesReturn)), parent)
{
    TrackUnitVariable(frmSXTH);
    AddListColumns(TradingListColumns(TradingKind(tkSalesReturn)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmSXTH::~TfrmSXTH() = default;

JXC_REGISTER_PAGE(TfrmSXTH)
