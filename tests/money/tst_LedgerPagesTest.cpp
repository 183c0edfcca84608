// The ledger and statement pages on a file account set: their columns and
// controls, the settled choice and the picker-filled filters (typing
// discarded, a cancelled picker switching the filter off), the footers, the
// refusals on an empty result, both printed to PDF with the period, and
// a refresh not started again while it runs, on both engines.
#include "ui/DataGrid.h"
#include "core/Progress.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "ui/UnitProcess.h"
#include "core/db/TRecordSet.h"
#include "framework/MainMenu.h"
#include "framework/PickerHooks.h"
#include "money/LedgerPages.h"
#include "printing/ReportPreview.h"
#include "printing/Unit_Report.h"
#include "support/EngineRows.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "LedgerFixture.h"
#include "TestDirs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <memory>

namespace tst_LedgerPagesTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
using namespace ledger_fixture;

namespace {

// Drives the ledger and statement pages as a user would, setting dates, ticking filters and
// clicking buttons, then checks the record sets, footers, message boxes and PDF text. init()
// builds a new account set with the fixture's documents, and the pages read it through the shared
// dm connection. march() loads the fixture period into a page, so most checks come after it. Boxes
// and dialogs are handled by a ModalDriver, which must exist before the click that raises them.
// Pickers and the progress hook are global and are cleared in cleanup().
QString footerOf(const DataGrid& g, const QString& field) { return g.FooterText(g.ColumnPosition(field)); }

void march(TfrmBaseQueryLeftManager& page)
{
    // Both dates have to be in place before the click, because the refresh runs inside it and
    // reads the period from them.
    page.dDate1->setDate(kBegin);
    page.dDate2->setDate(kEnd);
    page.btnCount->click();
}

} // namespace

class LedgerPagesTest : public QObject {
    Q_OBJECT
    std::unique_ptr<FileAccountSet> fx_;

    // Prints the page through the preview's PDF export; the PDF's text.
    QString printed(TfrmBaseQueryManager& page, const QString& name, QStringList* shown = nullptr)
    {
        fx_->app().CopyReports();
        // With JXC_GRAB_DIR set the PDFs go to that folder and outlive the test; otherwise they go
        // to the account set's own folder.
        const QString pdf = QDir(qEnvironmentVariable("JXC_GRAB_DIR", fx_->app().path())).filePath(name);
        // A PDF left by an earlier run would pass for a new one in the exists() check below, and a
        // refused print would look like a success.
        QFile::remove(pdf);
        ModalDriver driver;
        // Dialogs opened by the click are handed to the PDF export. When the page refuses to
        // print, no file appears and the method returns an empty string, with the refusal's text
        // in `shown`.
        driver.onDialog = [&](QDialog& d) { return PrintToPdf(d, pdf); };
        page.btnPrint->click();
        if (shown)
            *shown = driver.boxTexts();
        return QFile::exists(pdf) ? PdfText(pdf) : QString();
    }

private Q_SLOTS:
    void init()
    {
        // The account set comes first, since the AddAll below already needs dm and its connection.
        fx_ = std::make_unique<FileAccountSet>(u"admin"_s);
        // The footers are compared as text such as "1190.00", so the money format is fixed here.
        gMoneySet = u"0.00"_s;
        AddAll(dm->ADOCon);
    }
    void cleanup()
    {
        // The hooks hold references to locals of the test that set them. Clearing them here also
        // covers a test that stopped at a failed check, where a later call would reach variables
        // that no longer exist.
        TProgress::SetPollHook({});
        SetCustomPicker({});
        SetEmpPicker({});
        fx_.reset();
    }

