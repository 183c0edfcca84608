/*
 * Shows the bank journal of a period on a tabbed page. The query bar supplies two dates and an
 * account, ShowJournal opens the shared set dm->dsQryBankDetail from them, and the grid bound to
 * that set displays the rows with the sum of the amounts. Refresh and search both end in
 * ShowJournal and differ only in the account they pass. The date boxes must exist and be set
 * before the first load, because ShowJournal reads them itself.
 */
#include "money/Unit_BankDetail.h"

#include "core/Common.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitMsgDialog.h"
#include "ui/UnitProcess.h"
#include "framework/MainMenu.h"
#include "framework/UnitBaseEditorRules.h"
#include "money/BankComboBox.h"
#include "money/BankJournal.h"
#include "money/BankRules.h"
#include "ui/DmWindows.h"

#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace Qt::StringLiterals;

TfrmBankDetail* frmBankDetail = nullptr;

TfrmBankDetail::TfrmBankDetail(QWidget* parent) : TfrmBaseBaseInfoNotLeftManager(parent)
{
    setObjectName(u"frmBankDetail"_s);
    setWindowTitle(u"银行帐户收支明细"_s);
    frmBankDetail = this;

    for (QToolButton* b : {btnAdd, btnMod, btnDel, btnView}) {
        b->setVisible(false);
        b->setEnabled(false);
    }

    pnlQuery = new QFrame(this);
    pnlQuery->setObjectName(u"pnlQuery"_s);
    auto* lay = new QHBoxLayout(pnlQuery);
    lay->setContentsMargins(8, 6, 8, 6);
    lbDate1 = new QLabel(u"开始日期 "_s, pnlQuery);
    dDate1 = new QDateEdit(pnlQuery);
    dDate1->setObjectName(u"dDate1"_s);
    lbDate2 = new QLabel(u"结束日期 "_s, pnlQuery);
    dDate2 = new QDateEdit(pnlQuery);
    dDate2->setObjectName(u"dDate2"_s);
    for (QDateEdit* d : {dDate1, dDate2}) {
        d->setCalendarPopup(true);
        d->setDisplayFormat(u"yyyy-MM-dd"_s);
    }
    lbBank = new QLabel(u"银行帐户 "_s, pnlQuery);
    cbbBank = new TBankComboBox(pnlQuery);
    cbbBank->setObjectName(u"cbbBank"_s);
    cbbBank->setMinimumWidth(220);
    // The box gets its items through this callback, so the accounts are read from the database
    // each time it runs, not once here.
    cbbBank->Refill = [] { return BankAccountItems(dm->ADOCon); };
    btnSearch = new QPushButton(u"查询(&S)"_s, pnlQuery);
    btnSearch->setObjectName(u"btnSearch"_s);
    lbDate1->setBuddy(dDate1);
    lbDate2->setBuddy(dDate2);
    lbBank->setBuddy(cbbBank);
    for (QWidget* w : std::initializer_list<QWidget*>{lbDate1, dDate1, lbDate2, dDate2, lbBank, cbbBank, btnSearch})
        lay->addWidget(w);
    lay->addStretch(1);
    layMain->insertWidget(1, pnlQuery);
    connect(btnSearch, &QPushButton::clicked, this, [this] { btnSearchClick(); });

    DBGrid->SetRecordSet(&dm->dsQryBankDetail);
    // Widths pair with BankJournalCol::All() by position: the first name gets 150, the last 100.
    // There are eight, so a column added to All() needs its width here, or widths.at(i) runs past
    // the end.
    const QList<int> widths{150, 90, 80, 70, 120, 150, 200, 100};
    const QStringList names = BankJournalCol::All();
    for (qsizetype i = 0; i < names.size(); ++i)
        DBGrid->AddColumn(names.at(i), names.at(i), widths.at(i));

    try {
        const QDate today = QDate::currentDate();
        // The start is day 1 of the current month: opened on 17 March, the page starts at 1 March.
        // Both dates must be set before RefreshRecord below reads them.
        dDate1->setDate(QDate(today.year(), today.month(), 1));
        dDate2->setDate(LastDayOfMonth(today));
        RefreshRecord(QString());
        RestoreGridLayout();
    } catch (const std::exception& e) {
        ShowError(u"初始化失败。"_s + ExceptionMessage(e));
    }
}

TfrmBankDetail::~TfrmBankDetail()
{
    // Another page may have put itself into the pointer since, so a page clears it only while it
    // still points to itself.
    if (frmBankDetail == this)
        frmBankDetail = nullptr;
}

void TfrmBankDetail::FormClose()
{
    TfrmBaseBaseInfoNotLeftManager::FormClose();
    // The object must still exist after the base's FormClose, as `this` is compared here. Clearing
    // now keeps the pointer from naming a closed page until the destructor runs.
    if (frmBankDetail == this)
        frmBankDetail = nullptr;
}

void TfrmBankDetail::RefreshRecord(const QString& AWhere)
{
    // The dates in the bar still apply; an account chosen in the box is neither read nor cleared.
    Q_UNUSED(AWhere);
    ShowJournal(std::nullopt);
}

void TfrmBankDetail::ShowJournal(std::optional<int> bank)
{
    TRecordSet& rs = dm->dsQryBankDetail;
    QString failure;
    {
        // The busy box lives in this inner block only, so it is gone before the error box opens;
        // the text of the failure is carried out in `failure`.
        TBusyBox busy(QString(), this);
        try {
            OpenBankJournal(dm->ADOCon, rs, {dDate1->date(), dDate2->date()}, bank);
            rs.SetDisplayFormat(BankJournalCol::Amount, gMoneySet);
            DBGridEhSum(DBGrid, BankJournalCol::Amount, fvtSum);
        } catch (const EDatabaseError& e) {
            // Closed so that rows of an earlier query do not stay under the new dates.
            rs.Close();
            failure = e.Message();
        }
    }
    if (!failure.isEmpty())
        ShowError(u"生成银行帐户收支明细时发生错误,请重试："_s + failure);
}

void TfrmBankDetail::btnSearchClick()
{
    const QString text = cbbBank->AccountText().trimmed();
    if (text.isEmpty()) {
        ShowJournal(std::nullopt);
        return;
    }
    // Stays -1 when GetBankID throws, so an exception and a negative answer end in the same
    // warning, and the journal shown is left as it is.
    int id = -1;
    try {
        id = GetBankID(text);
    } catch (const std::exception&) {
    }
    if (id < 0) {
        ShowWarning(u"请选择一个银行帐户。"_s);
        return;
    }
    ShowJournal(id);
}

JXC_REGISTER_PAGE(TfrmBankDetail)
