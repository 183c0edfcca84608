#include "basicinfo/Unit_EditEmployee.h"

TfrmEditEmployee::TfrmEditEmployee(QWidget* parent) : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(QStringLiteral("frmEditEmployee"));
}

void TfrmEditEmployee::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    FillAutoCode();
    ShowModal();
}

void TfrmEditEmployee::EditRecord(const QString& ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    ShowModal();
}

void TfrmEditEmployee::ViewRecord(const QString& ACode)
{
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    ShowModal();
}
