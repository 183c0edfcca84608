// The layout engine: documents laid out over their header and lines into
// pages with blank filler lines, totals and the amount in capital numerals;
// the PDF the preview exports; expressions and display formats; the generic
// table that list and report printouts share; barcodes.
//
// With JXC_PRINT_PNG_DIR set, the printouts are also written there as PNG
// images and PDF files to be looked at.
#include "PrintFixture.h"
#include "printing/ReportEngine.h"
#include "printing/ReportTemplate.h"
#include "support/TestRegistry.h"
#include "TestDirs.h"

#include <QTest>

namespace tst_ReportLayoutTest {

using namespace Qt::StringLiterals;
using namespace printing_test;

namespace {

const QString kCode = u"JH.20240105-00001"_s;

// A detail band with a negative row has no record behind it; it is a blank line that only carries
// its number. The numbers are collected across all pages.
QList<int> fillerLines(const TReportDocument& doc)
{
    QList<int> out;
    for (int p = 0; p < doc.PageCount(); ++p)
        for (const TPlacedBand& b : doc.Bands(p))
            if (b.kind == TBandKind::Detail && b.row < 0)
                out << b.line;
    return out;
}

// Counts records and blank lines alike, one entry per page.
QList<int> rowsPerPage(const TReportDocument& doc)
{
    QList<int> out;
    for (int p = 0; p < doc.PageCount(); ++p) {
        int n = 0;
        for (const TPlacedBand& b : doc.Bands(p))
            n += b.kind == TBandKind::Detail ? 1 : 0;
        out << n;
    }
    return out;
}

int bandsOf(const TReportDocument& doc, int page, TBandKind kind)
{
    int n = 0;
    for (const TPlacedBand& b : doc.Bands(page))
        n += b.kind == kind ? 1 : 0;
    return n;
}

// Does nothing unless the variable is set, so an ordinary run writes no pictures. The folder is
// made when needed and each name gives one PNG and one PDF export.
void writePngs(const TReportDocument& doc, const QString& name)
{
    const QString dir = qEnvironmentVariable("JXC_PRINT_PNG_DIR");
    if (!dir.isEmpty()) {
        QDir().mkpath(dir);
        doc.ExportImages(QDir(dir).filePath(name + u".png"_s), 120);
        doc.ExportPdf(QDir(dir).filePath(name + u".pdf"_s));
    }
}

} // namespace

// There is no shared fixture: a test that needs stored documents or templates makes its own
// PrintFixture, while textAlignment() only parses a template and needs none.
class ReportLayoutTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void documentPages_data();
    void documentPages();
    void documentPdf_data();
    void documentPdf();
    void expressions_data();
    void expressions();
    void genericTable();
    void genericTableProjected();
    void genericTableWithPicture_data();
    void genericTableWithPicture();
    void periodLineOnlyWithPeriod();
    void barcodeDrawsBars();
    void textAlignment_data();
    void textAlignment();

private:
    // A stored document of the kind with `lines` lines, laid out with the template.
    TReportDocument document(PrintFixture& fx, TBillType type, int lines, const QString& templ);
};

TReportDocument ReportLayoutTest::document(PrintFixture& fx, TBillType type, int lines, const QString& templ)
{
    // The base name of the tables is the line table's name without its last two characters; for
    // btCKJH that leaves CKJH, the name other tests hand over directly.
    const QString table = BillTypeInfo(type).lineTable.chopped(2);
    fx.AddDocument(table, kCode, lines);
    fx.OpenDocument(type, table, kCode);
    // Read from the source tree, so the templates tested are the ones under resources and not
    // copies in the fixture's folder.
    const TReportTemplate t = LoadReportTemplate(QStringLiteral(JXC_SOURCE_DIR "/resources/Reports/") + templ + u".jxr"_s);
    return TReportDocument::Build(t, TReportData::FromRunState(&fx.header, &fx.lines));
}

