/*
 * Registers the partner list page, whose behaviour comes from TfrmCodedList and the ckPartner
 * kind.
 */
#include "basicinfo/Unit_ZlCustom.h"

#include "framework/MainMenu.h"

TfrmZlCustom::TfrmZlCustom(QWidget* parent) : TfrmCodedList(CodedKind(ckPartner), parent) {}

JXC_REGISTER_PAGE(TfrmZlCustom)
