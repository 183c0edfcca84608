/*
 * Lists the advance documents of one bill type and acts on the current row: the entry form adds,
 * edits and views, DelRecord deletes drafts, and post() serves both review and un-review. Titles,
 * rights key and several messages come from AdvanceKind(billType_). Deleting and posting copy the
 * number, hold busy_ during the database call and then reload the list at that number, so the next
 * check of the reviewed state works on fresh data. TfrmYsYfMoney is the page for type 1.
 */
#include "money/Unit_YsYfMoney.h"

#include "core/Common.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "framework/MainMenu.h"
#include "framework/UnitBaseBaseInfoInputForm.h"
#include "framework/UnitBaseEditorRules.h"
#include "money/AdvanceBill.h"
#include "money/AdvanceKinds.h"
#include "money/AdvancePosting.h"
#include "money/Unit_YsYfMoneyBill.h"
#include "framework/AppGuard.h"
#include "ui/DmWindows.h"

#include <QBoxLayout>
#include <QFrame>
#include <QToolButton>

using namespace Qt::StringLiterals;

TfrmAdvanceList::TfrmAdvanceList(int billType, const QString& name, QWidget* parent)
    : TfrmBaseBaseInfoNotLeftManager(parent), billType_(billType)
{
    setObjectName(name);
    const TAdvanceKind& k = Kind();
    setWindowTitle(k.listCaption);

    ToolButton1 = AddToolButton(ttBar, u"ToolButton1"_s, u"审核"_s, u"审核当前单据"_s, QStyle::SP_DialogApplyButton);
    ToolButton2 = AddToolButton(ttBar, u"ToolButton2"_s, u"去审"_s, u"取消当前单据的审核"_s, QStyle::SP_DialogCancelButton);
    // The two after "删除".
    auto* lay = static_cast<QBoxLayout*>(ttBar->layout());
    // Both go directly behind btnDel, so they are inserted in reverse: ToolButton2 first, then
    // ToolButton1 pushes it right, giving btnDel, ToolButton1, ToolButton2. The index is looked up
    // anew in each pass because removing a widget can shift it. The cast above requires the
    // toolbar to have a box layout.
    for (QToolButton* b : {ToolButton2, ToolButton1}) {
        lay->removeWidget(b);
        lay->insertWidget(lay->indexOf(btnDel) + 1, b);
    }
    connect(ToolButton1, &QToolButton::clicked, this, [this] {
        if (ButtonActive(ToolButton1))
            ConfirRecord();
    });
    connect(ToolButton2, &QToolButton::clicked, this, [this] {
        if (ButtonActive(ToolButton2))
            CancelRecord();
    });

    DBGrid->SetRecordSet(&Rs());
    SetRowKey(QStringLiteral("BillCode"));
    SetHistorySource(u"YSYFMoney"_s, u"BillCode"_s);
    // operatorFirst decides which of the two names stands first. Field and caption are switched by
    // the same flag and must stay paired, or a name would appear under the wrong title.
    const QString oper = u"OperMan"_s, sh = u"SHMan"_s;
    const QList<std::tuple<QString, QString, int, bool>> cols = {
        {u"BillCode"_s, u"单据编号"_s, 150, true},
        {u"dDate"_s, u"业务日期"_s, 90, true},
        {u"yyMan"_s, u"经手人"_s, 70, true},
        {u"CusCode"_s, k.partnerCodeTitle, 90, true},
        {u"CusName"_s, k.partnerNameTitle, 140, true},
        {u"BillType"_s, u"BillType"_s, 50, false},
        {u"yyMoney"_s, k.amountTitle, 100, true},
        {u"BankID"_s, u"BankID"_s, 50, false},
        {u"BankCode"_s, k.bankCodeTitle, 130, true},
        {u"BankName"_s, u"银行名称"_s, 110, true},
        {u"yyNote"_s, u"备注"_s, 150, true},
        {u"ISSH"_s, u"审核状态"_s, 70, true},
        {k.operatorFirst ? oper : sh, k.operatorFirst ? u"操作员"_s : u"审核人"_s, 70, true},
        {k.operatorFirst ? sh : oper, k.operatorFirst ? u"审核人"_s : u"操作员"_s, 70, true},
    };
    for (const auto& [field, caption, width, visible] : cols) {
        DBGrid->AddColumn(field, caption, width);
        DBGrid->SetColumnVisible(DBGrid->ColumnCount() - 1, visible);
    }

    // Creation: rights, the list, the stored layout.
    GuardedCall([this, &k] { ModuleIfTrue(*dm, k.rightsKey, this); });
    // The first read needs billType_ and the grid's record set, both set by now; the layout
    // follows once the columns exist.
    RefreshRecord(QString());
    RestoreGridLayout();
}

const TAdvanceKind& TfrmAdvanceList::Kind() const { return AdvanceKind(billType_); }

TRecordSet& TfrmAdvanceList::Rs() const
{
    return billType_ == 2 ? dm->dsQryRfMoney : dm->dsQryRsMoney;
}

// Also false when there is no current row, which looks like a draft; callers therefore test
// HasCurrentRow() first.
bool TfrmAdvanceList::currentReviewed() const
{
    return HasCurrentRow() && Rs().FieldByName(u"ISSH"_s).AsBoolean();
}

