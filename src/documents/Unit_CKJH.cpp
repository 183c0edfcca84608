/*
 * Builds the purchase document list by handing the purchase kind and its columns to the shared
 * list form.
 */
#include "documents/Unit_CKJH.h"

#include "framework/MainMenu.h"

TfrmCKJH* frmCKJH = nullptr;

TfrmCKJH::TfrmCKJH(QWidget* parent) : TfrmDocumentList(GoodsListKind(TradingKind(tkPurchase)), parent)
{
    TrackUnitVariable(frmCKJH);
    AddListColumns(TradingListColumns(TradingKind(tkPurchase)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmCKJH::~TfrmCKJH() = default;

JXC_REGISTER_PAGE(TfrmCKJH)
