/*
 * Turns the shared document list into the stock-out page, with the kind's own columns and frmSPCK
 * as its unit variable.
 */
#include "documents/Unit_SPCK.h"

#include "framework/MainMenu.h"

TfrmSPCK* frmSPCK = nullptr;

TfrmSPCK::TfrmSPCK(QWidget* parent) : TfrmDocumentList(GoodsListKind(TradingKind(tkStockOut)), parent)
{
    TrackUnitVariable(frmSPCK);
    AddListColumns(StockListColumns(TradingKind(tkStockOut)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmSPCK::~TfrmSPCK() = default;

JXC_REGISTER_PAGE(TfrmSPCK)