void TfrmAdvanceList::RefreshRecord(const QString&)
{
    TBusyBox busy(QString(), this);
    try {
        TRecordSet& rs = Rs();
        // CutWhere has to remove the previous WHERE together with its ORDER BY, since the text
        // read back is the one the last refresh opened. The type is bound as a parameter.
        const QString sql = CutWhere(Tdm::SQLOf(rs)) + u" WHERE BillType=:iType ORDER BY BillCode"_s;
        rs.Close();
        rs.Open(dm->ADOCon, sql, {{u"iType"_s, billType_}});
        rs.SetDisplayFormat(u"yyMoney"_s, gMoneySet);
        DBGridEhSum(DBGrid, Kind().amountTitle, fvtSum);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

void TfrmAdvanceList::reload(const QString& code)
{
    // RefreshRecord reports a database error itself and may leave the record set closed, hence the
    // Active() test before Locate. A number no longer listed is simply not found.
    RefreshRecord(QString());
    if (!code.isEmpty() && Rs().Active())
        Rs().Locate(u"BillCode"_s, code);
}

namespace {
// The type must be set before op: the form picks its descriptor, number prefix and stored document
// by iBillType.
template <class F>
void runAdvanceEditor(int billType, F&& op)
{
    RunEditorForm<TfrmYsYfMoneyBill>([&](TfrmYsYfMoneyBill& editor) {
        editor.iBillType = billType;
        op(editor);
    });
}
} // namespace

void TfrmAdvanceList::AddRecord()
{
    runAdvanceEditor(billType_, [](TfrmYsYfMoneyBill& f) { f.AddRecord(); });
}

void TfrmAdvanceList::EditRecord()
{
    if (!HasCurrentRow()) {
        ShowWarning(Kind().listEmptyText);
        return;
    }
    // This is the state as the list last read it. A review made elsewhere since then is not seen
    // here; SaveAdvance returns its own result when the form saves.
    if (currentReviewed()) {
        ShowWarning(AdvanceTexts::EditReviewed);
        return;
    }
    const QString code = CurrentText(u"BillCode"_s);
    runAdvanceEditor(billType_, [&](TfrmYsYfMoneyBill& f) { f.EditRecord(code); });
}

void TfrmAdvanceList::ViewRecord()
{
    if (!HasCurrentRow()) {
        ShowWarning(Kind().listEmptyText);
        return;
    }
    const QString code = CurrentText(u"BillCode"_s);
    runAdvanceEditor(billType_, [&](TfrmYsYfMoneyBill& f) { f.ViewRecord(code); });
}

void TfrmAdvanceList::DelRecord()
{
    // busy_ is shared with post(), so a deletion and a posting cannot overlap on this page.
    if (busy_)
        return;
    if (!HasCurrentRow()) {
        ShowWarning(Kind().listEmptyText);
        return;
    }
    if (currentReviewed()) {
        ShowWarning(AdvanceTexts::DeleteReviewed);
        return;
    }
    if (!ShowQuestion(Kind().deleteQuestion))
        return;
    const QString code = CurrentText(u"BillCode"_s);
    busy_ = true;
    try {
        const TAdvanceSaveResult r = DeleteAdvance(dm->ADOCon, billType_, code);
        // Released here and again in the handler, because an exception skips this line and would
        // leave the page locked.
        busy_ = false;
        // A row another workstation reviewed or deleted meanwhile: the list
        // shows it as it now stands.
        reload(code);
        // asSaved is the success value for a deletion too; anything other than asSaved and
        // asReviewed is reported as gone.
        if (r == asSaved)
            ShowInfo(AdvanceTexts::Deleted);
        else if (r == asReviewed)
            ShowWarning(AdvanceTexts::DeleteReviewed);
        else
            ShowWarning(AdvanceTexts::Gone);
    } catch (const EDatabaseError& e) {
        busy_ = false;
        ShowError(AdvanceTexts::DeleteFailed + e.Message());
    }
}

void TfrmAdvanceList::post(bool review)
{
    if (busy_)
        return;
    if (!HasCurrentRow()) {
        ShowInfo(Kind().reviewEmptyText);
        return;
    }
    // Equal values mean there is nothing to do: review true on a reviewed row warns
    // AlreadyReviewed, review false on a draft warns NotReviewed. Only a differing pair, such as
    // true on a draft, goes on.
    if (review == currentReviewed()) {
        ShowWarning(review ? AdvanceTexts::AlreadyReviewed : AdvanceTexts::NotReviewed);
        return;
    }
    const QString code = CurrentText(u"BillCode"_s);
    busy_ = true;
    const TPostingOutcome r = review ? ReviewAdvance(dm->ADOCon, billType_, code, CurUserName)
                                     : UnReviewAdvance(dm->ADOCon, billType_, code, CurUserName);
    busy_ = false;
    // Reloaded whatever the outcome and before the box opens, so the list behind the message
    // already shows the stored state.
    reload(code);
    switch (r.box) {
    case pbInfo: ShowInfo(r.message); break;
    case pbWarning: ShowWarning(r.message); break;
    case pbError: ShowError(r.message); break;
    }
}

void TfrmAdvanceList::ConfirRecord() { post(true); }
void TfrmAdvanceList::CancelRecord() { post(false); }

TfrmYsYfMoney* frmYsYfMoney = nullptr;

// The base constructor already reads the list and restores the layout, so type and object name
// have to be passed to it; setting them in this body would be too late.
TfrmYsYfMoney::TfrmYsYfMoney(QWidget* parent) : TfrmAdvanceList(1, u"frmYsYfMoney"_s, parent)
{
    frmYsYfMoney = this;
}

TfrmYsYfMoney::~TfrmYsYfMoney()
{
    // Only the page the pointer still names may clear it. FormClose does the same, so a closed
    // page is no longer reachable through it before its destruction.
    if (frmYsYfMoney == this)
        frmYsYfMoney = nullptr;
}

void TfrmYsYfMoney::FormClose()
{
    TfrmAdvanceList::FormClose();
    if (frmYsYfMoney == this)
        frmYsYfMoney = nullptr;
}

JXC_REGISTER_PAGE(TfrmYsYfMoney)
