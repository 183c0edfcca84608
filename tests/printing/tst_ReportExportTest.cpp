// The preview's page setup and its exports: the texts of a printout placed
// in rows and columns by where they print, that table written as a
// workbook, an HTML page and CSV text, the pages as JPEG and PNG images,
// each read back; another paper with margins for the PDF and the printer,
// the page made smaller to fit inside them.
#include "PrintFixture.h"
#include "basicinfo/Workbook.h"
#include "printing/ReportExport.h"
#include "printing/ReportPageSetup.h"
#include "printing/ReportPreview.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QImageReader>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>

namespace tst_ReportExportTest {

using namespace Qt::StringLiterals;
using namespace printing_test;
using testing_support::ModalDriver;

namespace {

const QString kCode = u"JH.20240105-00001"_s;

// The words of a PDF file with their boxes in points (pdftotext -bbox).
struct PdfWord {
    QString text;
    QRectF box;
};

// Runs pdftotext with "-" as the output file, so the markup comes back on standard output and no
// file is left behind. When the program cannot be started the output is empty and so is the list,
// which the caller sees as too few words. The text of a word is taken as it stands in the markup,
// character entities included.
QList<PdfWord> pdfWords(const QString& pdf)
{
    QProcess p;
    p.start(u"pdftotext"_s, {u"-bbox"_s, u"-enc"_s, u"UTF-8"_s, pdf, u"-"_s});
    p.waitForFinished(60000);
    const QString out = QString::fromUtf8(p.readAllStandardOutput());
    // Static, so the expression is compiled once for all calls. Groups 1 to 4 are the left, top,
    // right and bottom edges and group 5 is the word itself.
    static const QRegularExpression word(
        u"<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"([0-9.]+)\" yMax=\"([0-9.]+)\">([^<]*)</word>"_s);
    QList<PdfWord> words;
    for (auto it = word.globalMatch(out); it.hasNext();) {
        const auto m = it.next();
        // The two corners go in as top left and bottom right. pdftotext counts y downwards from
        // the top of the page, so box.top() is the upper edge, as it is on the printout.
        words.append({m.captured(5), QRectF(QPointF(m.captured(1).toDouble(), m.captured(2).toDouble()),
                                            QPointF(m.captured(3).toDouble(), m.captured(4).toDouble()))});
    }
    return words;
}

// The first page's size in points (pdfinfo).
QSizeF pdfPageSize(const QString& pdf)
{
    QProcess p;
    p.start(u"pdfinfo"_s, {pdf});
    p.waitForFinished(60000);
    // A line such as "Page size: 595.28 x 841.89 pts" gives 595.28 by 841.89. Without that line
    // the result is the invalid size -1 by -1, which no comparison with a real paper size can
    // pass.
    const auto m = QRegularExpression(u"Page size:\\s+([0-9.]+) x ([0-9.]+) pts"_s)
                       .match(QString::fromUtf8(p.readAllStandardOutput()));
    return m.hasMatch() ? QSizeF(m.captured(1).toDouble(), m.captured(2).toDouble()) : QSizeF();
}

// 25.4 makes this a floating-point division: about 2.835 points to the millimetre, so the 210 mm
// width of A4 is 595.28 points.
constexpr double kPtPerMm = 72 / 25.4;

} // namespace

// Qt Test calls init() before and cleanup() after each test function and each row of its data, so
// no test sees the documents or files of another one.
class ReportExportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup() { fx_.reset(); }
    void tableFromPositions();
    void exports_data();
    void exports();
    void exportIntoMissingFolder();
    void pageSetup();
    void pageSetupChoices_data();
    void pageSetupChoices();

private:
    // Opens the purchase's printout in the preview and hands it to `act`;
    // file dialogs get `file`.
    void inPreview(const std::function<void(TfrmReportPreview&)>& act, const QString& file, ModalDriver& driver);
    // Set from init() to cleanup(). Its header and lines are handed to the report by address, so
    // it has to outlive each ShowReport call.
    std::unique_ptr<PrintFixture> fx_;
};

