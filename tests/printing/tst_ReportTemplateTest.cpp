// Templates and data through the report output dialog: a missing template
// stops the dialog before it opens, a broken one or one naming what the data
// lacks shows the printing error and prints nothing, a sale offers its three
// layouts, each its own file; a document printed by its number takes the
// list's current header and reads its lines, a report page's record set
// serves as header and rows with the page's period.
#include "PrintFixture.h"
#include "core/UnitDm.h"
#include "printing/ReportPreview.h"
#include "printing/ReportPrinters.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QPushButton>
#include <QTableWidget>
#include <QTest>

namespace tst_ReportTemplateTest {

using namespace Qt::StringLiterals;
using namespace printing_test;
using testing_support::ModalDriver;

namespace {

const QString kCode = u"JH.20240105-00001"_s;
const QString kPrintFailure = u"打印失败，调用打印进程出错，错误信息："_s;

// Records what would have been printed.
class RecordingPort : public TPrinterPort {
public:
    QStringList PrinterNames() override { return {u"仓库打印机"_s}; }
    void PrintOn(const TReportDocument& doc, const QString& printer) override { printed << printer; }
    // Reports success without showing a dialog, so a job sent this way appears as "(dialog)" in
    // printed and not among the driver's dialogs. An empty printed list thus rules out both
    // routes.
    bool PrintWithDialog(const TReportDocument&, QWidget*) override
    {
        printed << u"(dialog)"_s;
        return true;
    }
    QStringList printed;
};

} // namespace

class ReportTemplateTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();
    void missingTemplate_data();
    void missingTemplate();
    void brokenTemplate_data();
    void brokenTemplate();
    void saleLayouts();
    void missingSaleLayout();
    void documentByNumber();
    void reportPageRecordSet();

private:
    // The document the preview shows when the dialog is shown and its
    // preview button pressed.
    TReportDocument previewed(const std::function<void(TfrmReport&)>& show);

    RecordingPort port_;
    TPrinterPort* previousPort_ = nullptr;
};

// The caller's function chooses the ShowReport overload and sets fields such as the period first.
// ShowReport returns only after the dialog has closed, so by then the preview has come and gone
// and its document has been copied into doc.
TReportDocument ReportTemplateTest::previewed(const std::function<void(TfrmReport&)>& show)
{
    TReportDocument doc;
    ModalDriver driver;
    driver.onDialog = [&](QDialog& dlg) {
        if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
            frm->btnYes->click();
            return frm->result();
        }
        if (auto* preview = qobject_cast<TfrmReportPreview*>(&dlg))
            doc = preview->Document();
        return int(QDialog::Rejected);
    };
    TfrmReport frm;
    show(frm);
    // When an error box came instead of the preview, doc is still a default one. The message is
    // logged so that the caller's failing checks can be traced to it.
    for (const auto& b : driver.shown)
        if (b.objectName == u"frmMsgDialog"_s)
            qWarning("message: %s", qPrintable(b.message));
    return doc;
}

void ReportTemplateTest::init()
{
    // The port is one member shared by the whole run, so records of the test before have to be
    // cleared.
    port_.printed.clear();
    previousPort_ = SetPrinterPort(&port_);
}

void ReportTemplateTest::cleanup() { SetPrinterPort(previousPort_); }

// The kinds with no layout fail even with the templates in place. The last row is about the
// overload: reportPageRecordSet opens btDayReport by the other one and gets a preview, while here
// it is given record sets and is turned down.
void ReportTemplateTest::missingTemplate_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("byRecordSets");
    QTest::addColumn<bool>("templatesPresent");

    QTest::newRow("purchase, no file") << int(btCKJH) << true << false;
    QTest::newRow("receipt count has none") << int(btSKCount) << false << true;
    QTest::newRow("payment count has none") << int(btFKCount) << false << true;
    QTest::newRow("report kind given record sets") << int(btDayReport) << true << true;
}

