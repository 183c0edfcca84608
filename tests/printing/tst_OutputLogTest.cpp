// The operation log of a document's printouts: the output dialog told which
// document it prints writes a 打印 row for each printout made (its direct
// print, the preview's print) and a 导出 row with the file for each export
// from the preview, for a reviewed document only; closing or cancelling
// writes nothing. On a server account set the same rows come from the
// server's jxc_log_event under the operator's own login.
#include "PrintFixture.h"
#include "core/IniFile.h"
#include "core/OpLog.h"
#include "core/Settings.h"
#include "printing/ReportPreview.h"
#include "printing/ReportPrinters.h"
#include "support/ModalDriver.h"
#include "support/ServerOperators.h"
#include "support/TestRegistry.h"

#include <QFileDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QTest>

namespace tst_OutputLogTest {

using namespace Qt::StringLiterals;
using namespace printing_test;
using testing_support::ModalDriver;

namespace {

const QString kCode = u"JH.20240105-00001"_s;
const QString kPrinter = u"仓库打印机"_s;

class TestPort : public TPrinterPort {
public:
    QStringList PrinterNames() override { return names; }
    void PrintOn(const TReportDocument&, const QString& printer) override { printed << printer; }
    QStringList names;
    QStringList printed;
};

// Drives the output dialog through `steps`:
//   print          直接打印 on the remembered, installed printer
//   dialog-print   直接打印 on a printer not installed: the print dialog, printed
//   dialog-cancel  the same, the print dialog cancelled (then 关闭)
//   close          关闭 without output
//   preview        打印预览; the steps after it run in the preview, which closes at the end:
//   p-print, p-cancel   its print, the print dialog accepted or cancelled
//   p-pdf, p-csv, p-png, p-xlsx, p-html   an export to <dir>/out.<suffix>
//   p-nofile       an export whose file dialog is cancelled
class OutputDriver {
public:
    OutputDriver(QStringList steps, QString dir) : steps_(std::move(steps)), dir_(std::move(dir))
    {
        driver_.onDialog = [this](QDialog& dlg) { return answer(dlg); };
    }

private:
    int answer(QDialog& dlg)
    {
        if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
            const QString first = steps_.value(0);
            if (first == u"preview"_s)
                frm->btnYes->click();
            else if (first != u"close"_s)
                frm->btnPrint->click();
            if (frm->result() == QDialog::Accepted)
                return QDialog::Accepted;
            frm->btnExit->click();
            return frm->result();
        }
        if (auto* preview = qobject_cast<TfrmReportPreview*>(&dlg)) {
            for (const QString& s : steps_.mid(1)) {
                printAccepted_ = s != u"p-cancel"_s;
                fileAccepted_ = s != u"p-nofile"_s;
                suffix_ = s.mid(2);
                if (s == u"p-print"_s || s == u"p-cancel"_s)
                    preview->actPrint->trigger();
                else if (s == u"p-pdf"_s || s == u"p-nofile"_s)
                    preview->actExportPdf->trigger();
                else if (s == u"p-csv"_s)
                    preview->actExportCsv->trigger();
                else if (s == u"p-png"_s)
                    preview->actExportImage->trigger();
                else if (s == u"p-xlsx"_s)
                    preview->actExportXlsx->trigger();
                else if (s == u"p-html"_s)
                    preview->actExportHtml->trigger();
            }
            return QDialog::Rejected;
        }
        if (auto* pd = qobject_cast<QPrintDialog*>(&dlg)) {
            const bool accept = steps_.value(0) == u"dialog-print"_s || (steps_.value(0) == u"preview"_s && printAccepted_);
            if (!accept)
                return QDialog::Rejected;
            pd->printer()->setOutputFormat(QPrinter::PdfFormat);
            pd->printer()->setOutputFileName(dir_ + u"/printed.pdf"_s);
            return QDialog::Accepted;
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dlg)) {
            if (!fileAccepted_)
                return QDialog::Rejected;
            files->selectFile(dir_ + u"/out."_s + (suffix_ == u"nofile"_s ? u"pdf"_s : suffix_));
            return QDialog::Accepted;
        }
        return QDialog::Rejected;
    }

