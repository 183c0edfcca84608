/*
 * Shows the receivable and payable reports as pages with a filter panel and a grid. A constructor
 * builds the filter rows and grid columns and ends with OpenFirst, which does the first reading;
 * after that the count button calls RefreshRecord. Each refresh passes through RefreshOnce, which
 * opens the side's record set in the data module with the period and filters chosen, then sets
 * formats and footer sums. The four concrete classes at the end add only their side and a global
 * pointer to the open page.
 */
#include "money/LedgerPages.h"

#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "core/db/TRecordSet.h"
#include "documents/BillForms.h"
#include "framework/GridChart.h"
#include "framework/MainMenu.h"
#include "framework/PickerHooks.h"
#include "money/OpeningBalanceView.h"
#include "ui/DmWindows.h"

#include <QCheckBox>
#include <QComboBox>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QToolButton>

using namespace Qt::StringLiterals;

// Each points to the page of its class created last, and is null when that page is gone.
TfrmYsSum* frmYsSum = nullptr;
TfrmYfSum* frmYfSum = nullptr;
TfrmYsGetCount* frmYsGetCount = nullptr;
TfrmYfPayCount* frmYfPayCount = nullptr;

namespace {

// The chosen text, not its index, goes to SettledFilterOf, so the wording here has to match what
// that function expects.
const QStringList kStateItems{u"统计全部"_s, u"统计未结算"_s, u"统计已结算"_s};

} // namespace

// ------------------------------------------------------------- both pages

TfrmLedgerPage::TfrmLedgerPage(TLedgerSide side, TRecordSet& rows, QWidget* parent)
    : TfrmBaseQueryLeftManager(parent), side_(side), rows_(rows)
{
}

// btnState and cbbState have no value before this call and StateFilter reads both, so a page must
// call it before OpenFirst.
void TfrmLedgerPage::AddStateRow()
{
    AddChoiceRow(btnState, u"btnState"_s, u"结算状态"_s, cbbState, u"cbbState"_s, kStateItems);
}

TSettledFilter TfrmLedgerPage::StateFilter() const
{
    return SettledFilterOf(btnState->isChecked(), cbbState->currentText());
}

// Called from the constructors of TfrmLedger and TfrmStatement, where the virtual RefreshRecord
// reaches the version of the class under construction; an override in a class derived further
// would not run. The month is set first because the refresh reads the period. An exception is
// shown and not passed on, so the page still opens.
void TfrmLedgerPage::OpenFirst()
{
    try {
        SetCurrentMonth();
        RefreshRecord();
        RestoreGridLayout();
    } catch (const std::exception& e) {
        ShowError(u"初始化失败。"_s + QString::fromUtf8(e.what()));
    }
}

// The rollback object clears the flag on every way out, exceptions included; otherwise one failed
// refresh would block all later ones. The base call is qualified on purpose: a plain
// RefreshRecord() would dispatch to the page's override, come back here and stop at the flag,
// skipping the base class's part.
void TfrmLedgerPage::RefreshOnce(const QString& errorText, const std::function<void()>& open)
{
    if (refreshing_)
        return;
    const QScopedValueRollback<bool> busy(refreshing_, true);
    TfrmBaseQueryLeftManager::RefreshRecord();
    RunRefresh(errorText, open);
}

// ------------------------------------------------------------------ ledger

TfrmLedger::TfrmLedger(TLedgerSide side, QWidget* parent)
    : TfrmLedgerPage(side, side == TLedgerSide::Receivable ? dm->dsQryYsSum : dm->dsQryYfSum, parent)
{
    const bool rec = side == TLedgerSide::Receivable;
    setObjectName(rec ? u"frmYsSum"_s : u"frmYfSum"_s);
    setWindowTitle(rec ? u"应收客户账款总帐"_s : u"应付供应商账款总帐"_s);
    // A row here sums up a partner's documents, so there is no single document to open.
    btnView->setVisible(false);
    btnView->setEnabled(false);
    AddStateRow();

    DBGrid->SetRecordSet(&rows_);
    const QStringList fields = LedgerFields();
    const QStringList titles = LedgerTitles(side);
    // The first two fields are the partner's code and name and get the wider columns; the sums
    // follow.
    for (qsizetype i = 0; i < fields.size(); ++i)
        DBGrid->AddColumn(fields.at(i), titles.at(i), i < 2 ? 120 : 100);
    // The ledger query reads reviewed documents only.
    DBGrid->SetUnreviewedInRed(false);
    chart_ = new TGridChart(this, ttBar, DBGrid, LedgerChart(side));
    PrintPicture = [this] { return chart_->PrintPicture(); };
    connect(btnCount, &QPushButton::clicked, this, [this] { RefreshRecord(); });

    // Must stay last, since it refreshes at once and needs the filter row, the columns and the
    // record set in place.
    OpenFirst();
}

void TfrmLedger::RefreshRecord()
{
    const bool rec = side_ == TLedgerSide::Receivable;
    RefreshOnce(rec ? u"统计应收客户账款总帐发生错误："_s : u"统计应付供应商账款总帐发生错误："_s, [this] {
        OpenLedger(dm->ADOCon, rows_, side_, Period(),
                   StateFilter());
        const QStringList fields = LedgerFields();
        // Starts at 2 to pass over the partner's code and name. gMoneySet is read at each refresh,
        // so a changed format shows with the next one.
        for (qsizetype i = 2; i < fields.size(); ++i)
            rows_.SetDisplayFormat(fields.at(i), gMoneySet);
        DBGridEhSum(DBGrid, LedgerFooterCaptions(side_), fvtSum);
    });
}