    // The menu item's page class creates the page with its caption.
    void fromMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("mmYsSum") << u"mmYsSum"_s << u"frmYsSum"_s << u"应收客户账款总帐"_s;
        QTest::newRow("mmYfSum") << u"mmYfSum"_s << u"frmYfSum"_s << u"应付供应商账款总帐"_s;
        QTest::newRow("mmYSCount") << u"mmYSCount"_s << u"frmYsGetCount"_s << u"应收往来账款对账单"_s;
        QTest::newRow("mmYfCount") << u"mmYfCount"_s << u"frmYfPayCount"_s << u"应付往来账款对账单"_s;
    }

    void fromMenu()
    {
        QFETCH(QString, item);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        const TMenuItemDef* def = FindMenuItem(item);
        QVERIFY(def);
        // The menu definition holds the page's class name as UTF-16 text, and that name is the key
        // to the factory. A mismatch between the two tables shows up here as a null factory.
        const TPageFactory create = FindPage(QString::fromUtf16(def->target));
        QVERIFY(create);
        std::unique_ptr<QWidget> page(create());
        QCOMPARE(page->objectName(), name);
        QCOMPARE(page->windowTitle(), caption);
    }

    void ledgerPage()
    {
        TfrmYsSum page;
        QCOMPARE(page.windowTitle(), u"应收客户账款总帐"_s);
        QVERIFY(!page.btnView->isVisible() && !page.btnView->isEnabled());
        QCOMPARE(page.dDate1->date().day(), 1);
        // The default period is one whole month: from 1 March, one month on is 1 April and a day
        // back is 31 March, which also works for short months and leap years.
        QCOMPARE(page.dDate2->date(), page.dDate1->date().addMonths(1).addDays(-1));
        QCOMPARE(page.DBGrid->ColumnTitle(3), u"已收款总金额"_s);
        QVERIFY(!page.cbbState->isEnabled());
        QCOMPARE(page.cbbState->currentText(), QString());

        march(page);
        // One row per partner code and copied name, so C3, which occurs under two names, counts
        // twice.
        QCOMPARE(dm->dsQryYsSum.RecordCount(), 4);
        // The partners add up to 800 + 250 + 100 + 40 = 1190, and what is still open to 100 + 300
        // + 0 + 0 = 400.
        QCOMPARE(footerOf(*page.DBGrid, u"BillMoney"_s), u"1190.00"_s);
        QCOMPARE(footerOf(*page.DBGrid, u"NoGetMoney"_s), u"400.00"_s);

        page.btnState->setChecked(true);
        QVERIFY(page.cbbState->isEnabled());
        page.cbbState->setCurrentText(u"统计已结算"_s);
        page.btnCount->click();
        // The filter works on documents before they are summed. C2 therefore stays with its
        // settled return of -50 while its open 300 drops out, and C1 disappears because both its
        // documents are open.
        QCOMPARE(Rows(dm->dsQryYsSum, {u"UnitCode"_s, u"BillMoney"_s}),
                 (QStringList{u"C2 -50"_s, u"C3 100"_s, u"C3 40"_s}));
        // Received on the rows that are left: -50 + 100 + 40 = 90.
        QCOMPARE(footerOf(*page.DBGrid, u"GetPay"_s), u"90.00"_s);
        // Unticked, the choice stays but counts for nothing.
        page.btnState->setChecked(false);
        page.btnCount->click();
        QCOMPARE(dm->dsQryYsSum.RecordCount(), 4);

        page.resize(1100, 600);
        GrabIfAsked(page, u"frmYsSum.png"_s);
    }

    void statementFilters()
    {
        // The picker captures `picked` by reference, so changing the variable later changes what
        // the next popup returns. The text is the partner code, a bracket and the name.
        QString picked = u"C1)甲"_s;
        SetCustomPicker([&] { return picked; });
        SetEmpPicker([] { return u"h-SX1"_s; });
        TfrmYfPayCount payables;
        QCOMPARE(payables.windowTitle(), u"应付往来账款对账单"_s);
        TfrmYsGetCount page;
        QVERIFY(!page.unitRow->cbb->isEnabled() && !page.manRow->cbb->isEnabled() && !page.cbbState->isEnabled());
        march(page);
        QCOMPARE(dm->dsQryCountNotGet.RecordCount(), 6);
        // The statement lists single documents, yet its open total must agree with the 400 of the
        // ledger for the same period.
        QCOMPARE(footerOf(*page.DBGrid, u"未结算金额"_s), u"400.00"_s);

        page.unitRow->btn->setChecked(true);
        QVERIFY(page.unitRow->cbb->isEnabled());
        // Opening the list calls the picker and puts its answer into the combo; the keys typed
        // next must leave that text as it is.
        page.unitRow->cbb->showPopup();
        QTest::keyClicks(page.unitRow->cbb, u"xyz"_s);
        QCOMPARE(page.unitRow->cbb->currentText(), u"C1)甲"_s);
        page.btnCount->click();
        QCOMPARE(Rows(dm->dsQryCountNotGet, {u"单据编号"_s}), (QStringList{u"ST1"_s, u"SX1"_s}));
        // SX1 has 300 open and the return ST1 counts as -200, which leaves 100.
        QCOMPARE(footerOf(*page.DBGrid, u"未结算金额"_s), u"100.00"_s);

        page.manRow->btn->setChecked(true);
        page.manRow->cbb->showPopup();
        page.btnCount->click();
        // The conditions add up: of C1's two documents, the one with this handler remains.
        QCOMPARE(Rows(dm->dsQryCountNotGet, {u"单据编号"_s}), QStringList{u"SX1"_s});

        // A cancelled partner picker empties the combo: no partner condition.
        picked.clear();
        page.unitRow->cbb->showPopup();
        QCOMPARE(page.unitRow->cbb->currentText(), QString());
        // The handler filter is switched off by its box, while the partner box stays ticked with
        // an empty combo. YS1 belongs to another partner than C1, so its appearance below proves
        // that the empty combo sets no condition.
        page.manRow->btn->setChecked(false);
        page.btnState->setChecked(true);
        page.cbbState->setCurrentText(u"统计未结算"_s);
        page.btnCount->click();
        QCOMPARE(Rows(dm->dsQryCountNotGet, {u"单据编号"_s}), (QStringList{u"ST1"_s, u"SX1"_s, u"YS1"_s}));

        page.resize(1300, 600);
        GrabIfAsked(page, u"frmYsGetCount.png"_s);
    }

    // "查看" opens the entry form of the number's prefix, read-only, and
    // nothing for a number of another kind; an empty result is refused.
    void view_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("deleted"); // the document deleted after the refresh
        QTest::addColumn<QStringList>("opened");
        QTest::newRow("sale") << u"SX1"_s << false << QStringList{u"frmSXCHBill"_s};
        QTest::newRow("sales return") << u"ST1"_s << false << QStringList{u"frmSXTHBill"_s};
        QTest::newRow("deleted sale") << u"SX1"_s << true << QStringList{};
        QTest::newRow("other prefix") << u"XX1"_s << false << QStringList{};
        QTest::newRow("opening balance") << u"YS1"_s << false << QStringList{u"frmEditInitMoney"_s};
        // Deleted since the refresh: the editor opens empty, to be viewed only.
        QTest::newRow("deleted opening balance") << u"YS1"_s << true << QStringList{u"frmEditInitMoney"_s};
    }

    void view()
    {
        QFETCH(QString, code);
        QFETCH(bool, deleted);
        QFETCH(QStringList, opened);
        // Gives one sale a number whose prefix belongs to no entry form, for the "other prefix"
        // row.
        dm->ADOCon.Execute(u"UPDATE SXCH SET BillCode = 'XX1' WHERE BillCode = 'SX5'"_s);
        TfrmYsGetCount page;
        ModalDriver driver;
        // Nothing has been refreshed yet, so this click must be refused with a box.
        page.btnView->click();
        QCOMPARE(driver.boxTexts(), QStringList{u"没有数据可查看。"_s});
        march(page);
        // The view button works on the current row, so the record set is moved to the document
        // first.
        QVERIFY(dm->dsQryCountNotGet.Locate(u"单据编号"_s, code));
        // The loaded rows still show the number while the database no longer has it. The number is
        // in one of the two tables, and the other DELETE matches nothing.
        if (deleted)
            for (const QString& table : {u"SXCH"_s, u"ZlInitMoney"_s})
                dm->ADOCon.Execute(u"DELETE FROM %1 WHERE BillCode = :c"_s.arg(table), {{u"c"_s, code}});
        // Forgets the box of the first click, so the last check covers the second click alone.
        driver.shown.clear();
        QStringList shown;
        // Notes which form was opened and closes it as cancelled, so that the click can return.
        driver.onDialog = [&](QDialog& d) {
            shown << d.objectName();
            return int(QDialog::Rejected);
        };
        page.btnView->click();
        QCOMPARE(shown, opened);
        QCOMPARE(driver.boxTexts(), QStringList{});
    }

    // A failed refresh: the page's text and the database's message in the
    // error box, the busy box gone, the result closed.
    void refreshError_data()
    {
        QTest::addColumn<int>("page");
        QTest::addColumn<QString>("text");
        QTest::newRow("receivables ledger") << 0 << u"统计应收客户账款总帐发生错误："_s;
        QTest::newRow("payables ledger") << 1 << u"统计应付供应商账款总帐发生错误："_s;
        QTest::newRow("receivables statement") << 2 << u"统计应收账款对账单时发生错误："_s;
        QTest::newRow("payables statement") << 3 << u"统计应付账款对账单时发生错误："_s;
    }

    void refreshError()
    {
        QFETCH(int, page);
        QFETCH(QString, text);
        std::unique_ptr<TfrmBaseQueryLeftManager> p;
        switch (page) {
        case 0: p = std::make_unique<TfrmYsSum>(); break;
        case 1: p = std::make_unique<TfrmYfSum>(); break;
        case 2: p = std::make_unique<TfrmYsGetCount>(); break;
        default: p = std::make_unique<TfrmYfPayCount>(); break;
        }
        march(*p);
        // The result must be open before the failure, otherwise finding it closed at the end would
        // prove nothing.
        QVERIFY(p->DBGrid->RecordSet()->Active());
        // All four pages read the opening balances, so dropping this one table makes any of their
        // refreshes fail.
        dm->ADOCon.Execute(u"DROP TABLE ZlInitMoney"_s);
        ModalDriver driver;
        p->btnCount->click();
        const QStringList shown = driver.boxTexts();
        QCOMPARE(shown.size(), 1);
        // The wording of the database's message is not fixed here; the box must just hold more
        // than the page's own text.
        QVERIFY2(shown.first().startsWith(text) && shown.first().size() > text.size(), qPrintable(shown.first()));
        QVERIFY(!TBusyBox::Current());
        QVERIFY(!p->DBGrid->RecordSet()->Active());
    }

    // 统计 clicked again while the refresh lets the window messages
    // through starts no second refresh inside the first: the page reads
    // once and shows its rows, without a box.
    void refreshNotStartedAgain_data()
    {
        AddEngineColumn();
        QTest::addColumn<int>("page");
        for (const QString& engine : Engines()) {
            EngineRow(engine, "receivables ledger") << 0;
            EngineRow(engine, "payables ledger") << 1;
            EngineRow(engine, "receivables statement") << 2;
            EngineRow(engine, "payables statement") << 3;
        }
    }

    void refreshNotStartedAgain()
    {
        QFETCH(QString, engine);
        QFETCH(int, page);
        QString database;
        if (engine == u"pg"_s) {
            JXC_REQUIRE_PG();
            database = PgServer::CreateDatabase(u"ledgeragain"_s);
            // init() has opened a file account set; for the server rows the shared connection is
            // pointed at a new database and given the same documents. gEngine has to change with
            // it.
            dm->ADOCon.Open(PgServer::Params(database));
            gEngine = TEngine::Server;
            AddAll(dm->ADOCon);
        }
        std::unique_ptr<TfrmBaseQueryLeftManager> p;
        switch (page) {
        case 0: p = std::make_unique<TfrmYsSum>(); break;
        case 1: p = std::make_unique<TfrmYfSum>(); break;
        case 2: p = std::make_unique<TfrmYsGetCount>(); break;
        default: p = std::make_unique<TfrmYfPayCount>(); break;
        }
        // march() would click at once, but the hook has to be installed before the first refresh.
        p->dDate1->setDate(kBegin);
        p->dDate2->setDate(kEnd);
        int depth = 0, nested = 0, clicks = 0;
        // Runs whenever the refresh polls. The first poll clicks the button again from inside the
        // running refresh. If that click started a second refresh, its polls would arrive with
        // depth at 1 and be counted in `nested`; `clicks` keeps later polls from clicking again.
        TProgress::SetPollHook([&](TProgress&) {
            if (depth > 0) {
                ++nested;
                return;
            }
            if (clicks > 0)
                return;
            ++clicks;
            ++depth;
            p->btnCount->click();
            --depth;
        });
        ModalDriver driver;
        const qint64 before = dm->ADOCon.StatementCount();
        p->btnCount->click();
        const qint64 once = dm->ADOCon.StatementCount() - before;
        // Removed before the comparison run below, which must be a plain refresh.
        TProgress::SetPollHook({});
        // Shows that the hook really was called; without a poll the check on `nested` would pass
        // for nothing.
        QCOMPARE(clicks, 1);
        QCOMPARE(nested, 0);
        QCOMPARE(driver.boxTexts(), QStringList());
        const int rows = p->DBGrid->RecordSet()->RecordCount();
        QVERIFY(rows > 0);
        // A refresh on its own runs the same statements and shows the same.
        const qint64 again = dm->ADOCon.StatementCount();
        p->btnCount->click();
        // Equal counts mean that the click inside the refresh sent no statement of its own, even
        // one made without polling.
        QCOMPARE(once, dm->ADOCon.StatementCount() - again);
        QCOMPARE(p->DBGrid->RecordSet()->RecordCount(), rows);
        // The page and its record set go before the connection closes, and the connection closes
        // before the drop, because PostgreSQL does not drop a database that is still in use.
        p.reset();
        if (!database.isEmpty()) {
            dm->ADOCon.Close();
            PgServer::DropDatabase(database);
            gEngine = TEngine::File;
        }
    }

    // Printed with the period; an empty result refused.
    void printing()
    {
        TfrmYsSum ledger;
        QStringList shown;
        // The page has not been refreshed, so there is nothing to print: no PDF is written and the
        // text is empty.
        QCOMPARE(printed(ledger, u"empty.pdf"_s, &shown), QString());
        QCOMPARE(shown, QStringList{u"没有数据可打印。"_s});
        march(ledger);
        QString text = printed(ledger, u"ledger.pdf"_s, &shown);
        // On a failure the boxes shown are printed with the PDF text, which tells a refused print
        // from a wrong report.
        QVERIFY2(text.contains(u"应收总帐"_s), qPrintable(shown.join(u'\n') + text));
        QVERIFY(text.contains(u"2026-03-01"_s) && text.contains(u"2026-03-31"_s));
        QVERIFY(text.contains(u"丙公司"_s));

        // A long partner name still prints whole, with the last column on the page.
        const QString longName = u"某某市某某区长名称商贸有限责任公司第一分公司"_s;
        // The statement prints the name stored in the document, so changing it there is enough,
        // provided it happens before the refresh.
        dm->ADOCon.Execute(u"UPDATE SXCH SET TheUnit = :n WHERE BillCode = 'SX6'"_s, {{u"n"_s, longName}});
        TfrmYsGetCount statement;
        march(statement);
        text = printed(statement, u"statement.pdf"_s, &shown);
        QVERIFY2(text.contains(u"应收账款对单"_s), qPrintable(shown.join(u'\n') + text));
        QVERIFY(text.contains(u"2026-03-01"_s) && text.contains(u"2026-03-31"_s));
        // ST1 and YS1 stand for two kinds of document. The heading 摘要说明 and the value n-SX6 would
        // be lost if the long name pushed the last column off the page.
        for (const QString& s : {u"ST1"_s, u"YS1"_s, u"摘要说明"_s, u"n-SX6"_s, longName})
            QVERIFY2(text.contains(s), qPrintable(s + u" in "_s + text));
    }
};

JXC_TEST(LedgerPagesTest)

} // namespace tst_LedgerPagesTest
#include "tst_LedgerPagesTest.moc"
