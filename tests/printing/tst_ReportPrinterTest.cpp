// The printer rule of the report output dialog: a remembered printer that
// is installed prints at once, anything else goes through the print
// dialog; a printer picked from the list is remembered in SysSet.ini; and
// the preview, which closes the dialog and exports PDF files.
#include "PrintFixture.h"
#include "core/IniFile.h"
#include "core/Settings.h"
#include "printing/ReportPreview.h"
#include "printing/ReportPrinters.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QAbstractItemView>
#include <QFileDialog>
#include <QPrintDialog>
#include <QPaintEngine>
#include <QPrintEngine>
#include <QPrinter>
#include <QPushButton>
#include <QTest>
#include <stdexcept>

namespace tst_ReportPrinterTest {

using namespace Qt::StringLiterals;
using namespace printing_test;
using testing_support::ModalDriver;

namespace {

const QString kCode = u"JH.20240105-00001"_s;

// Names the installed printers; printing on one records its name and the
// pages. The print dialog is the real one (through ExecModal).
class TestPort : public TPrinterPort {
public:
    QStringList PrinterNames() override
    {
        // Counted before the failure check, so a listing that throws still counts as one.
        ++listed;
        if (fail)
            throw std::runtime_error("打印服务没有响应");
        return names;
    }
    // Draws nothing: the page count comes from the finished layout, so a direct print can be
    // checked without a device.
    void PrintOn(const TReportDocument& doc, const QString& printer) override
    {
        printed << printer;
        pages = doc.PageCount();
    }
    QStringList names;
    QStringList printed;
    int pages = 0;
    int listed = 0;
    bool fail = false;
};

// A printer whose engine takes every page and then, as a spooler that has
// gone away does, refuses the job at its end (or refuses to start at all).
class RefusingEngine : public QPaintEngine, public QPrintEngine {
public:
    explicit RefusingEngine(bool atStart) : QPaintEngine(QPaintEngine::AllFeatures), atStart_(atStart) {}
    // A false result here makes QPainter::begin fail, which is the refusal at the start; otherwise
    // painting goes on and only end() refuses.
    bool begin(QPaintDevice*) override { return !atStart_; }
    bool end() override { return false; }
    void updateState(const QPaintEngineState&) override {}
    // The draw calls only count. A total above zero tells that the pages did reach the engine
    // before the job was turned down.
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override { ++painted; }
    void drawPath(const QPainterPath&) override { ++painted; }
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override { ++painted; }
    void drawTextItem(const QPointF&, const QTextItem&) override { ++painted; }
    void drawImage(const QRectF&, const QImage&, const QRectF&, Qt::ImageConversionFlags) override { ++painted; }
    Type type() const override { return QPaintEngine::User; }