// The driver gets no handler, since only the error box should appear. The purchase is opened for
// every row, so header and lines are filled and the missing template is the only reason to stop.
void ReportTemplateTest::missingTemplate()
{
    QFETCH(int, type);
    QFETCH(bool, byRecordSets);
    QFETCH(bool, templatesPresent);
    PrintFixture fx;
    if (templatesPresent)
        fx.CopyTemplates();
    fx.AddDocument(u"CKJH"_s, kCode, 3);
    fx.OpenDocument(btCKJH, u"CKJH"_s, kCode);

    ModalDriver driver;
    TfrmReport frm;
    if (byRecordSets)
        frm.ShowReport(TBillType(type), &fx.header, &fx.lines);
    else
        frm.ShowReport(TBillType(type), QString());

    QCOMPARE(driver.shown.size(), 1); // the error box, not the dialog
    QCOMPARE(driver.shown[0].title, u"错误提示"_s);
    QCOMPARE(driver.shown[0].message, u"报表文件不存在，请联系软件开发商。"_s);
    QVERIFY(port_.printed.isEmpty());
}

// Most rows take the working purchase template and spoil one spot, so the reason in the message
// must come from that edit; the last four are whole files of their own.
void ReportTemplateTest::brokenTemplate_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<QString>("reason"); // part of the message after the fixed text

    const QString good = PrintFixture::TemplateSource(u"采购进货"_s);
    auto edited = [&](const QString& from, const QString& to) {
        QString s = good;
        // If the searched text were not in the template, replace() would change nothing and the
        // row would test a working file.
        Q_ASSERT(s.contains(from));
        return s.replace(from, to).toUtf8();
    };
    QTest::newRow("unknown line field") << edited(u"[从表.单价]"_s, u"[从表.进价]"_s)
                                        << u"引用了不存在的字段“从表.进价”"_s;
    QTest::newRow("unknown header field") << edited(u"[主表.TheUnit]"_s, u"[主表.SupplierName]"_s)
                                          << u"引用了不存在的字段“主表.SupplierName”"_s;
    QTest::newRow("unknown record set") << edited(u"[主表.BillCode]"_s, u"[表头.BillCode]"_s)
                                        << u"未知的数据集“表头”"_s;
    QTest::newRow("unknown variable") << edited(u"[CompanyName]"_s, u"[CompanyTitle]"_s)
                                      << u"未知的变量“CompanyTitle”"_s;
    QTest::newRow("unknown function") << edited(u"SmallToBig("_s, u"BigToSmall("_s) << u"未知的函数“BigToSmall”"_s;
    // The plus sign has no right operand before the "|", so the expression ends too early.
    QTest::newRow("broken expression") << edited(u"[主表.BillQty|count]"_s, u"[主表.BillQty +|count]"_s)
                                       << u"不完整"_s;
    QTest::newRow("unclosed bracket") << edited(u"\"[Line]\""_s, u"\"[Line\""_s) << u"没有对应的“]”"_s;
    QTest::newRow("unknown statement") << edited(u"band summary"_s, u"section summary"_s)
                                       << u"不认识的语句“section”"_s;
    QTest::newRow("missing base") << QByteArray("jxr 1\nbase 没有这个模板\n") << u"找不到基础模板“没有这个模板.jxr”"_s;
    QTest::newRow("not a template") << QByteArray("<?xml version=\"1.0\"?><report/>") << u"不是报表模板文件"_s;
    // The title begins with the byte 0xB2, a UTF-8 continuation byte that cannot start a
    // character, so decoding must fail before the statement is looked at.
    QTest::newRow("not UTF-8") << QByteArray("jxr 1\ntitle \xb2\xc9\xb9\xba\n") << u"不是 UTF-8 文本"_s;
    QTest::newRow("empty file") << QByteArray() << u"不是报表模板文件"_s;
}

