#include "basicinfo/Unit_EditSp.h"

TfrmEditSp::TfrmEditSp(QWidget* parent) : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(QStringLiteral("frmEditSp"));
}

void TfrmEditSp::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    FillAutoCode();
    ShowModal();
}

void TfrmEditSp::EditRecord(const QString& ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    ShowModal();
}

void TfrmEditSp::ViewRecord(const QString& ACode)
{
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    ShowModal();
}