void ReportExportTest::init()
{
    // The order counts: the document is stored under kCode with 3 lines first, and only then
    // opened under the same code. The templates lie in place before a test builds a printout.
    fx_ = std::make_unique<PrintFixture>();
    fx_->CopyTemplates({u"采购进货"_s});
    fx_->AddDocument(u"CKJH"_s, kCode, 3);
    fx_->OpenDocument(btCKJH, u"CKJH"_s, kCode);
}

// One handler answers each dialog that opens while ShowReport runs, nested ones too: the report
// form leads to the preview, and an action triggered by `act` may open a file dialog inside it.
// The driver belongs to the caller, who reads its messages afterwards. The handler holds `act` by
// reference, so it must not be used once this method has returned.
void ReportExportTest::inPreview(const std::function<void(TfrmReportPreview&)>& act, const QString& file,
                                 ModalDriver& driver)
{
    driver.onDialog = [&, file](QDialog& dlg) {
        if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
            // The button is clicked as a user would, and the form's own result is passed on, so
            // the form decides how it closes.
            frm->btnYes->click();
            return frm->result();
        }
        if (auto* preview = qobject_cast<TfrmReportPreview*>(&dlg)) {
            // Everything a test wants from the preview has to happen inside this call; the value
            // returned after it closes the preview.
            act(*preview);
            return int(QDialog::Rejected);
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dlg)) {
            files->selectFile(file);
            return int(QDialog::Accepted);
        }
        // A dialog of some other kind is turned down, so the run goes on and the checks after it
        // decide.
        return int(QDialog::Rejected);
    };
    TfrmReport frm;
    frm.ShowReport(btCKJH, &fx_->header, &fx_->lines);
}

void ReportExportTest::tableFromPositions()
{
    // Tops within 1.5 mm make a row, lefts within 1.5 mm a column; two
    // texts in one cell are joined; blank texts take no place.
    const QString text = u"jxr 1\npage 100 60\nmargins 0 0 0 0\nband title height=30\n"
                         "  text 0 0 40 5 \"标题\"\n"
                         "  text 50 1.2 40 5 \"右边\"\n"
                         "  text 0 8 40 5 \"第二行\"\n"
                         "  text 1 8 40 5 \"挨着\"\n"
                         "  text 51 10.5 40 5 \"下一行\"\n"
                         "  text 80 20 10 5 \" \"\n"_s;
    const TReportDocument doc =
        TReportDocument::Build(ParseReportTemplate(text, u"t.jxr"_s), TReportData::FromRunState(&fx_->header, &fx_->lines));
    const TReportTable t = ReportTable(doc);
    QCOMPARE(t.columns, 2);
    QCOMPARE(t.pages.size(), 1);
    // Every row has as many cells as the table has columns; a place where nothing prints is an
    // empty string.
    const QList<QStringList> expected = {{u"标题"_s, u"右边"_s}, {u"第二行 挨着"_s, QString()}, {QString(), u"下一行"_s}};
    QCOMPARE(t.pages[0], expected);
}

// The action is the object name looked up in the preview, and the file's suffix chooses which
// checks exports() makes.
void ReportExportTest::exports_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<QString>("file");
    QTest::newRow("workbook") << u"actExportXlsx"_s << u"out/采购单.xlsx"_s;
    QTest::newRow("html") << u"actExportHtml"_s << u"out/采购单.html"_s;
    QTest::newRow("csv") << u"actExportCsv"_s << u"out/采购单.csv"_s;
    QTest::newRow("jpeg") << u"actExportJpeg"_s << u"out/采购单.jpg"_s;
    QTest::newRow("png") << u"actExportImage"_s << u"out/采购单.png"_s;
}