void ReportLayoutTest::documentPages_data()
{
    QTest::addColumn<int>("lines");
    QTest::addColumn<QList<int>>("rows");    // detail bands per page, fillers included
    QTest::addColumn<QList<int>>("fillers"); // line numbers of the blank lines

    QTest::newRow("3 lines: blank lines 4 to 9") << 3 << QList<int>{9} << QList<int>{4, 5, 6, 7, 8, 9};
    QTest::newRow("9 lines: none blank") << 9 << QList<int>{9} << QList<int>{};
    QTest::newRow("10 lines: one full page") << 10 << QList<int>{10} << QList<int>{};
    // The eleventh record goes alone to the second page, which is not filled up with blank lines.
    QTest::newRow("11 lines: a second page") << 11 << QList<int>{10, 1} << QList<int>{};
    QTest::newRow("40 lines: four pages") << 40 << QList<int>{10, 10, 10, 10} << QList<int>{};
}

void ReportLayoutTest::documentPages()
{
    QFETCH(int, lines);
    QFETCH(QList<int>, rows);
    QFETCH(QList<int>, fillers);
    PrintFixture fx;
    const TReportDocument doc = document(fx, btCKJH, lines, u"采购进货"_s);

    QCOMPARE(rowsPerPage(doc), rows);
    QCOMPARE(fillerLines(doc), fillers);
    // The two headings stand once on every page, the summary once and only on the last page.
    for (int p = 0; p < doc.PageCount(); ++p) {
        QCOMPARE(bandsOf(doc, p, TBandKind::PageHeader), 1);
        QCOMPARE(bandsOf(doc, p, TBandKind::ColumnHeader), 1);
        QCOMPARE(bandsOf(doc, p, TBandKind::Summary), p == doc.PageCount() - 1 ? 1 : 0);
    }
    // Every record printed once, in order, numbered on from 1.
    QList<int> printed;
    for (int p = 0; p < doc.PageCount(); ++p)
        for (const TPlacedBand& b : doc.Bands(p))
            if (b.kind == TBandKind::Detail && b.row >= 0) {
                // Rows count from 0 and the printed numbers from 1. The numbering runs on across
                // pages: with 11 records the first line of page two is number 11.
                QCOMPARE(b.line, b.row + 1);
                printed << b.row;
            }
    QCOMPARE(printed.size(), lines);
    QVERIFY(std::is_sorted(printed.begin(), printed.end()));
    // The page's texts: a blank line shows its number and nothing else.
    const QStringList last = doc.PageTexts(doc.PageCount() - 1);
    // The last record has to be on the last page. Both places in the page text take the same
    // number because on that page the page number equals the page count, as in "第 2 页 / 共 2 页" for
    // 11 lines.
    QVERIFY(last.contains(testLine(lines).name));
    QVERIFY(last.contains(u"第 %1 页 / 共 %1 页"_s.arg(doc.PageCount())));
}

