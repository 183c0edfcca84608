/*
 * Sets up the shared document list for stocktaking: the constructor adds the kind's columns,
 * starts the list, then applies rights and layout.
 */
#include "documents/Unit_KCPD.h"

#include "framework/MainMenu.h"

TfrmKCPD* frmKCPD = nullptr;

TfrmKCPD::TfrmKCPD(QWidget* parent) : TfrmDocumentList(GoodsListKind(TradingKind(tkStocktaking)), parent)
{
    TrackUnitVariable(frmKCPD);
    AddListColumns(StockListColumns(TradingKind(tkStocktaking)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmKCPD::~TfrmKCPD() = default;

JXC_REGISTER_PAGE(TfrmKCPD)