    QStringList steps_;
    QString dir_;
    ModalDriver driver_;
    bool printAccepted_ = true;
    bool fileAccepted_ = true;
    QString suffix_;
};

// The log's rows, oldest first: "action|key|operator" and the 文件 detail
// (its folder cut off) after a blank when there is one.
QStringList OutputRows(TAdoConnection& con, const QString& dir)
{
    QStringList out;
    QSqlQuery q = con.Exec(u"SELECT iID, sAction, sKey, sUserName, sDetail FROM SysLog ORDER BY iID"_s);
    while (q.next()) {
        QString row = QStringList{q.value(1).toString(), q.value(2).toString(), q.value(3).toString()}.join(u'|');
        for (const TLogChange& c : oplog::ParseDetail(q.value(4).toString()))
            row += u' ' + c.field + u'=' + QString(c.newValue).replace(dir + u'/', QString());
        out << row;
    }
    return out;
}

} // namespace

class OutputLogTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        port_ = TestPort();
        port_.names = {kPrinter};
        previous_ = SetPrinterPort(&port_);
        CurUserName = u"张三"_s;
        fx_ = std::make_unique<PrintFixture>();
        fx_->CopyTemplates({u"采购进货"_s});
        TIniFile(SettingsFilePath(AppPath)).WriteString(kSecSysSet, u"Printer"_s, kPrinter);
        dir_ = fx_->app.file(u"out"_s);
        QDir().mkpath(dir_);
    }
    void cleanup()
    {
        SetPrinterPort(previous_);
        fx_.reset();
    }

    void fileRows_data()
    {
        QTest::addColumn<bool>("reviewed");
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("rows");
        const QString print = u"打印|"_s + kCode + u"|张三"_s;
        const QString exported = u"导出|"_s + kCode + u"|张三 文件="_s;
        QTest::newRow("direct print") << true << QStringList{u"print"_s} << QStringList{print};
        QTest::newRow("print dialog, printed") << true << QStringList{u"dialog-print"_s} << QStringList{print};
        QTest::newRow("print dialog cancelled") << true << QStringList{u"dialog-cancel"_s} << QStringList();
        QTest::newRow("dialog closed") << true << QStringList{u"close"_s} << QStringList();
        QTest::newRow("preview closed") << true << QStringList{u"preview"_s} << QStringList();
        QTest::newRow("preview printed twice, cancelled once")
            << true << QStringList{u"preview"_s, u"p-print"_s, u"p-cancel"_s, u"p-print"_s}
            << QStringList{print, print};
        QTest::newRow("every export")
            << true
            << QStringList{u"preview"_s, u"p-pdf"_s, u"p-png"_s, u"p-xlsx"_s, u"p-html"_s, u"p-csv"_s}
            << QStringList{exported + u"out.pdf"_s, exported + u"out.png"_s, exported + u"out.xlsx"_s,
                           exported + u"out.html"_s, exported + u"out.csv"_s};
        QTest::newRow("export's file dialog cancelled")
            << true << QStringList{u"preview"_s, u"p-nofile"_s} << QStringList();
        QTest::newRow("draft printed") << false << QStringList{u"print"_s} << QStringList();
        QTest::newRow("draft previewed, printed and exported")
            << false << QStringList{u"preview"_s, u"p-print"_s, u"p-pdf"_s} << QStringList();
    }
    void fileRows()
    {
        QFETCH(bool, reviewed);
        QFETCH(QStringList, steps);
        QFETCH(QStringList, rows);
        fx_->AddDocument(u"CKJH"_s, kCode, 3);
        if (!reviewed)
            fx_->con.Execute(u"UPDATE CKJH SET IsSH = 0"_s);
        fx_->OpenDocument(btCKJH, u"CKJH"_s, kCode);
        fx_->con.Execute(u"DELETE FROM SysLog"_s);
        if (steps.contains(u"dialog-print"_s) || steps.contains(u"dialog-cancel"_s))
            port_.names = {u"财务室打印机"_s}; // the remembered one is gone: the print dialog asks

        {
            OutputDriver driver(steps, dir_);
            TfrmReport frm;
            frm.LogOutputOf(fx_->con, u"CKJH"_s, kCode);
            frm.ShowReport(btCKJH, &fx_->header, &fx_->lines);
        }
        QCOMPARE(OutputRows(fx_->con, dir_), rows);
        if (steps == QStringList{u"print"_s})
            QCOMPARE(port_.printed, QStringList{kPrinter});
    }

    // Without being told the document, the dialog logs nothing (a report
    // page's printout).
    void untoldDialogLogsNothing()
    {
        fx_->AddDocument(u"CKJH"_s, kCode, 3);
        fx_->OpenDocument(btCKJH, u"CKJH"_s, kCode);
        fx_->con.Execute(u"DELETE FROM SysLog"_s);
        {
            OutputDriver driver({u"preview"_s, u"p-print"_s, u"p-pdf"_s}, dir_);
            TfrmReport frm;
            frm.ShowReport(btCKJH, &fx_->header, &fx_->lines);
        }
        QCOMPARE(OutputRows(fx_->con, dir_), QStringList());
        QVERIFY(QFile::exists(dir_ + u"/out.pdf"_s));
    }

    // On the server: the rows written by jxc_log_event, with the name of
    // the operator whose login prints.
    void serverRows()
    {
        JXC_REQUIRE_PG();
        testing_support::TServerOperators server;
        QString error;
        QVERIFY2(server.Make(u"outlog"_s, &error), qPrintable(error));
        server.Add(u"clerk"_s, u"营业员"_s);
        TAdoConnection& o = server.Owner();
        o.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('G1', '螺丝')"_s);
        o.Execute(u"INSERT INTO CKJH (BillCode, dDate, BillMoney, IsSH) VALUES "
                  "('R1', '2026-12-16 09:00:00', 25000, 1), ('P2', '2026-12-17 09:00:00', 25000, 0)"_s);
        o.Execute(u"INSERT INTO CKJH_2 (BillCode, SH, SpCode, SpQty, SpPrice, JKPrice, SpMoney) VALUES "
                  "('R1', 1, 'G1', 10000, 25000, 25000, 25000), ('P2', 1, 'G1', 10000, 25000, 25000, 25000)"_s);
        o.Execute(u"DELETE FROM SysLog"_s);

        auto clerk = server.Login(u"clerk"_s);
        for (const QString& code : {u"R1"_s, u"P2"_s}) {
            TRecordSet header, lines;
            header.Open(*clerk, u"SELECT * FROM CKJH WHERE BillCode = :sCode"_s, {{u"sCode"_s, code}});
            OpenBillLines(btCKJH, lines, *clerk, code);
            OutputDriver driver({u"preview"_s, u"p-print"_s, u"p-csv"_s}, dir_);
            TfrmReport frm;
            frm.LogOutputOf(*clerk, u"CKJH"_s, code);
            frm.ShowReport(btCKJH, &header, &lines);
        }
        QCOMPARE(OutputRows(o, dir_), (QStringList{u"打印|R1|营业员"_s, u"导出|R1|营业员 文件=out.csv"_s}));
    }

private:
    std::unique_ptr<PrintFixture> fx_;
    TestPort port_;
    TPrinterPort* previous_ = nullptr;
    QString dir_;
};

JXC_TEST(OutputLogTest)

} // namespace tst_OutputLogTest
#include "tst_OutputLogTest.moc"
