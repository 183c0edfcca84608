/*
 * Builds the sales page on the shared document list, with the trading column set where the stock
 * pages use theirs.
 */
#include "documents/Unit_SXCH.h"

#include "framework/MainMenu.h"

TfrmSXCH* frmSXCH = nullptr;

TfrmSXCH::TfrmSXCH(QWidget* parent) : TfrmDocumentList(GoodsListKind(TradingKind(tkSale)), parent)
{
    TrackUnitVariable(frmSXCH);
    AddListColumns(TradingListColumns(TradingKind(tkSale)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmSXCH::~TfrmSXCH() = default;

JXC_REGISTER_PAGE(TfrmSXCH)
