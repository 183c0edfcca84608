#include "basicinfo/Unit_ZlFeeClass.h"

#include "basicinfo/FeeClassRules.h"
#include "basicinfo/Unit_EditFeeClass.h"
#include "core/Common.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "framework/MainMenu.h"
#include "framework/UnitBaseEditorRules.h"

TfrmZlFeeClass* frmZlFeeClass = nullptr;

TfrmZlFeeClass::TfrmZlFeeClass(QWidget* parent) : TfrmBaseBaseInfoNotLeftManager(parent)
{
    setObjectName(QStringLiteral("frmZlFeeClass"));
    setWindowTitle(QStringLiteral("费用项目(名称)管理"));
    frmZlFeeClass = this;

    DBGrid->SetRecordSet(&dm->dsQryFeeClass);
    SetRowKey(QStringLiteral("ID"));
    DBGrid->AddColumn(QStringLiteral("ID"), QStringLiteral("ID"), 60);
    DBGrid->AddColumn(QStringLiteral("FeeName"), QStringLiteral("费用名称"), 220);
    DBGrid->AddColumn(QStringLiteral("OperMan"), QStringLiteral("操作员"), 100);
    DBGrid->AddColumn(QStringLiteral("InputDate"), QStringLiteral("录入时间"), 150);
    DBGrid->SetColumnVisible(0, false);
}

TfrmZlFeeClass::~TfrmZlFeeClass()
{
    if (frmZlFeeClass == this)
        frmZlFeeClass = nullptr;
}

void TfrmZlFeeClass::showEvent(QShowEvent* e)
{
    TfrmBaseBaseInfoNotLeftManager::showEvent(e);
    if (shown_)
        return;
    shown_ = true;
    RefreshRecord(QString());
    RestoreGridLayout();
}

void TfrmZlFeeClass::FormClose()
{
    TfrmBaseBaseInfoNotLeftManager::FormClose();
    if (frmZlFeeClass == this)
        frmZlFeeClass = nullptr;
}

bool TfrmZlFeeClass::hasRows() const
{
    const TRecordSet& rs = dm->dsQryFeeClass;
    return rs.Active() && !rs.IsEmpty();
}

void TfrmZlFeeClass::RefreshRecord(const QString& AWhere)
{
    TBusyBox busy(QString(), this);
    try {
        TRecordSet& rs = dm->dsQryFeeClass;
        const QString sql = CutWhere(Tdm::SQLOf(rs)) + AWhere;
        rs.Close();
        rs.Open(dm->ADOCon, sql);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

namespace {
} // namespace

void TfrmZlFeeClass::AddRecord()
{
    RunEditorForm<TfrmEditFeeClass>([](TfrmEditFeeClass& f) { f.AddRecord(); });
}

void TfrmZlFeeClass::EditRecord()
{
    if (!hasRows()) {
        ShowWarning(QStringLiteral("当前没有费用项目记录。"));
        return;
    }
    RunEditorForm<TfrmEditFeeClass>([](TfrmEditFeeClass& f) { f.EditRecord(QString()); });
}

void TfrmZlFeeClass::ViewRecord()
{
    if (!hasRows()) {
        ShowWarning(QStringLiteral("当前没有费用项目类别记录。"));
        return;
    }
    const QString name = dm->dsQryFeeClass.FieldByName(QStringLiteral("FeeName")).AsString().trimmed();
    if (name.isEmpty())
        return;
    RunEditorForm<TfrmEditFeeClass>([&](TfrmEditFeeClass& f) { f.ViewRecord(name); });
}

void TfrmZlFeeClass::DelRecord()
{
    if (!hasRows()) {
        ShowWarning(QStringLiteral("当前没有费用项目类别记录。"));
        return;
    }
    TRecordSet& rs = dm->dsQryFeeClass;
    try {
        if (!ShowQuestion(QStringLiteral("是否真的要删除当前选中的费用项目类别。")))
            return;
        DeleteFeeItem(dm->ADOCon, rs);
    } catch (const EDatabaseError& e) {
        ShowError(QStringLiteral("删除失败。错误信息：") + e.Message());
    }
}

JXC_REGISTER_PAGE(TfrmZlFeeClass)