void ReportExportTest::exports()
{
    QFETCH(QString, action);
    QFETCH(QString, file);
    const QString path = fx_->app.file(file);
    // The folder is made here because the workbook, HTML and CSV exports do not make one, as
    // exportIntoMissingFolder() shows.
    QDir().mkpath(QFileInfo(path).absolutePath());
    ModalDriver driver;
    QSizeF pageMm;
    inPreview(
        [&](TfrmReportPreview& preview) {
            // Noted while the preview is open; the size of an exported image is worked out from it
            // after the preview has closed.
            pageMm = preview.Document().PageSizeMm();
            preview.findChild<QAction*>(action)->trigger();
        },
        path, driver);
    // On failure the messages shown during the run are printed, since they are what tells why no
    // file was written.
    QVERIFY2(QFileInfo::exists(path), qPrintable(driver.messages().join(u'\n')));
    QVERIFY(driver.messages().last().startsWith(u"已导出"_s));

    const QString suffix = QFileInfo(path).suffix();
    if (suffix == u"xlsx"_s) {
        const auto book = OpenWorkbook(path);
        QCOMPARE(book->SheetNames(), QStringList{u"采购进货单"_s});
        // The sheet keeps only the cells with a value: laid out again in rows.
        QList<TWorkbookRow> rows;
        for (const TWorkbookSheet::Cell& c : book->ReadSheet(0).cells) {
            // A cell at row 2, column 3 makes the list three rows long and that row four cells
            // long, the gaps filled with default cells. The list has to grow before the reference
            // to the row is taken, because appending may move the rows.
            while (rows.size() <= c.row)
                rows.append(TWorkbookRow());
            TWorkbookRow& r = rows[c.row];
            while (r.size() <= c.column)
                r.append(TWorkbookCell());
            r[c.column] = c.value;
        }
        // Finds the first row with a text cell of exactly this text and returns a copy. An empty
        // row means the text was not found, which is why the checks below ask for isEmpty().
        auto rowWith = [&](const QString& s) {
            for (const TWorkbookRow& r : rows)
                for (const TWorkbookCell& c : r)
                    if (c.type == TCellType::Text && c.text == s)
                        return r;
            return TWorkbookRow();
        };
        // Keeps only cells of number type, from left to right. An amount written as text would
        // drop out here, so the comparison also proves that figures are stored as numbers.
        auto numbers = [](const TWorkbookRow& r) {
            QList<double> l;
            for (const TWorkbookCell& c : r)
                if (c.type == TCellType::Number)
                    l << c.number;
            return l;
        };
        const TWorkbookRow line1 = rowWith(u"S00001"_s);
        QVERIFY(!line1.isEmpty());
        QVERIFY(!rowWith(u"测试商品1"_s).isEmpty());
        // The figures fit together: 10 at 50 with a discount factor of 1 stays at 50 and makes
        // 500.
        QCOMPARE(numbers(line1), (QList<double>{1, 10, 50, 1, 50, 500})); // 序号 数量 单价 折扣 折后价 金额
        QVERIFY(!rowWith(u"O'Neil 商贸有限公司"_s).isEmpty());
        // The total row holds the sum before the discount, 1284.50; the capital numerals checked
        // next spell the 1234.50 left after taking off 50.00.
        QVERIFY(numbers(rowWith(u"合    计"_s)).contains(1284.5));
        QVERIFY(!rowWith(u"本单应付（大写）：壹仟贰佰叁拾肆元伍角零分"_s).isEmpty());
    } else if (suffix == u"html"_s || suffix == u"csv"_s) {
        QFile f(path);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray bytes = f.readAll();
        const QString text = QString::fromUtf8(bytes);
        if (suffix == u"html"_s) {
            QVERIFY(text.startsWith(u"<!DOCTYPE html>"_s));
            QVERIFY(text.contains(u"<meta charset=\"utf-8\">"_s));
            QVERIFY(text.contains(u"<title>采购进货单</title>"_s));
            QCOMPARE(text.count(u"<table"_s), 1);
            // The two cells must follow each other directly: code and name are neighbouring
            // columns with no empty cell between them.
            QVERIFY(text.contains(u"<td>S00001</td><td>测试商品1</td>"_s));
            QVERIFY(text.contains(u"<td>本单应付（大写）：壹仟贰佰叁拾肆元伍角零分</td>"_s));
        } else {
            // The byte order mark is looked for in the raw bytes, before decoding can take it
            // away. Spreadsheet programs use it to recognise a CSV file as UTF-8.
            QVERIFY(bytes.startsWith("\xEF\xBB\xBF"));
            const QStringList lines = text.mid(1).split(u"\r\n"_s, Qt::SkipEmptyParts);
            // Two commas make three columns. Every further line must come to the same number, so
            // empty cells have to be written too.
            const int columns = int(lines.first().count(u',')) + 1;
            QString line1;
            for (const QString& l : lines) {
                QCOMPARE(int(l.count(u',')) + 1, columns); // no text holds a comma here
                if (l.contains(u"S00001"_s))
                    line1 = l;
            }
            // Columns that other rows of the page opened leave empty fields in this one. With
            // those removed the line reads in printed order from its number to its amount.
            QStringList fields = line1.split(u',');
            fields.removeAll(QString());
            QCOMPARE(fields.mid(0, 6), (QStringList{u"1"_s, u"S00001"_s, u"测试商品1"_s, u"规格1"_s, u"红"_s, u"个"_s}));
            // CSV keeps the amount as it prints, with two decimals, where the workbook holds the
            // number 500.
            QCOMPARE(fields.last(), u"500.00"_s);
            QVERIFY(text.contains(u"O'Neil 商贸有限公司"_s));
        }
    } else {
        QImageReader reader(path);
        // Qt names the format "jpeg" while the file ends in "jpg", hence the mapping.
        QCOMPARE(QString::fromLatin1(reader.format()), suffix == u"jpg"_s ? u"jpeg"_s : u"png"_s);
        const QImage img = reader.read();
        // The images have 150 dots to the inch: the 241 × 140 mm page becomes 1423 × 827 pixels.
        QCOMPARE(img.size(), QSize(qRound(pageMm.width() * 150 / 25.4), qRound(pageMm.height() * 150 / 25.4)));
        // Something is printed on it: dark pixels in the title area.
        int dark = 0;
        // Only the top quarter is counted. A page left white gives 0, so more than 100 pixels
        // darker than grey level 100 mean that text was drawn.
        for (int y = 0; y < img.height() / 4; ++y)
            for (int x = 0; x < img.width(); ++x)
                dark += qGray(img.pixel(x, y)) < 100 ? 1 : 0;
        QVERIFY(dark > 100);
    }
}