    bool newPage() override { return true; }
    bool abort() override { return true; }
    QPrinter::PrinterState printerState() const override { return QPrinter::Idle; }
    // Kept in a map so that what QPrinter sets, such as the printer name, can be read back; a key
    // that was not set gives an invalid QVariant.
    void setProperty(PrintEnginePropertyKey key, const QVariant& value) override { props_[key] = value; }
    QVariant property(PrintEnginePropertyKey key) const override { return props_.value(key); }
    // An A4 sheet at 300 dpi, with sizes that agree with each other: 210 mm / 25.4 * 300 is about
    // 2480 dots and 297 mm gives about 3508. A layout scaled by resolution and one scaled by page
    // size therefore come out alike.
    int metric(QPaintDevice::PaintDeviceMetric m) const override
    {
        switch (m) {
        case QPaintDevice::PdmWidth: return 2480;
        case QPaintDevice::PdmHeight: return 3508;
        case QPaintDevice::PdmWidthMM: return 210;
        case QPaintDevice::PdmHeightMM: return 297;
        case QPaintDevice::PdmNumColors: return INT_MAX;
        case QPaintDevice::PdmDepth: return 32;
        case QPaintDevice::PdmDevicePixelRatio: return 1;
        case QPaintDevice::PdmDevicePixelRatioScaled: return int(QPaintDevice::devicePixelRatioFScale());
        default: return 300; // resolutions
        }
    }
    int painted = 0;

private:
    bool atStart_;
    QHash<int, QVariant> props_;
};

class RefusingPrinter : public QPrinter {
public:
    // One object serves as both print engine and paint engine. QPrinter does not take ownership of
    // engines given to setEngines, so the destructor has to delete it, and only once.
    explicit RefusingPrinter(bool atStart) : engine_(new RefusingEngine(atStart)) { setEngines(engine_, engine_); }
    ~RefusingPrinter() override { delete engine_; }
    RefusingEngine* engine_;
};

// Prints on a refusing printer of that name.
class RefusingPort : public TestPort {
public:
    // Really renders, unlike the base class, and leaves pages untouched. What doc.Print throws
    // goes on to the caller, since the dialog's error message is what the test is about.
    void PrintOn(const TReportDocument& doc, const QString& printer) override
    {
        printed << printer;
        RefusingPrinter p(atStart);
        p.setPrinterName(printer);
        // The count has to be copied on both ways out, because p deletes its engine when this
        // function is left.
        try {
            doc.Print(p);
        } catch (...) {
            painted = p.engine_->painted;
            throw;
        }
        painted = p.engine_->painted;
    }
    bool atStart = false;
    int painted = 0;
};

} // namespace

class ReportPrinterTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void directPrint_data();
    void directPrint();
    void printDialogPrintsOnItsPrinter();
    void pickedPrinterIsRemembered();
    void blankPrinter();
    void printerListFails();
    void previewClosesAndExports();
    void refusedJobIsReported_data();
    void refusedJobIsReported();

private:
    // A purchase of 3 lines and its templates in a fresh program folder.
    void prepare();
    // Reads the file afresh on each call, so it sees what the dialog has written to disk.
    QString iniPrinter() const;

    std::unique_ptr<PrintFixture> fx_;
    TestPort port_;
    // What SetPrinterPort returned in init(); cleanup() puts it back so that no later test prints
    // through port_.
    TPrinterPort* previous_ = nullptr;
};

// Qt Test runs this before each test function and each data row, so names, counts and the fail
// flag start from their defaults and the settings of one row do not reach the next.
void ReportPrinterTest::init()
{
    port_ = TestPort();
    previous_ = SetPrinterPort(&port_);
    prepare();
}

// Runs after a failed QCOMPARE too, so the earlier port is restored even when a test returns
// early.
void ReportPrinterTest::cleanup()
{
    SetPrinterPort(previous_);
    fx_.reset();
}

void ReportPrinterTest::prepare()
{
    fx_ = std::make_unique<PrintFixture>();
    fx_->CopyTemplates({u"采购进货"_s});
    fx_->AddDocument(u"CKJH"_s, kCode, 3);
    fx_->OpenDocument(btCKJH, u"CKJH"_s, kCode);
}

// An absent key reads as "<missing>" and a blank one as an empty string. blankPrinter relies on
// the difference to show that its key is still there and still blank.
QString ReportPrinterTest::iniPrinter() const
{
    const TIniFile ini(SettingsFilePath(AppPath));
    return ini.ReadString(kSecSysSet, u"Printer"_s, u"<missing>"_s);
}

// withDialog is true wherever the remembered name is not, as a whole, one of the installed names.
// "仓库" is only the beginning of "仓库打印机", so that row catches a comparison by prefix or substring.
void ReportPrinterTest::directPrint_data()
{
    QTest::addColumn<QString>("remembered"); // empty: no key
    QTest::addColumn<QStringList>("installed");
    QTest::addColumn<bool>("withDialog");

    const QStringList two = {u"财务室打印机"_s, u"仓库打印机"_s};
    QTest::newRow("no key") << QString() << two << true;
    QTest::newRow("remembered, installed") << u"仓库打印机"_s << two << false;
    QTest::newRow("remembered, gone") << u"旧打印机"_s << two << true;
    QTest::newRow("part of an installed name") << u"仓库"_s << two << true;
    QTest::newRow("no printers at all") << u"仓库打印机"_s << QStringList() << true;
}

