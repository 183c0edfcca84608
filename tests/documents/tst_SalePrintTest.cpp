// A sale from the sales list to paper: entered in the sales entry form
// (customer with a discount factor, goods at their sale price, a discount
// on the whole document), saved and reviewed, then printed from the form in
// each of the three sale layouts through the report output dialog and its
// preview to PDF; each PDF read back names the customer, every goods line
// with its quantity, discounted price and amount, and the totals.
#include "core/Common.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "core/db/TRecordSet.h"
#include "documents/Unit_SXCH.h"
#include "documents/Unit_SXCHBill.h"
#include "printing/ReportPreview.h"
#include "printing/Unit_Report.h"
#include "support/StoredPicks.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "TestDirs.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableWidget>
#include <QTest>
#include <memory>

namespace tst_SalePrintTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = TradingCol;

namespace {

// Builds an expected amount from a decimal literal. The parse result is unwrapped without a check,
// so pass only well-formed numbers.
Money M(const char* t) { return Money::Parse(QString::fromLatin1(t)).value(); }

} // namespace

// One scenario run inside nested modal dialogs: init() fills a fresh account set and replaces the
// pickers with canned answers, the test drives each dialog from a single handler, and cleanup()
// undoes the process-wide settings that would leak into other tests.
class SalePrintTest : public QObject {
    Q_OBJECT

