/*
 * Lists opening balances of one bill type and starts the editor or the deletion for the current
 * row. The descriptor from OpeningKind supplies captions, rights key and refusal texts, so the
 * code branches on the type only to pick the record set. Changing and deleting first ask the
 * database for settlement lines. TfrmYsMoney is the page for type 1.
 */
#include "money/Unit_YsMoney.h"

#include "core/Common.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "framework/MainMenu.h"
#include "framework/UnitBaseBaseInfoInputForm.h"
#include "framework/UnitBaseEditorRules.h"
#include "money/Unit_EditInitMoney.h"
#include "framework/AppGuard.h"
#include "ui/DmWindows.h"

using namespace Qt::StringLiterals;

TfrmYsMoney* frmYsMoney = nullptr;

namespace {

const QString kNoBalance = u"当前没有期初账款管理记录。"_s;

// The type is set before op runs, so the editor knows its kind when AddRecord, EditRecord or
// ViewRecord begins.
template <class F>
void runOpeningEditor(int billType, F&& op)
{
    RunEditorForm<TfrmEditInitMoney>([&](TfrmEditInitMoney& editor) {
        editor.iBillType = billType;
        op(editor);
    });
}

} // namespace

// kind_ is a reference, so the descriptor has to outlive the page. It is bound before the body
// runs, which RecordSet() relies on.
TfrmInitMoneyList::TfrmInitMoneyList(int billType, QWidget* parent)
    : TfrmBaseBaseInfoNotLeftManager(parent), kind_(OpeningKind(billType))
{
    setObjectName(kind_.pageName);
    setWindowTitle(kind_.caption);

    DBGrid->SetRecordSet(&RecordSet());
    SetRowKey(QStringLiteral("BillCode"));
    SetHistorySource(u"ZlInitMoney"_s, u"BillCode"_s);
    const QList<std::tuple<const char*, QString, int, bool>> cols = {
        {"BillCode", u"单据编号"_s, 150, true},
        {"BillType", u"BillType"_s, 50, false},
        {"dDate", u"业务日期"_s, 90, true},
        {"InMan", u"经办人"_s, 70, true},
        {"UnitCode", u"往来单位编码"_s, 90, true},
        {"TheUnit", u"往来单位名称"_s, 160, true},
        {"InputDate", u"录入时间"_s, 140, true},
        {"LastDate", u"最后修改时间"_s, 140, true},
        {"SHMan", u"SHMan"_s, 70, false},
        {"InNote", u"备注"_s, 160, true},
        {"BillMoney", kind_.moneyTitle, 100, true},
        {"GetedMoney", kind_.settledTitle, 100, true},
        {"IsSH", u"IsSH"_s, 50, false},
        {"OperMan", u"操作员"_s, 70, true},
    };
    for (const auto& [field, caption, width, visible] : cols) {
        DBGrid->AddColumn(QString::fromLatin1(field), caption, width);
        DBGrid->SetColumnVisible(DBGrid->ColumnCount() - 1, visible);
    }

    // Creation: the operator's rights, the balances, the stored layout.
    GuardedCall([this] { ModuleIfTrue(*dm, kind_.rightsKey, this); });
    // Called during construction, this virtual call reaches the version of this class, even if a
    // derived page had its own.
    RefreshRecord(QString());
    RestoreGridLayout();
}

TRecordSet& TfrmInitMoneyList::RecordSet() const
{
    // Type 2 reads the payables; every other value falls to the receivables.
    return kind_.billType == 2 ? dm->dsQryYfMoney : dm->dsQryYsMoney;
}

void TfrmInitMoneyList::RefreshRecord(const QString& AWhere)
{
    Q_UNUSED(AWhere);
    TBusyBox busy(QString(), this);
    try {
        TRecordSet& rs = RecordSet();
        // The query is built from the record set's own text with the old condition cut off.
        // Without the cut, a second refresh would append WHERE BillType=1 behind the one already
        // there.
        const QString sql = CutWhere(Tdm::SQLOf(rs)) + u" WHERE BillType=%1"_s.arg(kind_.billType);
        rs.Close();
        rs.Open(dm->ADOCon, sql);
        rs.SetDisplayFormat(u"BillMoney"_s, gMoneySet);
        rs.SetDisplayFormat(u"GetedMoney"_s, gMoneySet);
        // Footer columns go by caption, so both titles come from the descriptor that named the
        // columns.
        DBGridEhSum(DBGrid, kind_.moneyTitle + u","_s + kind_.settledTitle, fvtSum);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

void TfrmInitMoneyList::AddRecord()
{
    runOpeningEditor(kind_.billType, [](TfrmEditInitMoney& f) { f.AddRecord(); });
}

void TfrmInitMoneyList::EditRecord()
{
    if (!HasCurrentRow()) {
        ShowWarning(kNoBalance);
        return;
    }
    try {
        // Asked of the database rather than the grid, so a settlement entered since the last
        // refresh counts. If the query fails, the editor does not open.
        if (HasSettlementLine(dm->ADOCon, kind_, CurrentText(u"BillCode"_s))) {
            ShowWarning(kind_.editRefused);
            return;
        }
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
        return;
    }
    // The number is left empty here, unlike in ViewRecord, so finding the balance to edit is up to
    // the editor.
    runOpeningEditor(kind_.billType, [](TfrmEditInitMoney& f) { f.EditRecord(QString()); });
}

void TfrmInitMoneyList::ViewRecord()
{
    if (!HasCurrentRow()) {
        ShowWarning(kNoBalance);
        return;
    }
    const QString code = CurrentText(u"BillCode"_s);
    runOpeningEditor(kind_.billType, [&](TfrmEditInitMoney& f) { f.ViewRecord(code); });
}

void TfrmInitMoneyList::DelRecord()
{
    if (!HasCurrentRow()) {
        ShowWarning(kNoBalance);
        return;
    }
    const QString code = CurrentText(u"BillCode"_s);
    try {
        // Checked before the question, so the operator is not asked to confirm a deletion that is
        // then refused.
        if (HasSettlementLine(dm->ADOCon, kind_, code)) {
            ShowWarning(kind_.deleteRefused);
            return;
        }
        if (!ShowQuestion(u"是否真的要删除当前选中的期初账款信息。"_s))
            return;
        // The deletion can still be refused after the confirmation; any result but orStored is
        // turned into a warning. Success shows no message.
        const TOpeningOutcome r = DeleteOpeningBalance(dm->ADOCon, kind_, code, &RecordSet());
        if (r.result != orStored)
            ShowWarning(OpeningRefusalText(kind_, r.result, true));
    } catch (const EDatabaseError& e) {
        ShowError(u"删除失败。错误信息："_s + e.Message());
    }
}

TfrmYsMoney::TfrmYsMoney(QWidget* parent) : TfrmInitMoneyList(1, parent) { frmYsMoney = this; }

TfrmYsMoney::~TfrmYsMoney()
{
    // The comparison keeps an older page from clearing the pointer of a newer one.
    if (frmYsMoney == this)
        frmYsMoney = nullptr;
}

void TfrmYsMoney::FormClose()
{
    TfrmInitMoneyList::FormClose();
    if (frmYsMoney == this)
        frmYsMoney = nullptr;
}

JXC_REGISTER_PAGE(TfrmYsMoney)
