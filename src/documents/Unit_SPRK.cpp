/*
 * Feeds the stock-in kind to the shared document list, adding its columns before the list starts
 * and applying rights last.
 */
#include "documents/Unit_SPRK.h"

#include "framework/MainMenu.h"

TfrmSPRK* frmSPRK = nullptr;

TfrmSPRK::TfrmSPRK(QWidget* parent) : TfrmDocumentList(GoodsListKind(TradingKind(tkStockIn)), parent)
{
    TrackUnitVariable(frmSPRK);
    AddListColumns(StockListColumns(TradingKind(tkStockIn)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmSPRK::~TfrmSPRK() = default;

JXC_REGISTER_PAGE(TfrmSPRK)