    std::unique_ptr<FileAccountSet> fx_;
    // What gCompanyName held before init() replaced it; cleanup() puts it back.
    QString company_;

private Q_SLOTS:
    void init()
    {
        // The account set comes first, because the layout folder, the database and the globals set
        // below depend on it. The name given here is the one expected as reviewer on the printed
        // page.
        fx_ = std::make_unique<FileAccountSet>(u"王会计"_s);
        CurUserCode = u"admin"_s;
        const QDir src(QStringLiteral(JXC_SOURCE_DIR "/resources/Reports"));
        // The layouts are copied into the account set's own Reports folder. QFile::copy does not
        // overwrite, so a file already there fails the test.
        for (const QString& f : src.entryList({u"销售出货*.jxr"_s}, QDir::Files))
            QVERIFY(QFile::copy(src.filePath(f), fx_->app().file(u"Reports/"_s + f)));
        company_ = gCompanyName;
        // These formats decide how figures read in the form and on paper: the expected "18.00" and
        // "76.50" need two decimals.
        gPriceSet = gMoneySet = u"0.00"_s;
        gCountSet = u"0."_s;
        gSaveAndSh = 0;
        gSavedPopPrint = 0;
        gNoOutStock = 0;
        gCompanyName = u"本公司商贸部"_s;

        // Prices and quantities are stored in ten-thousandths: 200000 is a sale price of 20,
        // 100000 a stock of 10, 120000 a cost of 12. The customer's 9000 below is likewise the
        // factor 0.9.
        dm->ADOCon.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpDw, SpSn, SpPinPai, SpOutPrice, SpCount, "
                           "SpCosPrice) VALUES ('S00001', '不锈钢水壶', '2L', '只', '6901234500011', '金牌', 200000, "
                           "100000, 120000), ('S00002', '陶瓷茶杯', '300ml', '个', '6901234500028', '银星', 125000, "
                           "50000, 60000)"_s);
        dm->ADOCon.Execute(u"INSERT INTO ZlCustom (CusCode, CusName, CusAddr, CusPhone, CusMan, CusPrice) VALUES "
                           "('K00001', '华联超市', '北京市朝阳区建国路 8 号', '010-66668888', '李四', 9000)"_s);
        SetCustomPicker([] { return u"K00001)华联超市"_s; });
        SetEmpPicker(testing_support::StoredEmployee(u"钱销售"_s));
        SetGoodsPicker([](const QString&, bool) {
            TGoodsPick p;
            dm->dsQrySelectSp.Open(dm->ADOCon, u"SELECT * FROM ZlSpInfo ORDER BY SpCode"_s);
            p.code = u"S00001"_s;
            for (int r = 0; r < dm->dsQrySelectSp.RecordCount(); ++r)
                p.rows << r;
            return p;
        });
    }
    void cleanup()
    {
        gCompanyName = company_;
        SetCustomPicker({});
        SetEmpPicker({});
        SetGoodsPicker({});
        fx_.reset();
    }

    void enterReviewAndPrint()
    {
        TfrmSXCH list;
        ModalDriver driver;
        driver.answers = {true}; // review it after the save
        const QStringList layouts = SaleLayouts();
        // Index of the layout being printed, shared by the print loop and the dialog handler; -1
        // until printing starts.
        int layout = -1;
        QStringList pdfs, offered;
        QString billCode;
        auto enter = [&](TfrmSXCHBill& f) {
            f.show();
            f.edtEmpRightButtonClick();
            // The customer has to be chosen before the goods, since the lines take their discount
            // when they are added.
            f.edtCustomNameRightButtonClick(); // its discount 0.9 for the new lines
            f.strGrid->SetCell(C::Code, 1);
            f.btnSelectSPClick();
            QCOMPARE(f.strGrid->Cells(C::Code, 2), u"S00002"_s);
            QCOMPARE(f.strGrid->Data().Value(C::Price, 1), M("20"));
            QCOMPARE(f.strGrid->Data().Value(C::Discount, 1), M("0.9"));
            typeIntoCell(f.strGrid, C::Qty, 1, u"3"_s);
            typeIntoCell(f.strGrid, C::Qty, 2, u"2"_s);
            f.strGrid->CommitEditor();
            QCOMPARE(f.edtMoney->text(), u"76.50"_s); // 3 × 18 + 2 × 11.25
            // setText() sends no key event, so the key handler is called by hand to recalculate:
            // 76.50 - 1.50 = 75.00.
            f.edtYhMoney->setText(u"1.5"_s);
            f.edtYhMoneyKeyUp();
            QCOMPARE(f.edtGetPay->text(), u"75.00"_s);
            GrabIfAsked(f, u"sale-entry.png"_s);
            f.btnSave->click();
            QVERIFY(!f.btnSh->isEnabled()); // reviewed
            billCode = f.edtCode->text();
            // Each pass comes back to onDialog while the entry form is still open: report dialog,
            // then preview, then file dialog, all reading the current layout.
            for (layout = 0; layout < layouts.size(); ++layout)
                f.btnPrintClick();
            f.close();
        };
        // Told apart by object name or type; a dialog not listed here is rejected. The handler is
        // re-entered, as the entry form's branch is still running when the printing dialogs
        // arrive.
        driver.onDialog = [&](QDialog& d) {
            if (d.objectName() == u"frmSXCHBill"_s) {
                enter(static_cast<TfrmSXCHBill&>(d));
                return int(QDialog::Accepted);
            }
            if (auto* r = qobject_cast<TfrmReport*>(&d)) {
                // Refilled on each print, so the comparison at the end sees the last dialog's
                // list. Choosing a row by layout relies on the table having the order of
                // SaleLayouts().
                offered.clear();
                for (int i = 0; i < r->ltvReport->rowCount(); ++i)
                    offered << r->ltvReport->item(i, 0)->text();
                r->ltvReport->selectRow(layout);
                r->btnYes->click();
                return int(QDialog::Rejected);
            }
            if (auto* preview = qobject_cast<TfrmReportPreview*>(&d)) {
                preview->actExportPdf->trigger();
                return int(QDialog::Rejected);
            }
            if (auto* files = qobject_cast<QFileDialog*>(&d)) {
                // With JXC_GRAB_DIR set, the PDFs go there and outlive the test; otherwise they go
                // into the account set's folder.
                const QString dir = qEnvironmentVariable("JXC_GRAB_DIR", fx_->app().path());
                pdfs << QDir(dir).filePath(u"sale-%1.pdf"_s.arg(layouts.value(layout)));
                // A PDF left by an earlier run would satisfy the existence check below even if
                // nothing was exported.
                QFile::remove(pdfs.last());
                files->selectFile(pdfs.last());
                return int(QDialog::Accepted);
            }
            return int(QDialog::Rejected);
        };
        // Entry, review and all printing happen within this click. A failed QCOMPARE inside the
        // lambda leaves only the lambda, so the checks below also catch an entry that stopped
        // early.
        list.btnAdd->click();

        QCOMPARE(offered, layouts);
        QCOMPARE(pdfs.size(), 3);
        QVERIFY(billCode.startsWith(u"SX."_s));
        // The list shows the new sale, reviewed; the stock went down, the cost stayed.
        QVERIFY(list.List()->Locate(u"BillCode"_s, billCode));
        // Reads the row that Locate() has just made current.
        QVERIFY(list.List()->FieldByName(u"IsSH"_s).AsBoolean());
        QCOMPARE(Money::fromVariant(dm->ADOCon.Scalar(u"SELECT SpCount FROM ZlSpInfo WHERE SpCode = 'S00001'"_s)), M("7"));
        QCOMPARE(Money::fromVariant(dm->ADOCon.Scalar(u"SELECT SpCosPrice FROM ZlSpInfo WHERE SpCode = 'S00001'"_s)),
                 M("12"));
        QVERIFY2(!driver.boxTexts().filter(u"已导出"_s).isEmpty(), qPrintable(driver.boxTexts().join(u'\n')));

        // The amount in words is that of the 75.00 to pay, after the document discount, not of the
        // 76.50 goods total.
        const QString capital = MoneyToUpper(M("75"));
        for (const QString& pdf : pdfs) {
            QVERIFY2(QFile::exists(pdf), qPrintable(pdf));
            const QString text = PdfText(pdf);
            const QStringList expected = {
                u"销售出货单"_s, u"本公司商贸部"_s, u"华联超市"_s, billCode,
                u"不锈钢水壶"_s, u"2L"_s,       u"18.00"_s,   u"54.00"_s, // 3 at 18.00
                u"陶瓷茶杯"_s,   u"300ml"_s,    u"11.25"_s,   u"22.50"_s, // 2 at 11.25
                u"76.50"_s,      u"75.00"_s,    u"1.50"_s,    capital,
                u"经手人：钱销售"_s, u"审核：王会计"_s,
            };
            // Checks presence only, not position; the message names the PDF and the first text
            // missing from it.
            for (const QString& s : expected)
                QVERIFY2(text.contains(s), qPrintable(QFileInfo(pdf).fileName() + u": "_s + s));
        }
    }
};

JXC_TEST(SalePrintTest)

} // namespace tst_SalePrintTest
#include "tst_SalePrintTest.moc"
