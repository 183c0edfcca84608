/*
 * Registers the employee list page, whose behaviour comes from TfrmCodedList and the ckEmployee
 * kind.
 */
#include "basicinfo/Unit_ZlEmployee.h"

#include "framework/MainMenu.h"

TfrmZlEmployee::TfrmZlEmployee(QWidget* parent) : TfrmCodedList(CodedKind(ckEmployee), parent) {}

JXC_REGISTER_PAGE(TfrmZlEmployee)