// Each row pairs a template with a document kind, and the handler goes with the kind: the purchase
// and its return name one person, the sales and their return another.
void ReportLayoutTest::documentPdf_data()
{
    QTest::addColumn<QString>("templ");
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("lines");
    QTest::addColumn<int>("pages");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("capital"); // the amount due in capital numerals
    QTest::addColumn<QString>("handler");

    // 3 lines: 1284.50 - 50.00 discount; 40 lines: 1284.50 + 10.00 × (4 + … + 40) - 50.00
    const QString three = u"壹仟贰佰叁拾肆元伍角零分"_s;
    // 4 + … + 40 is 814, so the further lines add 8140.00: 1284.50 + 8140.00 - 50.00 = 9374.50.
    const QString forty = u"玖仟叁佰柒拾肆元伍角零分"_s; // 9374.50
    QTest::newRow("purchase, 3 lines") << u"采购进货"_s << int(btCKJH) << 3 << 1 << u"采购进货单"_s << three << u"赵采购"_s;
    QTest::newRow("purchase, 40 lines") << u"采购进货"_s << int(btCKJH) << 40 << 4 << u"采购进货单"_s << forty << u"赵采购"_s;
    QTest::newRow("purchase return") << u"采购退货"_s << int(btCKTH) << 3 << 1 << u"采购退货单"_s << three << u"赵采购"_s;
    QTest::newRow("sale") << u"销售出货"_s << int(btSXCH) << 3 << 1 << u"销售出货单"_s << three << u"钱销售"_s;
    QTest::newRow("sale, layout two") << u"销售出货单二"_s << int(btSXCH) << 3 << 1 << u"销售出货单"_s << three
                                      << u"钱销售"_s;
    QTest::newRow("sale, layout three, 40 lines") << u"销售出货单三"_s << int(btSXCH) << 40 << 4 << u"销售出货单"_s
                                                  << forty << u"钱销售"_s;
    QTest::newRow("sales return") << u"销售退货"_s << int(btSXTH) << 3 << 1 << u"销售退货单"_s << three << u"钱销售"_s;
}

// Goes the whole way from the stored document through the layout to the PDF file, and reads the
// file back as text. The page count is checked against the file and not against the document in
// memory.
void ReportLayoutTest::documentPdf()
{
    QFETCH(QString, templ);
    QFETCH(int, type);
    QFETCH(int, lines);
    QFETCH(int, pages);
    QFETCH(QString, title);
    QFETCH(QString, capital);
    QFETCH(QString, handler);
    PrintFixture fx;
    const TReportDocument doc = document(fx, TBillType(type), lines, templ);
    const QString pdf = fx.app.file(u"printout.pdf"_s);
    doc.ExportPdf(pdf);
    writePngs(doc, u"%1_%2"_s.arg(templ).arg(lines));

    QCOMPARE(PdfPages(pdf), pages);
    const QString text = PdfText(pdf);
    // The strings hold no spaces, even where the printed text has them, such as "第 1 页 / 共 1 页"
    // and the company name; a new entry has to be written in the same way.
    const QStringList expected = {
        title,
        u"O'Neil商贸有限公司"_s, // a quote in the company name prints as it is
        u"华联五金"_s,
        kCode,
        u"测试商品1"_s,
        testLine(lines).name,
        testTotal(lines).Format(u"0.00"_s),
        u"50.00"_s,
        capital,
        u"制单：制单员"_s,
        u"审核：审核员"_s,
        u"经手人："_s + handler,
        u"收货人"_s,
        u"第%1页/共%1页"_s.arg(pages),
    };
    // Reported one by one, so a failure names the text that was not found.
    for (const QString& s : expected)
        QVERIFY2(text.contains(s), qPrintable(s));
    // Prices in "0.00", the line amount 5 × 120.90.
    QVERIFY(text.contains(u"120.90"_s) && text.contains(u"604.50"_s));
}

