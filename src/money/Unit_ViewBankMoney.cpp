/*
 * Shows the bank accounts in a grid over the shared record set dm->dsQryViewBankMoney, with a
 * chart fed from the same grid. The constructor adds the columns, applies the rights, opens the
 * query and restores the stored layout last, once the columns it applies to exist. RefreshRecord
 * reopens the query; ToolButton1Click runs the recount on the same connection without touching the
 * record set. frmViewBankMoney names the open page.
 */
#include "money/Unit_ViewBankMoney.h"

#include "core/Common.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "framework/GridChart.h"
#include "framework/MainMenu.h"
#include "money/BankRecount.h"
#include "framework/AppGuard.h"
#include "ui/DmWindows.h"

#include <QToolButton>

using namespace Qt::StringLiterals;

TfrmViewBankMoney* frmViewBankMoney = nullptr;

TfrmViewBankMoney::TfrmViewBankMoney(QWidget* parent) : TfrmBaseBaseInfoNotLeftManager(parent)
{
    setObjectName(u"frmViewBankMoney"_s);
    setWindowTitle(u"银行帐户余额查询"_s);
    frmViewBankMoney = this;

    // Disabled as well as hidden, because a hidden QToolButton still answers click() from code.
    for (QToolButton* b : {btnAdd, btnMod, btnDel, btnView}) {
        b->setVisible(false);
        b->setEnabled(false);
    }
    ToolButton1 = AddToolButton(ttBar, u"ToolButton1"_s, u"更新余额"_s,
                                u"按已审核的收支单据重新计算各帐户的流动金额"_s, QStyle::SP_BrowserReload);
    connect(ToolButton1, &QToolButton::clicked, this, [this] { ToolButton1Click(); });

    DBGrid->SetRecordSet(&dm->dsQryViewBankMoney);
    SetRowKey(QStringLiteral("BankCode"));
    const QList<std::tuple<const char*, QString, int, bool>> cols = {
        {"iID", u"iID"_s, 50, false},
        {"BankName", u"帐户名称"_s, 140, true},
        {"BankCode", u"卡号"_s, 160, true},
        {"BankAddr", u"开户地址"_s, 160, true},
        {"BankMan", u"开户人"_s, 80, true},
        {"BankMoney", u"流动金额"_s, 100, true},
        {"BankInitMoney", u"期初金额"_s, 100, true},
        {"BankNote", u"BankNote"_s, 100, false},
        {"OperMan", u"OperMan"_s, 80, false},
        {"InputDate", u"InputDate"_s, 140, false},
        {"LastDate", u"LastDate"_s, 140, false},
        {"BMoney", u"本帐户余额"_s, 110, true},
    };
    // Visibility goes by index to the column just appended, so the two calls must stay together.
    for (const auto& [field, caption, width, visible] : cols) {
        DBGrid->AddColumn(QString::fromLatin1(field), caption, width);
        DBGrid->SetColumnVisible(DBGrid->ColumnCount() - 1, visible);
    }

    // The page prints nothing: the chart shows and goes into the export only.
    new TGridChart(this, ttBar, DBGrid, BankBalanceChart());

    GuardedCall([this] { ModuleIfTrue(*dm, u"mmBankView"_s, this); });
    RefreshRecord(QString());
    RestoreGridLayout();
}

TfrmViewBankMoney::~TfrmViewBankMoney()
{
    // Cleared only while it still names this page: a newer page may have taken the pointer over.
    if (frmViewBankMoney == this)
        frmViewBankMoney = nullptr;
}

void TfrmViewBankMoney::FormClose()
{
    TfrmBaseBaseInfoNotLeftManager::FormClose();
    if (frmViewBankMoney == this)
        frmViewBankMoney = nullptr;
}

void TfrmViewBankMoney::RefreshRecord(const QString& AWhere)
{
    TBusyBox busy(QString(), this);
    try {
        TRecordSet& rs = dm->dsQryViewBankMoney;
        rs.Close();
        // AWhere is appended as it stands, so it is either empty or a clause that fits behind the
        // balance query, leading space included.
        rs.Open(dm->ADOCon, BankBalanceSql() + AWhere);
        for (const char* f : {"BankMoney", "BankInitMoney", "BMoney"})
            rs.SetDisplayFormat(QString::fromLatin1(f), gMoneySet);
        // The footer columns are named by caption, not by field; a caption changed in the
        // constructor must be changed here too.
        DBGridEhSum(DBGrid, u"流动金额,期初金额,本帐户余额"_s, fvtSum);
    } catch (const EDatabaseError& e) {
        ShowError(e.Message());
    }
}

void TfrmViewBankMoney::ToolButton1Click()
{
    // A click arriving while a recount is still running ends here.
    if (recounting_)
        return;
    recounting_ = true;
    QString failure;
    bool ok = false, cancelled = false;
    {
        // The inner block ends the progress display before a message box opens; the outcome
        // therefore waits in the locals declared above.
        TProgressRun work(u"正在更新余额，请稍后...因计算机环境因素影响，需少许时间。"_s);
        try {
            BankRecount(dm->ADOCon);
            ok = true;
        } catch (const ECancelled&) {
            cancelled = true;
        } catch (const EDatabaseError& e) {
            failure = e.Message();
        }
    }
    recounting_ = false;
    if (cancelled)
        ShowInfo(kCancelledText);
    else if (ok)
        ShowInfo(u"更新余额成功，请点击本窗口的刷新按钮查看最新帐户状态。"_s);
    else
        ShowWarning(u"核算失败。"_s + failure);
}

JXC_REGISTER_PAGE(TfrmViewBankMoney)