void ReportPrinterTest::directPrint()
{
    QFETCH(QString, remembered);
    QFETCH(QStringList, installed);
    QFETCH(bool, withDialog);
    // The key is left out for an empty value. A key that is present but blank behaves differently
    // and has its own test, blankPrinter.
    if (!remembered.isEmpty())
        TIniFile(SettingsFilePath(AppPath)).WriteString(kSecSysSet, u"Printer"_s, remembered);
    port_.names = installed;

    ModalDriver driver;
    QString shownText;
    // The click opens the print dialog while this handler is still running, so the handler is
    // entered a second time for it. Returning frm->result() ends the report dialog with whatever
    // the click left there.
    driver.onDialog = [&](QDialog& dlg) {
        if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
            shownText = frm->ComboBox1->currentText();
            frm->btnPrint->click();
            return frm->result();
        }
        return int(QDialog::Rejected); // the print dialog: cancelled
    };
    TfrmReport frm;
    frm.ShowReport(btCKJH, &fx_->header, &fx_->lines);

    // A remembered name is shown even when that printer is gone; the prompt to choose one appears
    // only without a key.
    QCOMPARE(shownText, remembered.isEmpty() ? u"请选择打印机"_s : remembered);
    QStringList shown;
    for (const auto& b : driver.shown)
        shown << b.objectName;
    if (withDialog) {
        QCOMPARE(shown, (QStringList{u"frmReport"_s, u"PrintDialog"_s}));
        QVERIFY(port_.printed.isEmpty());
        QVERIFY(frm.result() != int(QDialog::Accepted)); // cancelled: the dialog stays
    } else {
        QCOMPARE(shown, QStringList{u"frmReport"_s});
        QCOMPARE(port_.printed, QStringList{remembered});
        QCOMPARE(port_.pages, 1);
        QCOMPARE(frm.result(), int(QDialog::Accepted));
    }
}

// No printer is remembered, so the button takes the print dialog route. TestPort does not override
// that route, so the base class does the printing and the resulting PDF is the evidence.
void ReportPrinterTest::printDialogPrintsOnItsPrinter()
{
    const QString pdf = fx_->app.file(u"dialog.pdf"_s);
    ModalDriver driver;
    driver.onDialog = [&](QDialog& dlg) {
        if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
            frm->btnPrint->click();
            return frm->result();
        }
        if (auto* pd = qobject_cast<QPrintDialog*>(&dlg)) {
            // Turning the dialog's own printer into a PDF writer lets the accepted job run without
            // a device, and shows that the job uses the settings made in the dialog.
            pd->printer()->setOutputFormat(QPrinter::PdfFormat);
            pd->printer()->setOutputFileName(pdf);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    TfrmReport frm;
    frm.ShowReport(btCKJH, &fx_->header, &fx_->lines);

    QCOMPARE(frm.result(), int(QDialog::Accepted));
    QCOMPARE(PdfPages(pdf), 1);
    QVERIFY(PdfText(pdf).contains(u"采购进货单"_s));
}

void ReportPrinterTest::pickedPrinterIsRemembered()
{
    port_.names = {u"财务室打印机"_s, u"仓库打印机"_s};
    {
        // In its own block, so that this driver and the first dialog are gone before the second
        // round sets up its own.
        ModalDriver driver;
        driver.onDialog = [&](QDialog& dlg) {
            if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
                frm->ComboBox1->showPopup(); // refills the list
                QStringList items;
                for (int i = 0; i < frm->ComboBox1->count(); ++i)
                    items << frm->ComboBox1->itemText(i);
                frm->ComboBox1->hidePopup();
                // The codes -1 and -2 leave the handler before a printer is picked. Nothing is
                // saved then, and the check of the ini file below fails.
                if (items != port_.names)
                    return -1;
                // Typing does nothing; the printer comes from the list.
                QTest::keyClicks(frm->ComboBox1, u"xyz"_s);
                if (frm->ComboBox1->currentText() != u"请选择打印机"_s)
                    return -2;
                frm->ComboBox1->setCurrentIndex(1);
                // setCurrentIndex does not emit activated, which Qt keeps for a choice made by the
                // user, so the signal is sent by hand.
                Q_EMIT frm->ComboBox1->activated(1);
            }
            return int(QDialog::Rejected);
        };
        TfrmReport frm;
        frm.ShowReport(btCKJH, &fx_->header, &fx_->lines);
        QCOMPARE(driver.shown.size(), 1);
    }
    QCOMPARE(iniPrinter(), u"仓库打印机"_s);

    // The next time: preselected, printed without a dialog.
    ModalDriver driver;
    QString shownText;
    driver.onDialog = [&](QDialog& dlg) {
        if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
            shownText = frm->ComboBox1->currentText();
            frm->btnPrint->click();
            return frm->result();
        }
        return int(QDialog::Rejected);
    };
    TfrmReport frm;
    frm.ShowReport(btCKJH, &fx_->header, &fx_->lines);
    QCOMPARE(shownText, u"仓库打印机"_s);
    QCOMPARE(driver.shown.size(), 1);
    QCOMPARE(port_.printed, QStringList{u"仓库打印机"_s});
}

