/*
 * Opens the shared opening-balance list with bill type 2 and keeps frmYfMoney naming the page
 * until it closes.
 */
#include "money/Unit_YfMoney.h"

#include "framework/MainMenu.h"

TfrmYfMoney* frmYfMoney = nullptr;

TfrmYfMoney::TfrmYfMoney(QWidget* parent) : TfrmInitMoneyList(2, parent) { frmYfMoney = this; }

TfrmYfMoney::~TfrmYfMoney()
{
    if (frmYfMoney == this)
        frmYfMoney = nullptr;
}

void TfrmYfMoney::FormClose()
{
    TfrmInitMoneyList::FormClose();
    if (frmYfMoney == this)
        frmYfMoney = nullptr;
}

JXC_REGISTER_PAGE(TfrmYfMoney)