void TfrmLedger::PrintRecord()
{
    if (!rows_.Active() || rows_.IsEmpty()) {
        ShowWarning(u"没有数据可打印。"_s);
        return;
    }
    PrintPeriod(side_ == TLedgerSide::Receivable ? btYsSum : btYfSum);
}

// --------------------------------------------------------------- statement

TfrmStatement::TfrmStatement(TLedgerSide side, QWidget* parent)
    : TfrmLedgerPage(side, side == TLedgerSide::Receivable ? dm->dsQryCountNotGet : dm->dsQryCountNotPay, parent)
{
    const bool rec = side == TLedgerSide::Receivable;
    setObjectName(rec ? u"frmYsGetCount"_s : u"frmYfPayCount"_s);
    setWindowTitle(rec ? u"应收往来账款对账单"_s : u"应付往来账款对账单"_s);
    // unitRow and manRow are read by RefreshRecord without a null test, so both must exist before
    // OpenFirst.
    unitRow = AddFilterRow(u"btnUnit"_s, u"往来单位"_s, u"cbbUnit"_s, [] { return PickCustom(); });
    manRow = AddFilterRow(u"btnMan"_s, u"经手人"_s, u"cbbMan"_s, [] { return PickEmp(); });
    AddStateRow();

    DBGrid->SetRecordSet(&rows_);
    // The field name serves as the title too, because the statement query names its columns by
    // their captions.
    for (const QString& f : StatementFields(side))
        DBGrid->AddColumn(f, f, f == u"单据编号"_s || f == u"往来单位"_s ? 120 : 80);
    DBGrid->SetUnreviewedInRed(false);
    connect(btnCount, &QPushButton::clicked, this, [this] { RefreshRecord(); });

    OpenFirst();
}

void TfrmStatement::RefreshRecord()
{
    const bool rec = side_ == TLedgerSide::Receivable;
    RefreshOnce(rec ? u"统计应收账款对账单时发生错误："_s : u"统计应付账款对账单时发生错误："_s, [this] {
        // An empty filter value becomes nullopt, which leaves the condition out of the query.
        const auto given = [](const TReportFilterRow* row) {
            const QString v = row->Value();
            return v.isEmpty() ? std::nullopt : std::optional<QString>(v);
        };
        OpenStatement(dm->ADOCon, rows_, side_, Period(), given(unitRow), given(manRow),
                      StateFilter());
        for (const QString& f : StatementMoneyFields(side_))
            rows_.SetDisplayFormat(f, gMoneySet);
        DBGridEhSum(DBGrid, StatementMoneyFields(side_).join(u','), fvtSum);
    });
}

void TfrmStatement::ViewRecord()
{
    if (rows_.RecNo() < 1)
        return;
    const QString code = rows_.FieldByName(u"单据编号"_s).AsString().trimmed();
    const QString prefix = code.left(2).toUpper();
    switch (StatementViewOf(side_, code)) {
    // This case is reached only with SX or ST on the receivable side and JH or TH on the payable
    // side, so the last branch stands for TH. A prefix added to StatementViewOf needs its own
    // branch here.
    case TStatementView::Trading: {
        const TTradingKindId kind = prefix == u"SX"_s   ? tkSale
                                    : prefix == u"ST"_s ? tkSalesReturn
                                    : prefix == u"JH"_s ? tkPurchase
                                                        : tkPurchaseReturn;
        // Without a form for the kind nothing opens.
        if (auto form = CreateBillForm(kind))
            form->ViewRecord(code);
        break;
    }
    case TStatementView::Opening:
        ViewOpeningBalance(code);
        break;
    case TStatementView::None:
        break;
    }
}

void TfrmStatement::PrintRecord()
{
    // Unlike the ledger, which warns, this returns silently when no row with a document number is
    // current.
    if (rows_.RecNo() < 1 || rows_.FieldByName(u"单据编号"_s).AsString().trimmed().isEmpty())
        return;
    PrintPeriod(side_ == TLedgerSide::Receivable ? btNotGet : btNotPay);
}

// ------------------------------------------------------------------ pages

#define JXC_LEDGER_PAGE(Class, Base, Side, Var)                                                  \
    Class::Class(QWidget* parent) : Base(Side, parent) { Var = this; }                          \
    Class::~Class()                                                                             \
    {                                                                                           \
        if (Var == this)                                                                        \
            Var = nullptr;                                                                      \
    }                                                                                           \
    JXC_REGISTER_PAGE(Class)

// The destructor clears the pointer only if it still names the page being destroyed. When a second
// page of the class has been opened, closing the first leaves the pointer on the second.
JXC_LEDGER_PAGE(TfrmYsSum, TfrmLedger, TLedgerSide::Receivable, frmYsSum)
JXC_LEDGER_PAGE(TfrmYfSum, TfrmLedger, TLedgerSide::Payable, frmYfSum)
JXC_LEDGER_PAGE(TfrmYsGetCount, TfrmStatement, TLedgerSide::Receivable, frmYsGetCount)
JXC_LEDGER_PAGE(TfrmYfPayCount, TfrmStatement, TLedgerSide::Payable, frmYfPayCount)