void ReportLayoutTest::expressions_data()
{
    QTest::addColumn<QString>("content");
    QTest::addColumn<QString>("expected");

    // No format is given after a bar, so the kind of the field decides, here two decimals for
    // money.
    QTest::newRow("field in its kind's format") << u"[主表.BillMoney]"_s << u"1284.50"_s;
    QTest::newRow("exact arithmetic") << u"[主表.BillMoney - 主表.NotGetMoney|money]"_s << u"1234.50"_s;
    // 1284.50 × 2 is 2569.00, and the pattern adds the thousands separator.
    QTest::newRow("number pattern") << u"[主表.BillMoney * 2|#,##0.00]"_s << u"2,569.00"_s;
    QTest::newRow("date pattern") << u"[主表.dDate|yyyy年M月d日]"_s << u"2024年1月5日"_s;
    QTest::newRow("capital numerals") << u"[SmallToBig(主表.BillMoney - 主表.NotGetMoney)]"_s
                                      << u"壹仟贰佰叁拾肆元伍角零分"_s;
    // Places without a value are spelled out with 零: no tens, no units and no tenths in 100.05.
    QTest::newRow("function name in any case") << u"[smalltobig(100.05)]"_s << u"壹佰零拾零元零角伍分"_s;
    // The slash stands outside the brackets, so it is printed as text between the two sums and
    // nothing is divided.
    QTest::newRow("sum of the lines") << u"[Sum(从表.金额)] / [Sum(从表.数量)]"_s << u"1284.50 / 17"_s;
    QTest::newRow("record count and page lines") << u"[RecordCount]/[SumRow]"_s << u"3/10"_s;
    QTest::newRow("the company's particulars")
        << u"[CompanyPhone]|[CompanyFax]|[CompanyMan]|[CompanyEmail]|[CompanyAddress]"_s
        << u"021-12345678|021-87654321|王经理|sales@example.com|上海市黄浦区南京东路 100 号"_s;
    // Inside a text in single quotes a doubled quote stands for one, and + joins texts.
    QTest::newRow("texts joined, quotes doubled") << u"[CompanyName + '（''总店''）']"_s
                                                  << u"O'Neil 商贸有限公司（'总店'）"_s;
    // Doubled brackets print as single ones and start no expression.
    QTest::newRow("literal brackets") << u"[[备注]] [主表.BillCode]"_s << u"[备注] JH.20240105-00001"_s;
    // The result is an empty text, not an error; the angle brackets are literal and show that
    // nothing stands between them.
    QTest::newRow("division by zero prints nothing") << u"<[主表.BillMoney / 0]>"_s << u"<>"_s;
}

void ReportLayoutTest::expressions()
{
    QFETCH(QString, content);
    QFETCH(QString, expected);
    PrintFixture fx;
    fx.AddDocument(u"CKJH"_s, kCode, 3);
    fx.OpenDocument(btCKJH, u"CKJH"_s, kCode);
    QString quoted = content;
    // The template puts the content between double quotes, where a double quote has to be doubled
    // to stay part of the text.
    quoted.replace(u'"', u"\"\""_s);
    const QString text = u"jxr 1\nband title height=10\n  text 0 0 100 10 \"%1\"\n"_s.arg(quoted);
    const TReportDocument doc = TReportDocument::Build(ParseReportTemplate(text, u"t.jxr"_s),
                                                       TReportData::FromRunState(&fx.header, &fx.lines));
    // The template has a single text, so the first text of the page is the evaluated content. If
    // nothing was printed, value() gives an empty string and the comparison fails.
    QCOMPARE(doc.PageTexts(0).value(0), expected);
}