// A key that is present but blank is neither "no key" nor "gone": the button shows a warning and
// drops the list down instead of opening the print dialog.
void ReportPrinterTest::blankPrinter()
{
    TIniFile(SettingsFilePath(AppPath)).WriteString(kSecSysSet, u"Printer"_s, QString());
    port_.names = {u"仓库打印机"_s};
    ModalDriver driver;
    int listedBefore = -1;
    driver.onDialog = [&](QDialog& dlg) {
        if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
            // Taken just before the click, so listings made while the dialog opened do not count
            // and the click must add exactly one.
            listedBefore = port_.listed;
            frm->btnPrint->click();
            frm->ComboBox1->hidePopup();
            return frm->result();
        }
        return int(QDialog::Rejected);
    };
    TfrmReport frm;
    frm.ShowReport(btCKJH, &fx_->header, &fx_->lines);

    QCOMPARE(driver.shown.size(), 2);
    QCOMPARE(driver.shown[1].title, u"系统警告"_s);
    QCOMPARE(driver.shown[1].message, u"请选择打印机。"_s);
    QCOMPARE(port_.listed, listedBefore + 1); // the list dropped down
    QVERIFY(port_.printed.isEmpty());
    QCOMPARE(iniPrinter(), QString());
}

// The same exception is reported in two ways: opening the list gives the short message, the print
// button the general printing failure. The button does not fall back to the print dialog when the
// printers cannot be listed.
void ReportPrinterTest::printerListFails()
{
    port_.fail = true;
    ModalDriver driver;
    driver.onDialog = [&](QDialog& dlg) {
        if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
            frm->ComboBox1DropDown();
            frm->btnPrint->click();
        }
        return int(QDialog::Rejected);
    };
    TfrmReport frm;
    frm.ShowReport(btCKJH, &fx_->header, &fx_->lines);

    const QStringList msgs = driver.messages();
    QCOMPARE(msgs.size(), 3);
    QCOMPARE(msgs[1], u"获取打印机失败：打印服务没有响应"_s);
    QVERIFY(msgs[2].startsWith(u"打印失败，调用打印进程出错，错误信息：打印服务没有响应"_s));
    QVERIFY(port_.printed.isEmpty());
}

