/*
 * Opens the advance list as kind 2 and keeps frmRfMoney on the newest page; closing or destroying
 * an older page leaves it alone.
 */
#include "money/Unit_RfMoney.h"

#include "framework/MainMenu.h"

TfrmRfMoney* frmRfMoney = nullptr;

TfrmRfMoney::TfrmRfMoney(QWidget* parent) : TfrmAdvanceList(2, QStringLiteral("frmRfMoney"), parent)
{
    frmRfMoney = this;
}

TfrmRfMoney::~TfrmRfMoney()
{
    if (frmRfMoney == this)
        frmRfMoney = nullptr;
}

void TfrmRfMoney::FormClose()
{
    TfrmAdvanceList::FormClose();
    if (frmRfMoney == this)
        frmRfMoney = nullptr;
}

JXC_REGISTER_PAGE(TfrmRfMoney)