void ReportLayoutTest::genericTable()
{
    PrintFixture fx;
    // A stock view's rows: names and captions as a report page gives them.
    TRecordSet rs;
    // The kind of a field decides its format and whether it is summed: quantity and money columns
    // get a total, the price column does not.
    rs.CreateDataSet({TFieldDef(u"SpCode"_s, TFieldKind::Text, u"商品编码"_s),
                      TFieldDef(u"SpName"_s, TFieldKind::Text, u"商品名称"_s),
                      TFieldDef(u"SpPrice"_s, TFieldKind::Price, u"进货价"_s),
                      TFieldDef(u"SpCount"_s, TFieldKind::Count, u"库存数量"_s),
                      TFieldDef(u"fMoney"_s, TFieldKind::Money, u"库存金额"_s)});
    const int rows = 60;
    // Quantities run from 1 to 60 and amounts are twice that, so the totals are 60 × 61 / 2 = 1830
    // and 3660.
    for (int i = 1; i <= rows; ++i)
        rs.AppendRow({{u"SpCode"_s, u"S%1"_s.arg(i, 5, 10, QLatin1Char('0'))},
                      {u"SpName"_s, u"库存商品%1"_s.arg(i)},
                      {u"SpPrice"_s, QVariant::fromValue(Money::FromInt(7))},
                      {u"SpCount"_s, QVariant::fromValue(Money::FromInt(i))},
                      {u"fMoney"_s, QVariant::fromValue(Money::FromInt(2 * i))}});
    // The record set is left standing in the middle, to show that printing starts at the first row
    // all the same.
    rs.SetCurrentRow(5);
    // Only 库存报表 is loaded by name; it is a stub, so the shared table layout 通用表格 is put beside it.
    fx.CopyTemplates({u"通用表格"_s, u"库存报表"_s});
    const TReportTemplate t = LoadReportTemplate(fx.app.file(u"Reports/库存报表.jxr"_s));
    // One record set serves as both header and lines, since a list has no header record of its
    // own.
    const TReportDocument doc = TReportDocument::Build(t, TReportData::FromRunState(&rs, &rs));
    writePngs(doc, u"stock_report"_s);

    QVERIFY(doc.PageCount() >= 2);
    int printed = 0;
    for (int p = 0; p < doc.PageCount(); ++p) {
        const QStringList texts = doc.PageTexts(p);
        for (const char* caption : {"商品编码", "商品名称", "进货价", "库存数量", "库存金额"})
            QVERIFY2(texts.contains(QString::fromUtf8(caption)), caption);
        // The column captions are looked for on each page, and detail bands are added up over all
        // pages. Blank lines would count too, so a sum of exactly 60 also means that none were
        // added.
        printed += rowsPerPage(doc)[p];
    }
    // Every row once, whatever the current row of the record set.
    QCOMPARE(printed, rows);
    const QStringList first = doc.PageTexts(0);
    QVERIFY(first.contains(u"库存报表"_s)); // the title is the stub's file name
    QVERIFY(first.contains(u"共 60 条记录"_s));
    QVERIFY(first.contains(u"库存商品1"_s));
    // The sums of the quantity and amount columns, not of the prices.
    const QStringList last = doc.PageTexts(doc.PageCount() - 1);
    QVERIFY(last.contains(u"合计"_s));
    QVERIFY(last.contains(u"1830"_s));    // 1 + … + 60 in "0."
    QVERIFY(last.contains(u"3660.00"_s));
    QVERIFY(!last.contains(u"420.00"_s)); // 60 × 7.00
}

