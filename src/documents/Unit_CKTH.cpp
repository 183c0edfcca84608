/*
 * Builds the purchase return list by handing that kind and its columns to the shared list form,
 * after renaming the two invoice radio buttons the base form has already created.
 */
#include "documents/Unit_CKTH.h"

#include "framework/MainMenu.h"

#include <QRadioButton>

TfrmCKTH* frmCKTH = nullptr;

TfrmCKTH::TfrmCKTH(QWidget* parent) : TfrmDocumentList(GoodsListKind(TradingKind(tkPurchaseReturn)), parent)
{
    TrackUnitVariable(frmCKTH);
    // The return list's invoice radios carry their own names.
    btnIsFp->setObjectName(QStringLiteral("btnIsFP"));
    btnIsNoFp->setObjectName(QStringLiteral("btnIsNoFP"));
    AddListColumns(TradingListColumns(TradingKind(tkPurchaseReturn)));
    StartList();
    ApplyRightsAndLayout();
}

TfrmCKTH::~TfrmCKTH() = default;

JXC_REGISTER_PAGE(TfrmCKTH)
