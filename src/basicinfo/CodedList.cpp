/*
 * Builds and runs the list page for one record kind, taking its texts, columns, conditions and
 * database functions from the TCodedKind it is given. The page holds that kind by reference, so
 * the kind must outlive it. The rows live in a record set of the global dm, not in the page. The
 * first showing, a tree change and any other reload pass through RefreshRecord. Editing and
 * viewing first check for rows, then for a code in the current row, and only then create an
 * editor; deleting makes the same two checks before it touches the database.
 */
#include "basicinfo/CodedList.h"

#include "basicinfo/CodedEdit.h"
#include "basicinfo/PartnerRules.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "framework/AppGuard.h"
#include "framework/UnitBaseEditorRules.h"
#include "ui/DmWindows.h"

#include <QPushButton>
#include <QSplitter>
#include <QTreeWidget>

#include <memory>

TfrmCodedList::TfrmCodedList(const TCodedKind& kind, QWidget* parent)
    : TfrmBaseBaseInfoLeftManager(parent), kind_(kind)
{
    setObjectName(kind_.listFormName);
    setWindowTitle(kind_.listTitle);

    if (!kind_.kindNodes.isEmpty()) {
        AddClassTree();
        // The first kind node becomes the root and the others its children: nodes A, B, C give A
        // with B and C below it.
        auto* root = new QTreeWidgetItem(tvClass, {kind_.kindNodes.first()});
        for (int i = 1; i < kind_.kindNodes.size(); ++i)
            new QTreeWidgetItem(root, {kind_.kindNodes[i]});
        // Connected after the nodes exist, so that filling the tree cannot start a query before
        // the grid and the columns below are set up.
        connect(tvClass, &QTreeWidget::currentItemChanged, this, [this] { tvClassChange(); });
    }

    BitBtn1 = new QPushButton(QStringLiteral("生成拼音简码"), pnlSearch);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    AddToSearchBar(BitBtn1);
    ImportOnPrintButton(kind_.importClass);

    DBGrid->SetRecordSet(&records());
    SetRowKey(kind_.codeColumn);
    SetHistorySource(kind_.table, kind_.codeColumn);
    for (const TCodedColumn& c : kind_.listColumns) {
        DBGrid->AddColumn(c.field, c.title, c.width);
        // The column just added is the last one, so its index is the count less one: after the
        // third column the count is 3 and the index 2.
        if (!c.visible)
            DBGrid->SetColumnVisible(DBGrid->ColumnCount() - 1, false);
    }

    connect(BitBtn1, &QPushButton::clicked, this, &TfrmCodedList::BitBtn1Click);
}

// listRecordSet is a pointer to a member of the data module, so dm must exist before the
// constructor asks for the record set.
TRecordSet& TfrmCodedList::records() const { return dm->*kind_.listRecordSet; }

void TfrmCodedList::FormShow()
{
    if (tvClass)
        tvClass->expandAll();
    GuardedCall([this] { ModuleIfTrue(*dm, kind_.rightsKey, this); });
    RefreshRecord(QString());
    RestoreGridLayout();
}

void TfrmCodedList::FillComboBoxField()
{
    for (const TCodedSearchField& f : kind_.searchFields)
        AddSearchField(f.field, f.caption);
}

void TfrmCodedList::RefreshRecord(const QString& AWhere)
{
    TBusyBox busy(QString(), this);
    OpenListQuery(&records(), AWhere, QString(), QStringLiteral("ORDER BY %1 ASC").arg(kind_.codeColumn));
}

void TfrmCodedList::tvClassChange()
{
    // A kind without nodes gets no tree; with no tree or no current node, kindWhere is given an
    // empty text.
    QTreeWidgetItem* node = tvClass ? tvClass->currentItem() : nullptr;
    RefreshRecord(kind_.kindWhere(node ? node->text(0) : QString()));
}

bool TfrmCodedList::needRows(const QString& emptyText) const
{
    const TRecordSet& rs = records();
    if (rs.Active() && !rs.IsEmpty())
        return true;
    ShowWarning(emptyText);
    return false;
}

void TfrmCodedList::runEditor(const std::function<void(TfrmCodedEdit&)>& op)
{
    try {
        // The unique_ptr frees the editor when op returns or throws, and the handler below covers
        // both the creation and the run.
        const std::unique_ptr<TfrmCodedEdit> editor(kind_.newEditor());
        op(*editor);
    } catch (const std::exception& e) {
        ShowOpenFailure(e);
    }
}

void TfrmCodedList::AddRecord()
{
    runEditor([](TfrmCodedEdit& f) { f.AddRecord(); });
}

void TfrmCodedList::runOnCurrent(const QString& emptyText, void (TfrmCodedEdit::*open)(const QString&))
{
    if (!needRows(emptyText))
        return;
    const QString code = CurrentText(kind_.codeColumn);
    if (code.isEmpty())
        return;
    // EditRecord and ViewRecord differ only in the member function passed as `open`, so both keep
    // the same checks before an editor is made.
    runEditor([&](TfrmCodedEdit& f) { (f.*open)(code); });
}

void TfrmCodedList::EditRecord() { runOnCurrent(kind_.editEmptyText, &TfrmCodedEdit::EditRecord); }

void TfrmCodedList::ViewRecord() { runOnCurrent(kind_.viewEmptyText, &TfrmCodedEdit::ViewRecord); }

void TfrmCodedList::DelRecord()
{
    if (!needRows(kind_.deleteEmptyText))
        return;
    const QString code = CurrentText(kind_.codeColumn);
    if (code.isEmpty())
        return;
    TRecordSet& rs = records();
    try {
        // The usage check comes before the question, so the user is not asked to confirm a delete
        // that would be refused.
        if (const QString refusal = kind_.deleteRefusal(dm->ADOCon, rs); !refusal.isEmpty()) {
            ShowWarning(refusal);
            return;
        }
        if (!ShowQuestion(kind_.deleteQuestion))
            return;
        // The stored record goes first. If that throws, DeleteCurrent is skipped and the row stays
        // in the list.
        kind_.deleteRecord(dm->ADOCon, code);
        rs.DeleteCurrent();
    } catch (const std::exception& e) {
        ShowError(QStringLiteral("删除失败。错误信息：") + ExceptionMessage(e));
    }
}

void TfrmCodedList::BitBtn1Click()
{
    if (!needRows(kind_.rebuildEmptyText))
        return;
    TRecordSet& rs = records();
    // The code and name pairs are copied out by row index, so the rebuild works on its own list
    // and the current row does not move while collecting.
    QList<TCodeName> rows;
    for (int r = 0; r < rs.RecordCount(); ++r)
        rows.append({rs.FieldAt(r, kind_.codeColumn).AsString(), rs.FieldAt(r, kind_.nameColumn).AsString()});
    try {
        kind_.rebuildIMCodes(dm->ADOCon, rows);
    } catch (const std::exception& e) {
        ShowInfo(QStringLiteral("错误:") + ExceptionMessage(e));
        return;
    }
    rs.First();
    ShowInfo(QStringLiteral("生成拼音简码成功。"));
}