// Handed the page's columns, the generic table prints those columns in
// that order under those titles, and sums only the ones marked.
void ReportLayoutTest::genericTableProjected()
{
    PrintFixture fx;
    TRecordSet rs;
    rs.CreateDataSet({TFieldDef(u"SpCode"_s, TFieldKind::Text, u"商品编码"_s),
                      TFieldDef(u"SpClass"_s, TFieldKind::Text, u"类别"_s),
                      TFieldDef(u"SpCount"_s, TFieldKind::Count, u"库存数量"_s),
                      TFieldDef(u"fMoney"_s, TFieldKind::Money, u"库存金额"_s)});
    // The values keep the totals apart: the amounts add up to 12.00, the quantities to 60, which
    // must not appear.
    for (int i = 1; i <= 3; ++i)
        rs.AppendRow({{u"SpCode"_s, u"S%1"_s.arg(i)},
                      {u"SpClass"_s, u"CLS%1"_s.arg(i)},
                      {u"SpCount"_s, QVariant::fromValue(Money::FromInt(10 * i))},
                      {u"fMoney"_s, QVariant::fromValue(Money::FromInt(2 * i))}});
    fx.CopyTemplates({u"通用表格"_s, u"库存报表"_s});
    const TReportTemplate t = LoadReportTemplate(fx.app.file(u"Reports/库存报表.jxr"_s));
    TReportData data = TReportData::FromRunState(&rs, &rs);
    // Each entry gives the field, its title and whether it is summed. A name the record set does
    // not have is left out without an error, even when it is marked for a sum.
    data.detailColumns = {{u"SpCode"_s, u"编码"_s, false}, {u"fMoney"_s, u"金额"_s, true},
                          {u"SpCount"_s, u"数量"_s, false}, {u"NoSuchField"_s, u"无此列"_s, true}};
    const TReportDocument doc = TReportDocument::Build(t, data);
    writePngs(doc, u"stock_report_projected"_s);
    QCOMPARE(doc.PageCount(), 1);
    const QStringList texts = doc.PageTexts(0);
    // The "30" is the quantity of the third row: a column not marked for a sum still prints its
    // values.
    for (const char* shown : {"金额", "编码", "数量", "S1", "30"})
        QVERIFY2(texts.contains(QString::fromUtf8(shown)), shown);
    // The class column was not handed over, so neither its caption nor its values may show. The
    // captions in the record set give way to the titles handed in, and "60" would be the sum of
    // the unmarked quantities.
    for (const char* gone : {"类别", "CLS1", "库存数量", "库存金额", "无此列", "60"})
        QVERIFY2(!texts.contains(QString::fromUtf8(gone)), gone);
    QVERIFY(texts.contains(u"12.00"_s)); // 2 + 4 + 6
    // Titles in the order handed: 编码 left of 金额 left of 数量.
    QList<double> xs;
    // Takes the left edge of the first text equal to each title. A title that was not printed adds
    // nothing, so the size is checked before the edges are compared by index.
    for (const QString& title : {u"编码"_s, u"金额"_s, u"数量"_s})
        for (const TReportItem& it : doc.Items(0))
            if (it.kind == TReportItem::Text && it.text == title) {
                xs << it.rect.x();
                break;
            }
    QCOMPARE(xs.size(), 3);
    QVERIFY(xs[0] < xs[1] && xs[1] < xs[2]);
}

void ReportLayoutTest::genericTableWithPicture_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<QSize>("picture");
    QTest::addColumn<int>("pages");
    QTest::addColumn<int>("picturePage");
    // Both pictures have the same width, so only the height decides. Across the 277 mm between the
    // side margins the low one would be about 62 mm high and the one of 475 pixels about 146 mm.
    // The picture's page is counted from 0.
    QTest::newRow("a low picture under the table") << 3 << QSize(900, 200) << 1 << 0;
    QTest::newRow("a tall picture on a page of its own") << 3 << QSize(900, 475) << 2 << 1;
    // The 40 rows fill two pages, so the picture goes to the third, which has index 2.
    QTest::newRow("after two pages of rows") << 40 << QSize(900, 475) << 3 << 2;
}

