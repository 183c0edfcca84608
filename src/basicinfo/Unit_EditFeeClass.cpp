/*
 * Edits the name of a fee item, held in the base's code box, against the current row of
 * dm->dsQryFeeClass. AddRecord, EditRecord and ViewRecord let the base set the mode first, then
 * fill or focus the box and show the dialog modally. Both save overrides end in store, which hands
 * the record set to the fee item routines along with the connection.
 */
#include "basicinfo/Unit_EditFeeClass.h"

#include "basicinfo/FeeClassRules.h"
#include "ui/FormRoutines.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"

#include <QLabel>
#include <QLineEdit>

TfrmEditFeeClass::TfrmEditFeeClass(QWidget* parent) : TfrmBaseBaseInfoInput(parent)
{
    setObjectName(QStringLiteral("frmEditFeeClass"));
    lbCode->setText(QStringLiteral("费用名称"));
    edtCode->setMinimumWidth(240);
    LimitToColumns({{edtCode, QStringLiteral("ZlFeeClass"), QStringLiteral("FeeName")}});
}

bool TfrmEditFeeClass::CheckInput()
{
    const QString name = edtCode->text().trimmed();
    if (name.isEmpty()) {
        ShowWarning(QStringLiteral("费用名称不能为空。"));
        edtCode->setFocus();
        return false;
    }
    // The lookup is limited to adding: in an edit, an unchanged name would find its own row and be
    // refused.
    if (FOpt == otAdd && dm->HaveValue(QStringLiteral("ZlFeeClass"), QStringLiteral("FeeName"), name)) {
        ShowWarning(QStringLiteral("系统已存在相同的费用费用名称。"));
        edtCode->selectAll();
        edtCode->setFocus();
        return false;
    }
    return true;
}

void TfrmEditFeeClass::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    edtCode->setFocus();
    ShowModal();
}

bool TfrmEditFeeClass::loadCurrent()
{
    TRecordSet& rs = dm->dsQryFeeClass;
    // Without a current row there is nothing to read, and the false result makes EditRecord and
    // ViewRecord return before the dialog shows.
    if (!rs.Active() || rs.IsEmpty() || rs.CurrentRow() < 0)
        return false;
    edtCode->setText(rs.FieldByName(QStringLiteral("FeeName")).AsString().trimmed());
    return true;
}

void TfrmEditFeeClass::EditRecord(const QString& ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    // The name is the one field there is to change.
    edtCode->setEnabled(true);
    if (!loadCurrent())
        return;
    edtCode->setFocus();
    ShowModal();
}

void TfrmEditFeeClass::ViewRecord(const QString& ACode)
{
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    if (!loadCurrent())
        return;
    ShowModal();
}

bool TfrmEditFeeClass::store(bool adding)
{
    // Database errors become a warning and a false result; an exception of another type passes
    // through to the caller.
    try {
        if (adding)
            AddFeeItem(dm->ADOCon, &dm->dsQryFeeClass, edtCode->text(), CurUserName);
        else
            EditFeeItem(dm->ADOCon, dm->dsQryFeeClass, edtCode->text(), CurUserName);
        return true;
    } catch (const EDatabaseError& e) {
        ShowWarning(QStringLiteral("提示：") + e.Message());
        return false;
    }
}

bool TfrmEditFeeClass::SaveAddRecord() { return store(true); }
bool TfrmEditFeeClass::SaveEditRecord() { return store(false); }