void ReportTemplateTest::brokenTemplate()
{
    QFETCH(QByteArray, file);
    QFETCH(QString, reason);
    PrintFixture fx;
    // Written in place of copied templates, so the spoiled file is the one the dialog finds for a
    // purchase. It exists, so the dialog opens and the error comes only on a button.
    fx.app.WriteFile(u"Reports/采购进货.jxr"_s, file);
    fx.AddDocument(u"CKJH"_s, kCode, 3);
    fx.OpenDocument(btCKJH, u"CKJH"_s, kCode);

    // Preview and print must both stop at the template, with the same message. Each gets a fresh
    // driver and dialog, so the second round does not depend on the first.
    for (const char* button : {"btnYes", "btnPrint"}) {
        ModalDriver driver;
        // Starts at -1 because a QDialog that has not finished has the result 0, which equals
        // Rejected; the check below therefore also shows that the handler ran.
        int result = -1;
        driver.onDialog = [&](QDialog& dlg) {
            if (dlg.objectName() == u"frmReport"_s) {
                dlg.findChild<QPushButton*>(QString::fromLatin1(button))->click();
                result = dlg.result();
            }
            return int(QDialog::Rejected);
        };
        TfrmReport frm;
        frm.ShowReport(btCKJH, &fx.header, &fx.lines);

        QStringList shown;
        for (const auto& b : driver.shown)
            shown << b.objectName;
        QCOMPARE(shown, (QStringList{u"frmReport"_s, u"frmMsgDialog"_s})); // no preview, no print dialog
        const QString msg = driver.shown[1].message;
        QVERIFY2(msg.startsWith(kPrintFailure) && msg.endsWith(u"; 请与软件开发商联系。"_s), qPrintable(msg));
        QVERIFY2(msg.contains(reason), qPrintable(msg));
        QCOMPARE(driver.shown[1].title, u"错误提示"_s);
        QCOMPARE(result, int(QDialog::Rejected)); // the dialog stays for another try
        QVERIFY(port_.printed.isEmpty());
    }
}

void ReportTemplateTest::saleLayouts()
{
    PrintFixture fx;
    fx.CopyTemplates();
    fx.AddDocument(u"SXCH"_s, u"SX.20240105-00001"_s, 3, u"明日百货"_s);
    fx.OpenDocument(btSXCH, u"SXCH"_s, u"SX.20240105-00001"_s);

    // Gathered inside the handler and checked after ShowReport has returned, because a failing
    // QCOMPARE in a lambda would leave only the lambda.
    struct Seen {
        QStringList layouts;
        int selected = -1;
        QString file;
        QStringList texts;
    } seen;
    ModalDriver driver;
    driver.onDialog = [&](QDialog& dlg) {
        if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
            for (int r = 0; r < frm->ltvReport->rowCount(); ++r)
                seen.layouts << frm->ltvReport->item(r, 0)->text();
            seen.selected = frm->ltvReport->currentRow();
            // Row 0 is preselected, so choosing row 1 shows that the file follows the selection:
            // the file is named after the row's text plus ".jxr".
            frm->ltvReport->selectRow(1);
            frm->btnYes->click();
            seen.file = QFileInfo(frm->ReportFileName()).fileName();
            return frm->result();
        }
        if (auto* preview = qobject_cast<TfrmReportPreview*>(&dlg)) {
            seen.texts = preview->Document().PageTexts(0);
        }
        return int(QDialog::Rejected);
    };
    TfrmReport frm;
    frm.ShowReport(btSXCH, &fx.header, &fx.lines);

    QCOMPARE(seen.layouts, (QStringList{u"销售出货"_s, u"销售出货单二"_s, u"销售出货单三"_s}));
    QCOMPARE(seen.selected, 0);
    QCOMPARE(seen.file, u"销售出货单二.jxr"_s);
    QVERIFY(seen.texts.contains(u"销售出货单"_s));
    QVERIFY(seen.texts.contains(u"客    户：明日百货"_s));
    QCOMPARE(frm.result(), int(QDialog::Accepted)); // closed with the preview
}

// The first layout is there, so the dialog opens. Row 2, "销售出货单三", was not copied, and that comes
// out only on printing, with a slightly different message from the one that stops the dialog
// beforehand.
void ReportTemplateTest::missingSaleLayout()
{
    PrintFixture fx;
    fx.CopyTemplates({u"销售出货"_s, u"销售出货单二"_s});
    fx.AddDocument(u"SXCH"_s, u"SX.20240105-00001"_s, 3);
    fx.OpenDocument(btSXCH, u"SXCH"_s, u"SX.20240105-00001"_s);

    ModalDriver driver;
    driver.onDialog = [&](QDialog& dlg) {
        if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
            frm->ltvReport->selectRow(2);
            frm->btnPrint->click();
            return frm->result();
        }
        return int(QDialog::Rejected);
    };
    TfrmReport frm;
    frm.ShowReport(btSXCH, &fx.header, &fx.lines);

    QCOMPARE(driver.shown.size(), 2);
    QCOMPARE(driver.shown[1].message, u"报表文件不存在，请与软件开发商联系。"_s);
    QVERIFY(frm.result() != int(QDialog::Accepted));
    QVERIFY(port_.printed.isEmpty());
}