// The page's chart under a report: below the table where it fits, else on
// a page of its own under the report's heading, with the page footer and
// counted among the pages.
void ReportLayoutTest::genericTableWithPicture()
{
    QFETCH(int, rows);
    QFETCH(QSize, picture);
    QFETCH(int, pages);
    QFETCH(int, picturePage);
    PrintFixture fx;
    TRecordSet rs;
    rs.CreateDataSet({TFieldDef(u"SpCode"_s, TFieldKind::Text, u"商品编码"_s),
                      TFieldDef(u"fMoney"_s, TFieldKind::Money, u"库存金额"_s)});
    for (int i = 1; i <= rows; ++i)
        rs.AppendRow({{u"SpCode"_s, u"S%1"_s.arg(i)}, {u"fMoney"_s, QVariant::fromValue(Money::FromInt(i))}});
    fx.CopyTemplates({u"通用表格"_s, u"库存报表"_s});
    const TReportTemplate t = LoadReportTemplate(fx.app.file(u"Reports/库存报表.jxr"_s));
    TReportData data = TReportData::FromRunState(&rs, &rs);
    data.picture = QImage(picture, QImage::Format_RGB32);
    // A new QImage of a given size has undefined pixels, so it is filled before it is drawn.
    data.picture.fill(Qt::darkBlue);
    const TReportDocument doc = TReportDocument::Build(t, data);
    writePngs(doc, u"report_with_picture_%1"_s.arg(rows));

    QCOMPARE(doc.PageCount(), pages);
    // The total has to include the picture's page on every page, so the number of pages must be
    // known before a footer is written.
    for (int p = 0; p < pages; ++p)
        QVERIFY2(doc.PageTexts(p).contains(u"第 %1 页 / 共 %2 页"_s.arg(p + 1).arg(pages)),
                 qPrintable(doc.PageTexts(p).join(u'|')));
    const QStringList onPicturePage = doc.PageTexts(picturePage);
    QVERIFY(onPicturePage.contains(u"库存报表"_s));
    QVERIFY(onPicturePage.contains(u"共 %1 条记录"_s.arg(rows)));
    // The picture between the heading and the footer, inside the margins.
    QRectF at, heading, footer;
    // One pass finds all three places. A picture on another page fails at once. The heading is
    // known by its start "共 " and the footer by "第 "; the footer also contains 共, but not at its
    // start.
    for (int p = 0; p < pages; ++p)
        for (const TReportItem& it : doc.Items(p)) {
            if (it.kind == TReportItem::Picture) {
                QCOMPARE(p, picturePage);
                at = it.rect;
            }
            if (p == picturePage && it.kind == TReportItem::Text && it.text.startsWith(u"共 "_s))
                heading = it.rect;
            if (p == picturePage && it.kind == TReportItem::Text && it.text.startsWith(u"第 "_s))
                footer = it.rect;
        }
    // A rectangle still null was never found, and comparing edges with it would tell nothing.
    QVERIFY(!at.isNull() && !heading.isNull() && !footer.isNull());
    // The picture may touch the footer; the tiny allowance only takes up rounding in the
    // floating-point positions.
    QVERIFY2(at.top() >= heading.bottom() && at.bottom() <= footer.top() + 1e-6,
             qPrintable(u"%1..%2 %3 %4"_s.arg(at.top()).arg(at.bottom()).arg(heading.bottom()).arg(footer.top())));
    QVERIFY(at.left() >= 10 - 1e-6 && at.right() <= 287 + 1e-6);
}

void ReportLayoutTest::periodLineOnlyWithPeriod()
{
    PrintFixture fx;
    TRecordSet rs;
    rs.CreateDataSet({TFieldDef(u"UnitName"_s, TFieldKind::Text, u"客户名称"_s)});
    rs.AppendRow({{u"UnitName"_s, u"甲"_s}});
    const TReportTemplate t = LoadReportTemplate(QStringLiteral(JXC_SOURCE_DIR "/resources/Reports/日销售报表.jxr"));
    TReportData data = TReportData::FromRunState(&rs, &rs);

    // Captures the data by reference and builds the document anew on each call, so the second call
    // sees the dates set in between. An empty result means that no text starts with 统计期间.
    auto periodText = [&] {
        for (const QString& s : TReportDocument::Build(t, data).PageTexts(0))
            if (s.startsWith(u"统计期间"_s))
                return s;
        return QString();
    };
    // Without dates the whole line has to be gone, not just the dates in it.
    QCOMPARE(periodText(), QString());
    data.beginDate = QDateTime(QDate(2024, 3, 1), QTime(0, 0));
    data.endDate = QDateTime(QDate(2024, 3, 31), QTime(0, 0));
    QCOMPARE(periodText(), u"统计期间：2024-03-01 至 2024-03-31"_s);
}

