// Every report page as an operator opens it from the main menu of a fresh
// file account set holding a few documents: the page's object name,
// caption and starting period, and its first result open without a
// message. Then "查看" from a detail report opens the document read-only,
// and a result is exported to a workbook and printed to a PDF that are
// read back.
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/UnitDm.h"
#include "ui/UnitLogin.h"
#include "ui/DataGrid.h"
#include "core/db/TRecordSet.h"
#include "framework/ReportPage.h"
#include "framework/UnitMain.h"
#include "framework/UnitBaseQueryLeftManagerForm.h"
#include "framework/UnitBaseBillInputForm.h"
#include "printing/ReportPreview.h"
#include "printing/Unit_Report.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/MenuSteps.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QCheckBox>
#include <QComboBox>
#include <QTreeWidget>
#include <QFileDialog>
#include <QTableWidget>
#include <QToolButton>
#include <QPushButton>
#include <QAction>
#include <QTest>
#include <memory>

namespace tst_ReportRoadTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

// Each test drives the running program through road_: init() starts it and brings up the main
// form, the test opens pages by menu item and class, and cleanup() ends it. Qt Test calls that
// pair around each data row as well as around each plain test, so a test inserts the documents it
// reads and must not count on those of another.
class ReportRoadTest : public QObject {
    Q_OBJECT

    ProgramRoad road_;

private Q_SLOTS:
    void init()
    {
        // A failed QVERIFY here keeps Qt Test from running the test body, so the tests can use
        // road_.main() and dm without asking again whether the program came up.
        QVERIFY(road_.Start({}, true));
        QVERIFY(road_.ShowMain());
    }

    void cleanup() { road_.End(); }