// The list stands on the second document while the first has another supplier and only three
// lines. The supplier, the number and "测试商品5" together show that header and lines both belong to
// the second.
void ReportTemplateTest::documentByNumber()
{
    PrintFixture fx;
    fx.CopyTemplates({u"采购进货"_s});
    fx.AddDocument(u"CKJH"_s, u"JH.20240105-00001"_s, 3, u"甲供应商"_s);
    fx.AddDocument(u"CKJH"_s, u"JH.20240105-00002"_s, 5, u"乙供应商"_s);
    Tdm data;
    data.ADOCon.Open(fx.con.Params());
    dm = &data;
    // dm is a global pointing at a local here. The guard is declared after data, so it clears the
    // pointer before data is destroyed, on an early return from a failed check as well.
    auto reset = qScopeGuard([] { dm = nullptr; });
    // The list shows both; its current row is the second document.
    data.dsQryCKJH1.Open(data.ADOCon, u"SELECT * FROM CKJH ORDER BY BillCode"_s);
    QVERIFY(data.dsQryCKJH1.Locate(u"BillCode"_s, u"JH.20240105-00002"_s));

    const TReportDocument doc =
        previewed([&](TfrmReport& frm) { frm.ShowReport(btCKJH, u" JH.20240105-00002 "_s); });
    QCOMPARE(doc.PageCount(), 1);
    const QStringList texts = doc.PageTexts(0);
    QVERIFY(texts.contains(u"供 应 商：乙供应商"_s));
    QVERIFY(!texts.contains(u"供 应 商：甲供应商"_s));
    QVERIFY(texts.contains(u"单据编号：JH.20240105-00002"_s));
    QVERIFY(texts.contains(u"测试商品5"_s));
    // Detail bands with a row of 0 or more carry data, those with a negative row are blank filler.
    // The line number runs on through both: five lines of goods are 1 to 5, and the blanks fill
    // the page as 6 to 9.
    QList<int> rows, blanks;
    for (const TPlacedBand& b : doc.Bands(0))
        if (b.kind == TBandKind::Detail)
            (b.row >= 0 ? rows : blanks) << b.line;
    QCOMPARE(rows, (QList<int>{1, 2, 3, 4, 5}));
    QCOMPARE(blanks, (QList<int>{6, 7, 8, 9}));
}

// With an empty number the dialog works from the record set already open for that page. The
// captions given to its fields are expected as the column headings in place of the field names.
void ReportTemplateTest::reportPageRecordSet()
{
    PrintFixture fx;
    fx.CopyTemplates({u"通用表格"_s, u"日销售报表"_s});
    fx.AddDocument(u"SXCH"_s, u"SX.20240105-00001"_s, 3, u"明日百货"_s);
    Tdm data;
    data.ADOCon.Open(fx.con.Params());
    dm = &data;
    auto reset = qScopeGuard([] { dm = nullptr; });
    data.dsQryDaySale.SetFieldCaption(u"TheUnit"_s, u"客户"_s);
    data.dsQryDaySale.SetFieldCaption(u"BillMoney"_s, u"销售金额"_s);
    data.dsQryDaySale.Open(data.ADOCon, u"SELECT TheUnit, BillMoney FROM SXCH"_s);

    const QStringList texts = previewed([&](TfrmReport& frm) {
                                  // The period has to be set before ShowReport, which is modal and
                                  // builds the preview before it returns.
                                  frm.FBeginDate = QDateTime(QDate(2024, 1, 1), QTime(0, 0));
                                  frm.FEndDate = QDateTime(QDate(2024, 1, 31), QTime(0, 0));
                                  frm.ShowReport(btDayReport, QString());
                              }).PageTexts(0);
    for (const char* s : {"日销售报表", "统计期间：2024-01-01 至 2024-01-31", "客户", "销售金额", "明日百货", "1284.50", "合计"})
        QVERIFY2(texts.contains(QString::fromUtf8(s)), s);
}

JXC_TEST(ReportTemplateTest)

} // namespace tst_ReportTemplateTest
#include "tst_ReportTemplateTest.moc"