// The dialogs nest: the report dialog's button opens the preview, its export action opens the file
// dialog, and the handler answers each from within the one before.
void ReportPrinterTest::previewClosesAndExports()
{
    const QString pdf = fx_->app.file(u"export/采购单.pdf"_s);
    QDir().mkpath(QFileInfo(pdf).absolutePath());
    ModalDriver driver;
    int previewPages = 0;
    driver.onDialog = [&](QDialog& dlg) {
        if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
            frm->btnYes->click();
            return frm->result();
        }
        if (auto* preview = qobject_cast<TfrmReportPreview*>(&dlg)) {
            previewPages = preview->Document().PageCount();
            // Only for looking at the result by eye: with the variable set, the preview is shown,
            // given 300 ms to paint and saved as a picture. The checks do not depend on it.
            if (const QString dir = qEnvironmentVariable("JXC_PRINT_PNG_DIR"); !dir.isEmpty()) {
                preview->show();
                QTest::qWait(300);
                preview->grab().save(QDir(dir).filePath(u"preview.png"_s));
                preview->hide();
            }
            preview->actExportPdf->trigger();
            return int(QDialog::Rejected);
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dlg)) {
            files->selectFile(pdf);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    TfrmReport frm;
    frm.ShowReport(btCKJH, &fx_->header, &fx_->lines);

    QCOMPARE(previewPages, 1);
    QCOMPARE(frm.result(), int(QDialog::Accepted)); // the preview closed the dialog
    QCOMPARE(PdfPages(pdf), 1);
    // The document total in words: 1234.50 in Chinese capital numerals, so the export carries
    // computed text and not just the fixed title.
    QVERIFY(PdfText(pdf).contains(u"壹仟贰佰叁拾肆元伍角零分"_s));
    QVERIFY(driver.messages().last().startsWith(u"已导出到"_s));
    QVERIFY(port_.printed.isEmpty());
}

void ReportPrinterTest::refusedJobIsReported_data()
{
    QTest::addColumn<bool>("atStart");
    QTest::addColumn<QString>("reason");
    QTest::newRow("refused after the pages") << false << u"没有接受打印任务"_s;
    QTest::newRow("refused at the start") << true << u"不能开始打印"_s;
}

// The failure text is shown and the dialog stays open for another try.
void ReportPrinterTest::refusedJobIsReported()
{
    QFETCH(bool, atStart);
    QFETCH(QString, reason);
    // A local port replaces port_ for this test. It must stay installed until ShowReport has
    // returned, and be taken out before it goes out of scope.
    RefusingPort port;
    port.names = {u"仓库打印机"_s};
    port.atStart = atStart;
    SetPrinterPort(&port);
    // Remembered and installed, so the button prints directly through PrintOn and no print dialog
    // comes between.
    TIniFile(SettingsFilePath(AppPath)).WriteString(kSecSysSet, u"Printer"_s, u"仓库打印机"_s);

    ModalDriver driver;
    int resultAfterPrint = -1;
    driver.onDialog = [&](QDialog& dlg) {
        if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
            frm->btnPrint->click();
            // Read inside the handler, because the Rejected returned below ends the dialog and
            // would hide an Accepted set by the click.
            resultAfterPrint = frm->result();
        }
        return int(QDialog::Rejected);
    };
    TfrmReport frm;
    frm.ShowReport(btCKJH, &fx_->header, &fx_->lines);
    // Put back before the first check: a failing QCOMPARE returns at once and would leave the
    // global port pointing at a dead local.
    SetPrinterPort(&port_);

    QCOMPARE(port.printed, QStringList{u"仓库打印机"_s});
    // Refused at the end, the engine has taken drawing calls; refused at the start, it has taken
    // none.
    QCOMPARE(port.painted > 0, !atStart);
    QCOMPARE(driver.shown.size(), 2);
    QCOMPARE(driver.shown[1].title, u"错误提示"_s);
    const QString msg = driver.shown[1].message;
    QVERIFY2(msg.startsWith(u"打印失败，调用打印进程出错，错误信息：打印机"_s) && msg.contains(reason) &&
                 msg.endsWith(u"; 请与软件开发商联系。"_s),
             qPrintable(msg));
    QVERIFY(resultAfterPrint != int(QDialog::Accepted));
}

JXC_TEST(ReportPrinterTest)

} // namespace tst_ReportPrinterTest
#include "tst_ReportPrinterTest.moc"