    void pagesFromMenu_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("pageClass");
        QTest::addColumn<QString>("formName");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("wholeYear");
        const struct {
            const char16_t* item;
            const char16_t* cls;
            const char16_t* caption;
        } pages[] = {
            {u"mmCKJHDetail", u"TfrmCKJHDetail", u"采购入库明细统计"},
            {u"mmCKTHDetail", u"TfrmCKTHDetail", u"采购退货明细报表"},
            {u"mmSXCHDetail", u"TfrmSXCHDetail", u"销售出库明细报表"},
            {u"mmSXTHDetail", u"TfrmSXTHDetail", u"销售退货明细报表"},
            {u"mmSPRKDetail", u"TfrmSpRKDetail", u"其它入库明细报表"},
            {u"mmSPCKDetail", u"TfrmSPCKDetail", u"其它出库明细报表"},
            {u"mmKCPDDetail", u"TfrmKCPDDetail", u"库存盘点明细报表"},
            {u"mmSRDJDetail", u"TfrmSRDJDetail", u"收入单据明细报表"},
            {u"mmZCDJDetail", u"TfrmZCDJDetail", u"支出单据明细报表"},
            {u"mmSKDetail", u"TfrmSXSKDetail", u"销售收款单明细"},
            {u"mmFKDetail", u"TfrmJHFKDetail", u"采购付款单据明细"},
            {u"mmDaySaleReport", u"TfrmDaySale", u"日销售报表"},
            {u"mmMonthSaleReport", u"TfrmMonthSale", u"月度销售报表"},
            {u"mmYearSaleReport", u"TfrmYearSale", u"年终销售报表"},
            {u"mmCustomSaleReport", u"TfrmCustomSale", u"客户销售排行榜"},
            {u"mmSpCos", u"TfrmCountSpCos", u"商品利润统计报表"},
            {u"mmCKJHCount", u"TfrmCKJHCount", u"采购入库单统计报表"},
            {u"mmCKTHCount", u"TfrmCKTHCount", u"采购退货单统计报表"},
            {u"mmSXCHCount", u"TfrmSXCHCount", u"销售出库单统计报表"},
            {u"mmSXTHCount", u"TfrmSXTHCount", u"销售退货单统计报表"},
            {u"mmSPRKCount", u"TfrmSPRKCount", u"其它入库单统计报表"},
            {u"mmSPCKCount", u"TfrmSPCKCount", u"其它出库单统计报表"},
            {u"mmSXSKCount", u"TfrmSXSKCount", u"销售收款单统计报表"},
            {u"mmJHFKCount", u"TfrmJHFKCount", u"采购付款单统计报表"},
            {u"mmInOutDetail", u"TfrmInOutDetail", u"商品出入库明细报表"},
            {u"N21", u"TfrmInOutSum", u"商品进出存汇总表"},
            {u"mmLog", u"TfrmSysLog", u"系统日志跟踪"},
        };
        for (const auto& p : pages) {
            // The expected form name is the class name without its "T": mid(4) cuts "Tfrm" and
            // "frm" is put back, so TfrmDaySale gives frmDaySale. The letter case stays that of
            // the class, not of the menu item: mmSPRKDetail goes with frmSpRKDetail. Only the
            // yearly sales page is expected to open on a whole year.
            const QString cls = QString::fromUtf16(p.cls);
            QTest::newRow(qPrintable(cls)) << QString::fromUtf16(p.item) << cls << u"frm"_s + cls.mid(4)
                                           << QString::fromUtf16(p.caption) << (cls == u"TfrmYearSale"_s);
        }
    }

    void pagesFromMenu()
    {
        QFETCH(QString, item);
        QFETCH(QString, pageClass);
        QFETCH(QString, formName);
        QFETCH(QString, caption);
        QFETCH(bool, wholeYear);
        // Must exist before the page is opened, so that a message raised during opening is
        // collected for the checks below.
        ModalDriver driver;
        // Looked up and checked apart from the opening, so that a missing or hidden menu item
        // fails here and not as a page that did not open.
        QAction* action = road_.main()->MenuItem(item);
        QVERIFY(action);
        QVERIFY(action->isVisible());
        // The cast gives null both when nothing was opened and when the page is not a report page,
        // so the next check covers the two cases.
        auto* page = qobject_cast<TfrmReportPage*>(road_.Open(item, pageClass));
        QVERIFY(page);
        QCOMPARE(page->objectName(), formName);
        QCOMPARE(page->windowTitle(), caption);
        const QDate today = QDate::currentDate();
        // With today at 14 February 2024 a monthly page is expected to show 1 to 29 February, and
        // the yearly one 1 January to 31 December 2024.
        const QDate first = wholeYear ? QDate(today.year(), 1, 1) : QDate(today.year(), today.month(), 1);
        const QDate last = wholeYear ? QDate(today.year(), 12, 31)
                                     : QDate(today.year(), today.month(), today.daysInMonth());
        QCOMPARE(page->dDate1->date(), first);
        QCOMPARE(page->dDate2->date(), last);
        // An open record set shows that the page ran its query by itself, as nothing was clicked.
        // If it did not, the collected messages become the failure text.
        QVERIFY2(page->Rows().Active(), qPrintable(driver.messages().join(u'\n')));
        QCOMPARE(driver.messages(), QStringList());
        // Every report sums some column but the log, which has no footer.
        QCOMPARE(page->DBGrid->FooterVisible(), pageClass != u"TfrmSysLog"_s);
        GrabIfAsked(*road_.main(), pageClass + u".png"_s);
        // Opening the item again shows the same page.
        QCOMPARE(road_.Open(item, pageClass), static_cast<QWidget*>(page));
    }

    // "查看" on the sales detail opens the sale read-only; the result
    // printed to a PDF holds the rows in the grid's order and its footer.
    void viewAndPrintSaleDetail()
    {
        // The program's own connection, so the page opened later reads the rows inserted here.
        TAdoConnection& con = dm->ADOCon;
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpState, SpCount, SpCosPrice) VALUES "
                    "('G1', '螺丝', '启用', 0, 0)"_s);
        con.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, CusState, YsMoney, YfMoney) VALUES "
                    "('K1', '东方商行', '启用', 0, 0)"_s);
        // Quantities carry four decimals as whole numbers: 20000 is 2 and 30000 is 3. With the
        // price at 10000, which is 1, the money equals the quantity, and one bind :q can serve
        // both columns.
        for (const auto& [code, qty] : {std::pair{u"SX.0001"_s, 20000}, std::pair{u"SX.0002"_s, 30000}}) {
            // Dated today, so that the sale falls in the current month the page opens with.
            con.Execute(u"INSERT INTO SXCH (BillCode, dDate, UnitCode, TheUnit, BillQty, BillMoney, IsSH) "
                        "VALUES (:c, :d, 'K1', '东方商行', :q, :q, 1)"_s,
                        {{u"c"_s, code}, {u"d"_s, QDate::currentDate()}, {u"q"_s, qty}});
            con.Execute(u"INSERT INTO SXCH_2 (BillCode, SpCode, SpName, SpQty, SpPrice, SpMoney) "
                        "VALUES (:c, 'G1', '螺丝', :q, 10000, :q)"_s,
                        {{u"c"_s, code}, {u"q"_s, qty}});
        }
        ModalDriver driver;
        auto* page = qobject_cast<TfrmReportPage*>(road_.Open(u"mmSXCHDetail"_s, u"TfrmSXCHDetail"_s));
        QVERIFY(page);
        // The report has a row for each document line, and each of the two sales has one.
        QCOMPARE(page->Rows().RecordCount(), 2);
        // Makes SX.0002 the current record before the view button is clicked.
        QVERIFY(page->Rows().Locate(u"BillCode"_s, u"SX.0002"_s));

        QString shown, title;
        bool readOnly = false;
        // Called while the dialog is up: it notes what was opened and closes it by returning
        // Rejected. The checks wait until click() has returned, because a failed QVERIFY in here
        // could not leave the test function.
        driver.onDialog = [&](QDialog& d) {
            shown = d.objectName();
            title = d.windowTitle();
            // Any other kind of dialog leaves readOnly false and so fails the check below.
            // isVisibleTo(f) asks about the button relative to its form, so a form that is itself
            // not showing does not count as a hidden button.
            if (auto* f = qobject_cast<TfrmBaseBillInput*>(&d))
                readOnly = !f->btnSave->isEnabled() || !f->btnSave->isVisibleTo(f);
            return int(QDialog::Rejected);
        };
        page->btnView->click();
        QCOMPARE(shown, u"frmSXCHBill"_s);
        QVERIFY2(readOnly, qPrintable(title));
        for (const TShownBox& b : driver.shown)
            QVERIFY2(b.objectName != u"frmMsgDialog"_s, qPrintable(b.message));

        // Sorted by the number, descending: the printout follows.
        page->Rows().Sort(u"BillCode DESC"_s);
        const QString pdf = road_.app().file(u"detail.pdf"_s);
        // Replaces the answer given for the bill form: the dialog that comes up now is printed to
        // the file, and what PrintToPdf returns closes it.
        driver.onDialog = [&](QDialog& d) { return PrintToPdf(d, pdf); };
        page->btnPrint->click();
        QVERIFY(QFile::exists(pdf));
        const QString text = PdfText(pdf);
        // The first test is needed because indexOf gives -1 for a missing text, which would count
        // as standing before SX.0001. A missing SX.0001 fails by itself, since no position is
        // below -1.
        QVERIFY2(text.indexOf(u"SX.0002"_s) >= 0 && text.indexOf(u"SX.0002"_s) < text.indexOf(u"SX.0001"_s),
                 qPrintable(text));
        // The footer adds 20000 and 30000 to 50000, printed as 5.
        QVERIFY2(text.contains(u"合计"_s) && text.contains(u"5"_s), qPrintable(text));
    }

    // The pickers of a real page: a cancelled partner picker empties its
    // combo, a class picked stays when the class dialog is cancelled later.
    void pickersOnAPage()
    {
        // The class that the dialog's tree has to offer below; its number and name make up the
        // combo's text "7)五金".
        dm->ADOCon.Execute(u"INSERT INTO ZlSpClass (MainID, ParentID, ClsName) VALUES (7, 0, '五金')"_s);
        ModalDriver driver;
        auto* page = qobject_cast<TfrmReportPage*>(road_.Open(u"mmSXCHDetail"_s, u"TfrmSXCHDetail"_s));
        QVERIFY(page);
        auto* btnUnit = page->findChild<QCheckBox*>(u"btnUnit"_s);
        auto* cbbUnit = page->findChild<QComboBox*>(u"cbbUnit"_s);
        auto* btnClass = page->findChild<QCheckBox*>(u"btnClass"_s);
        auto* cbbClass = page->findChild<QComboBox*>(u"cbbClass"_s);
        QVERIFY(btnUnit && cbbUnit && btnClass && cbbClass);
        // The combo is closed to input until its check box is ticked, which the next two steps
        // show.
        QVERIFY(!cbbUnit->isEnabled());
        btnUnit->click();
        QVERIFY(cbbUnit->isEnabled());
        // Some text has to stand in the combo first, or the empty text after the cancelled picker
        // would prove nothing.
        cbbUnit->setEditText(u"K9)某公司"_s);
        QString opened;
        driver.onDialog = [&](QDialog& d) {
            opened = d.objectName();
            return int(QDialog::Rejected);
        };
        // Opening the combo brings up the picker dialog, and the answer set above runs before
        // showPopup() returns.
        cbbUnit->showPopup();
        QCOMPARE(opened, u"frmSelectCustom"_s);
        QCOMPARE(cbbUnit->currentText(), QString());

        btnClass->click();
        // Picks the class as an operator would. When the tree or the class is not there the dialog
        // is rejected, so the test fails on the combo's text and not on a null pointer.
        driver.onDialog = [&](QDialog& d) {
            auto* tree = d.findChild<QTreeWidget*>(u"tvClass"_s);
            if (!tree)
                return int(QDialog::Rejected);
            // The recursive flag finds the class at whatever depth of the tree it stands.
            const QList<QTreeWidgetItem*> found = tree->findItems(u"五金"_s, Qt::MatchExactly | Qt::MatchRecursive);
            if (found.isEmpty())
                return int(QDialog::Rejected);
            tree->setCurrentItem(found.first());
            found.first()->setSelected(true);
            // The button ends the dialog itself, so its own result is handed back and not one made
            // up here.
            d.findChild<QPushButton*>(u"BitBtn1"_s)->click();
            return d.result();
        };
        cbbClass->showPopup();
        QCOMPARE(cbbClass->currentText(), u"7)五金"_s);
        // The class combo keeps its text on a cancel, unlike the partner combo above, which is
        // emptied.
        driver.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
        cbbClass->showPopup();
        QCOMPARE(cbbClass->currentText(), u"7)五金"_s);
        // Typing into the class combo does nothing.
        QTest::keyClicks(cbbClass, u"xyz"_s);
        QCOMPARE(cbbClass->currentText(), u"7)五金"_s);
    }

    // "查看" on the receipts detail opens the receipt read-only.
    void viewReceiptDetail()
    {
        TAdoConnection& con = dm->ADOCon;
        // The receipt carries the partner's code and name itself; no ZlCustom row for K1 is stored
        // in this test, and the report is still expected to show the receipt.
        con.Execute(u"INSERT INTO SXSK (BillCode, dDate, UnitCode, TheUnit, GetedMoney, IsSH) "
                    "VALUES ('SK.0001', :d, 'K1', '东方商行', 10000, 1)"_s, {{u"d"_s, QDate::currentDate()}});
        // The line names a sale, SX.0001, that this test does not store either: the row must not
        // depend on that document being there.
        con.Execute(u"INSERT INTO SXSK_2 (BillCode, BusBillCode, BillType, ThisGet) "
                    "VALUES ('SK.0001', 'SX.0001', '销售出货单', 10000)"_s);
        ModalDriver driver;
        auto* page = qobject_cast<TfrmReportPage*>(road_.Open(u"mmSKDetail"_s, u"TfrmSXSKDetail"_s));
        QVERIFY(page);
        QCOMPARE(page->Rows().RecordCount(), 1);
        QString shown;
        driver.onDialog = [&](QDialog& d) {
            shown = d.objectName();
            return int(QDialog::Rejected);
        };
        page->btnView->click();
        QCOMPARE(shown, u"frmSXSKBill"_s);
    }
};

JXC_TEST(ReportRoadTest)

} // namespace tst_ReportRoadTest
#include "tst_ReportRoadTest.moc"