// The folder is not made beforehand. Each export must report that it cannot write the file and
// must not create the folder itself. Each action has its own driver, so the last message belongs
// to that action.
void ReportExportTest::exportIntoMissingFolder()
{
    for (const QString& action : {u"actExportXlsx"_s, u"actExportHtml"_s, u"actExportCsv"_s}) {
        const QString path = fx_->app.file(u"missing/采购单.out"_s);
        ModalDriver driver;
        inPreview([&](TfrmReportPreview& preview) { preview.findChild<QAction*>(action)->trigger(); }, path, driver);
        QVERIFY2(driver.messages().last().startsWith(u"导出失败：不能写入文件"_s), qPrintable(action));
        QVERIFY(!QFileInfo::exists(QFileInfo(path).absolutePath()));
    }
}

void ReportExportTest::pageSetup()
{
    // The purchase prints on 241 × 140 mm; A4 upright with 15 mm margins
    // leaves 180 mm of width: the page is printed at 180/241 inside them.
    const QString pdf = fx_->app.file(u"a4.pdf"_s);
    const QString printed = fx_->app.file(u"printed.pdf"_s);
    ModalDriver driver;
    // Filled while the page setup is open: first the paper shown at the start, then the dialog's
    // result after the refused OK.
    QStringList setupSeen;
    driver.onDialog = [&](QDialog& dlg) {
        if (auto* frm = qobject_cast<TfrmReport*>(&dlg)) {
            frm->btnYes->click();
            return frm->result();
        }
        if (auto* preview = qobject_cast<TfrmReportPreview*>(&dlg)) {
            // The setup comes first because the PDF export and the print that follow have to use
            // the paper and margins chosen in it. Each action opens its dialog from inside this
            // handler, which is then entered again for it.
            preview->actPageSetup->trigger();
            preview->show();
            QTest::qWait(200);
            testing_support::GrabIfAsked(*preview, u"preview-a4.png"_s);
            preview->hide();
            preview->actExportPdf->trigger();
            preview->actPrint->trigger();
            return int(QDialog::Rejected);
        }
        if (auto* setup = qobject_cast<TfrmPageSetup*>(&dlg)) {
            setupSeen << setup->cbbPaper->currentText();
            testing_support::GrabIfAsked(*setup, u"page-setup.png"_s);
            // The paper is found by the page size number stored with the entry, not by its
            // caption.
            setup->cbbPaper->setCurrentIndex(setup->cbbPaper->findData(int(QPageSize::A4)));
            setup->rbPortrait->setChecked(true);
            for (QDoubleSpinBox* e : {setup->edtLeft, setup->edtTop, setup->edtRight, setup->edtBottom})
                e->setValue(15);
            setup->edtBottom->setValue(90);
            setup->edtTop->setValue(90);
            setup->edtRight->setValue(100);
            setup->edtLeft->setValue(100); // 10 mm of width left: refused, the dialog stays
            setup->btnOk->click();
            // Left and right margins of 100 mm leave 210 - 200 = 10 mm. The result is still
            // Rejected here, because the refused OK did not accept the dialog.
            setupSeen << QString::number(setup->result());
            setup->edtLeft->setValue(15);
            setup->edtRight->setValue(15);
            setup->edtTop->setValue(15);
            setup->edtBottom->setValue(15);
            setup->btnOk->click();
            return setup->result();
        }
        if (auto* files = qobject_cast<QFileDialog*>(&dlg)) {
            files->selectFile(pdf);
            return int(QDialog::Accepted);
        }
        if (auto* pd = qobject_cast<QPrintDialog*>(&dlg)) {
            // The dialog's own printer is switched to writing a PDF file, so the print path runs
            // without a real printer and its pages can be read back.
            pd->printer()->setOutputFormat(QPrinter::PdfFormat);
            pd->printer()->setOutputFileName(printed);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    TfrmReport frm;
    frm.ShowReport(btCKJH, &fx_->header, &fx_->lines);

    // value() gives an empty string if the setup never opened, so the comparison fails instead of
    // reading past the end of the list.
    QCOMPARE(setupSeen.value(0), u"报表原样 (241 × 140 毫米)"_s);
    QCOMPARE(setupSeen.value(1), QString::number(int(QDialog::Rejected)));
    QVERIFY(driver.messages().contains(u"页边距太大，纸张上没有可以打印的地方，请减小页边距。"_s));

    for (const QString& file : {pdf, printed}) {
        const QSizeF size = pdfPageSize(file);
        QVERIFY2(qAbs(size.width() - 210 * kPtPerMm) < 1 && qAbs(size.height() - 297 * kPtPerMm) < 1,
                 qPrintable(u"%1: %2 x %3"_s.arg(file).arg(size.width()).arg(size.height())));
        const QList<PdfWord> words = pdfWords(file);
        QVERIFY(words.size() > 20);
        QRectF all;
        for (const PdfWord& w : words)
            all = all.isNull() ? w.box : all.united(w.box);
        // The words must lie between 15 and 195 mm, about 42.5 and 552.8 points, with one point of
        // tolerance. At a scale of 180/241, 150 mm on the paper is (150 - 15) × 241 / 180, or
        // about 181 mm, on the purchase's own page, so text beyond that mark comes from its
        // right-hand part.
        QVERIFY2(all.left() >= 15 * kPtPerMm - 1 && all.right() <= 195 * kPtPerMm + 1,
                 qPrintable(u"%1 … %2"_s.arg(all.left()).arg(all.right())));
        QVERIFY(all.top() >= 15 * kPtPerMm - 1);
        // Made smaller, not cut: the right-hand texts of the page are there.
        QVERIFY(all.right() > 150 * kPtPerMm);
        QVERIFY2(PdfText(file).contains(file == pdf ? u"壹仟贰佰叁拾肆元伍角零分"_s : u"采购进货单"_s), qPrintable(file));
    }
}

void ReportExportTest::pageSetupChoices_data()
{
    QTest::addColumn<int>("paper"); // -1: the report's own page
    QTest::addColumn<bool>("landscape");
    QTest::addColumn<QMarginsF>("margins");
    QTest::addColumn<QRectF>("area"); // mm; null: refused

    const QMarginsF none(0, 0, 0, 0);
    QTest::newRow("own page") << -1 << true << none << QRectF(0, 0, 241, 140);
    QTest::newRow("own page upright") << -1 << false << none << QRectF(0, 0, 140, 241);
    // The area starts at the left and top margins; 210 - 10 - 30 = 170 and 297 - 20 - 40 = 237.
    QTest::newRow("A4 with margins") << int(QPageSize::A4) << false << QMarginsF(10, 20, 30, 40)
                                     << QRectF(10, 20, 170, 237);
    QTest::newRow("A5 landscape") << int(QPageSize::A5) << true << none << QRectF(0, 0, 210, 148);
    // A5 upright is 148 mm wide and the margins take 160, so the width left would be negative.
    QTest::newRow("margins wider than the paper") << int(QPageSize::A5) << false << QMarginsF(80, 0, 80, 0)
                                                  << QRectF();
    // 148 - 60 - 70 leaves 18 mm: a real area, but one below the limit of 20.
    QTest::newRow("less than 20 mm left") << int(QPageSize::A5) << false << QMarginsF(60, 0, 70, 0) << QRectF();
}

void ReportExportTest::pageSetupChoices()
{
    QFETCH(int, paper);
    QFETCH(bool, landscape);
    QFETCH(QMarginsF, margins);
    QFETCH(QRectF, area);
    // The purchase's own page: 140 × 241 mm paper fed sideways.
    const QPageLayout own(QPageSize(QSizeF(140, 241), QPageSize::Millimeter, QString(), QPageSize::ExactMatch),
                          QPageLayout::Landscape, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    const QPageLayout l = MakePageLayout(own, paper, landscape, margins);
    if (area.isNull()) {
        // A refused choice still yields a layout; it is the text from PageLayoutProblem that
        // refuses it, and an empty text means the layout can be used.
        QVERIFY(!PageLayoutProblem(l).isEmpty());
        return;
    }
    QCOMPARE(PageLayoutProblem(l), QString());
    const QRectF got = l.paintRect(QPageLayout::Millimeter);
    QVERIFY2(qAbs(got.left() - area.left()) < 0.1 && qAbs(got.top() - area.top()) < 0.1 &&
                 qAbs(got.width() - area.width()) < 0.2 && qAbs(got.height() - area.height()) < 0.2,
             qPrintable(u"%1 %2 %3 %4"_s.arg(got.left()).arg(got.top()).arg(got.width()).arg(got.height())));
}

JXC_TEST(ReportExportTest)

} // namespace tst_ReportExportTest
#include "tst_ReportExportTest.moc"