void ReportLayoutTest::barcodeDrawsBars()
{
    PrintFixture fx;
    fx.AddDocument(u"CKJH"_s, kCode, 1);
    fx.OpenDocument(btCKJH, u"CKJH"_s, kCode);
    // Gives the share of dark pixels in the middle half of the page's height. On the 40 mm page
    // that is 10 to 30 mm, well inside the barcode, which stands from 5 to 35 mm, so its edges do
    // not count.
    auto darkShare = [&](const QString& data) {
        const QString text = u"jxr 1\npage 100 40\nmargins 0 0 0 0\nband title height=40\n"
                             "  barcode 10 5 80 30 type=code128 \"%1\"\n"_s.arg(data);
        const TReportDocument doc = TReportDocument::Build(ParseReportTemplate(text, u"b.jxr"_s),
                                                           TReportData::FromRunState(&fx.header, &fx.lines));
        const QImage img = doc.PageImage(0, 100);
        int dark = 0, all = 0;
        // Rows are limited to the middle half, but columns cover the full width, with the 10 mm
        // left blank on each side.
        for (int y = img.height() / 4; y < img.height() * 3 / 4; ++y)
            for (int x = 0; x < img.width(); ++x, ++all)
                dark += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
        return double(dark) / all;
    };
    const double bars = darkShare(u"[主表.BillCode]"_s);
    // The barcode takes 80 of the 100 mm of width. A blank page would give 0 and a solid box about
    // 0.8, so a share between 0.15 and 0.7 means bars with gaps between them.
    QVERIFY2(bars > 0.15 && bars < 0.7, qPrintable(QString::number(bars)));
}

// Each direction of a text's alignment is set on its own and keeps the
// other one; a name that is not one of the direction's is refused.
void ReportLayoutTest::textAlignment_data()
{
    QTest::addColumn<QString>("options");
    QTest::addColumn<int>("align"); // -1: refused

    const int left = Qt::AlignLeft, centre = Qt::AlignHCenter, right = Qt::AlignRight;
    const int top = Qt::AlignTop, middle = Qt::AlignVCenter, bottom = Qt::AlignBottom;
    // Each expected value joins one horizontal and one vertical flag, so a direction that was lost
    // or overwritten shows up as a wrong number.
    QTest::newRow("none given") << u""_s << (left | middle);
    QTest::newRow("centre, the default middle kept") << u"align=center"_s << (centre | middle);
    QTest::newRow("bottom, the default left kept") << u"valign=bottom"_s << (left | bottom);
    QTest::newRow("both, letter case ignored") << u"align=RIGHT valign=Top"_s << (right | top);
    // The second align replaces the first and leaves the vertical direction as it was set.
    QTest::newRow("the later of the same direction") << u"align=right align=left valign=bottom"_s << (left | bottom);
    // "middle" is a vertical name and "center" the horizontal one; the two are not
    // interchangeable.
    QTest::newRow("a vertical name for the horizontal") << u"align=middle"_s << -1;
    QTest::newRow("a horizontal name for the vertical") << u"valign=left"_s << -1;
}

void ReportLayoutTest::textAlignment()
{
    QFETCH(QString, options);
    QFETCH(int, align);
    // The options stand between the size of the text and its quoted content.
    const QString text = u"jxr 1\nband title height=10\n  text 0 0 100 10 %1 \"x\"\n"_s.arg(options);
    try {
        const TReportTemplate t = ParseReportTemplate(text, u"a.jxr"_s);
        // Reaching this line means that the template was accepted, which is wrong for a row that
        // expects a refusal.
        QVERIFY2(align >= 0, "refused name taken");
        QCOMPARE(int(t.bands.value(0).objects.value(0).style.align), align);
    } catch (const EReportError& e) {
        // A refusal where an alignment was expected fails with the parser's own message.
        QVERIFY2(align < 0, qPrintable(e.Message()));
        // The refusal has to be about the alignment, so another parse error does not pass for it.
        QVERIFY2(e.Message().contains(u"不认识的对齐方式"_s), qPrintable(e.Message()));
    }
}

JXC_TEST(ReportLayoutTest)

} // namespace tst_ReportLayoutTest
#include "tst_ReportLayoutTest.moc"
