/*
 * Drives a grid and its editor from the kind the page is given: the data module's record set, the
 * warning texts and the functions that delete a row or make an editor. The page holds no rows
 * itself and re-opens the shared record set to refresh. Changing, viewing and deleting first check
 * for a row; adding does not. Errors of loading, editing and deleting end as a message.
 */
#include "basicinfo/SimpleList.h"

#include "core/Common.h"
#include "ui/DataGrid.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "framework/UnitBaseBaseInfoInputForm.h"

#include <memory>

// Keeps a reference to `kind`, not a copy, so the kind must outlive the page.
TfrmSimpleList::TfrmSimpleList(const TSimpleListKind& kind, QWidget* parent)
    : TfrmBaseBaseInfoNotLeftManager(parent), kind_(kind)
{
    setObjectName(kind_.formName);
    setWindowTitle(kind_.title);

    DBGrid->SetRecordSet(&records());
    SetRowKey(kind_.rowKey);
    SetHistorySource(kind_.logTable, kind_.logKey);
    for (const TSimpleListColumn& c : kind_.columns) {
        DBGrid->AddColumn(c.field, c.title, c.width);
        if (!c.visible)
            DBGrid->SetColumnVisible(DBGrid->ColumnCount() - 1, false);
    }
    if (kind_.loadOnCreate)
        ShowFirst();
}

TRecordSet& TfrmSimpleList::records() const { return dm->*kind_.recordSet; }

void TfrmSimpleList::FormShow()
{
    RefreshRecord(QString());
    RestoreGridLayout();
}

bool TfrmSimpleList::needRow(const QString& emptyText) const
{
    const TRecordSet& rs = records();
    // CurrentRow() counts only for kinds that ask for it; the others pass as soon as the open list
    // has one row.
    if (rs.Active() && !rs.IsEmpty() && (!kind_.needsCurrentRow || rs.CurrentRow() >= 0))
        return true;
    ShowWarning(emptyText);
    return false;
}

void TfrmSimpleList::RefreshRecord(const QString& AWhere)
{
    TBusyBox busy(QString(), this);
    try {
        TRecordSet& rs = records();
        // The old condition is cut off before AWhere is added, so repeated refreshes do not pile
        // up conditions. The text is taken before the record set is closed.
        const QString sql = CutWhere(Tdm::SQLOf(rs)) + AWhere;
        rs.Close();
        rs.Open(dm->ADOCon, sql);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

void TfrmSimpleList::runEditor(const std::function<void(TfrmBaseBaseInfoInput&)>& op)
{
    try {
        const std::unique_ptr<TfrmBaseBaseInfoInput> editor(kind_.newEditor());
        op(*editor);
    } catch (const std::exception& e) {
        ShowOpenFailure(e);
    }
}

void TfrmSimpleList::AddRecord()
{
    runEditor([](TfrmBaseBaseInfoInput& f) { f.AddRecord(); });
}

void TfrmSimpleList::EditRecord()
{
    if (!needRow(kind_.editEmptyText))
        return;
    runEditor([](TfrmBaseBaseInfoInput& f) { f.EditRecord(QString()); });
}

void TfrmSimpleList::ViewRecord()
{
    if (!needRow(kind_.viewEmptyText))
        return;
    const QString key = records().FieldByName(kind_.viewKeyColumn).AsString().trimmed();
    if (key.isEmpty())
        return;
    runEditor([&](TfrmBaseBaseInfoInput& f) { f.ViewRecord(key); });
}

void TfrmSimpleList::DelRecord()
{
    if (!needRow(kind_.deleteEmptyText))
        return;
    TRecordSet& rs = records();
    try {
        if (kind_.deleteRefusal) {
            // A refusal is shown before the question, so the operator is not asked to confirm a
            // deletion that cannot happen.
            if (const QString refusal = kind_.deleteRefusal(dm->ADOCon, rs); !refusal.isEmpty()) {
                ShowWarning(refusal);
                return;
            }
        }
        if (!ShowQuestion(kind_.deleteQuestion))
            return;
        kind_.deleteRecord(dm->ADOCon, rs);
    } catch (const EDatabaseError& e) {
        ShowError(QStringLiteral("删除失败。错误信息：") + e.Message());
    }
}
