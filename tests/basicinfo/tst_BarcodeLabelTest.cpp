// Barcode labels: goods picked into the label list (those without a barcode
// left out, long names cut to 20 bytes, the barcode kept whole), the counts
// edited in the grid, the expansion into one label per copy with the copies
// of one goods together in list order, the symbology that follows the
// barcode text (checked by zint and read back from a picture by a decoder),
// the warnings, and the labels printed to PDF through the report output
// dialog with the label template.
#include "basicinfo/BarcodeLabelRules.h"
#include "basicinfo/Unit_PrintBarCode.h"
#include "basicinfo/Unit_SelectSp.h"
#include "core/Common.h"
#include "ui/DataGrid.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/MainMenu.h"
#include "printing/PrintFixture.h"
#include "printing/ReportBarcode.h"
#include "printing/ReportPreview.h"
#include "printing/Unit_Report.h"
#include "support/EntrySteps.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "TestDirs.h"

#include <QDir>
#include <QFileDialog>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTest>
#include <memory>
#include <zint.h>

namespace tst_BarcodeLabelTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

const QString kLongName = u"特级东北五常稻花香大米真空包装"_s;           // 15 characters, 30 bytes
const QString kLongSn = u"LOT-2024-0001-ABCDEFGHIJKLMNOPQRSTUVWXYZ"_s; // 40 characters

struct Goods {
    QString code, name, sn;
    int price;
};
// In code order, as the picker lists them: G003 has no barcode.
QList<Goods> goods()
{
    return {{u"G001"_s, u"可乐"_s, u"6901234567892"_s, 3},
            {u"G002"_s, u"橙汁"_s, u"96385074"_s, 5},
            {u"G003"_s, u"散装饼干"_s, u"  "_s, 8},
            {u"G004"_s, kLongName, kLongSn, 60},
            {u"G005"_s, u"牙刷"_s, u"条码一号"_s, 2}};
}

// An account set with the goods, the data module on it and the label
// template in the program folder's Reports.
class LabelDb {
public:
    LabelDb()
    {
        gPriceSet = gMoneySet = u"0.00"_s;
        gCountSet = u"0."_s;
        TConnectionParams p;
        p.fileName = app.CreateAccountSet();
        data.ADOCon.Open(p);
        dm = &data;
        for (const Goods& g : goods())
            data.ADOCon.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpSn, SpKg, SpDw, SpColor, SpPinPai, "
                                "SpOutPrice, SpState, IMCode) VALUES (:c, :n, :s, 'A-1', '个', '红', '金牌', :o, "
                                "'启用', 'PY')"_s,
                                {{u"c"_s, g.code},
                                 {u"n"_s, g.name},
                                 {u"s"_s, g.sn},
                                 {u"o"_s, QVariant::fromValue(Money::FromInt(g.price))}});
        const QString tpl = u"条码.jxr"_s;
        QFile::copy(QStringLiteral(JXC_SOURCE_DIR "/resources/Reports/") + tpl, app.file(u"Reports/"_s + tpl));
    }
    ~LabelDb()
    {
        data.CloseAllRecordSets();
        dm = nullptr;
    }

    TempAppFolder app;
    Tdm data;
};

// Answers the goods picker by choosing its rows (grid order), or cancels it
// when `rows` is empty.
void pickRows(ModalDriver& driver, const QList<int>& rows)
{
    driver.onDialog = [rows](QDialog& d) {
        auto* frm = qobject_cast<TfrmSelectSp*>(&d);
        if (!frm || rows.isEmpty())
            return int(QDialog::Rejected);
        auto* sel = frm->gdGrid->selectionModel();
        sel->clearSelection(); // the picker opens with its first row chosen
        for (int r : rows)
            sel->setCurrentIndex(frm->gdGrid->model()->index(r, 0),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
        frm->btnSelectClick();
        return d.result();
    };
}

QStringList column(const TRecordSet& rs, const QString& field)
{
    QStringList out;
    for (int r = 0; r < rs.RecordCount(); ++r)
        out << rs.FieldAt(r, field).AsString();
    return out;
}

// Types a value into the list's grid cell as the operator would.
bool typeInto(TfrmPrintBarCode& frm, int row, const QString& field, const QString& text)
{
    const auto& cols = TBarCodeListModel::Columns();
    for (int c = 0; c < cols.size(); ++c)
        if (cols[c].field == field)
            return frm.DBGridEh1->model()->setData(frm.DBGridEh1->model()->index(row, c), text);
    return false;
}

// The picture of one barcode drawn by the report layer: white around the
// bars (the quiet zone a reader needs), four pixels per module or more.
QImage barcodePicture(const QString& text, bool* painted)
{
    QImage img(2600, 360, QImage::Format_RGB32);
    img.fill(Qt::white);
    QPainter p(&img);
    QFont f(u"Noto Sans CJK SC"_s);
    f.setPixelSize(28);
    *painted = PaintBarcode(p, QRectF(200, 30, 2200, 300), u"auto"_s, text, true, f);
    return img;
}

// Reads the barcodes of a picture with zbarimg: "EAN-13:6901234567892".
QStringList decode(const QImage& img, const QString& dir)
{
    const QString png = QDir(dir).filePath(u"code.png"_s);
    img.save(png);
    QProcess z;
    z.start(u"zbarimg"_s, {u"-q"_s, png});
    z.waitForFinished(20000);
    return QString::fromUtf8(z.readAllStandardOutput()).split(u'\n', Qt::SkipEmptyParts);
}

} // namespace

class BarcodeLabelTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void pickerAddsGoodsWithBarcode();
    void copiesInListOrder_data();
    void copiesInListOrder();
    void copiesPerGoodsAreLimited_data();
    void copiesPerGoodsAreLimited();
    void symbologyFollowsText_data();
    void symbologyFollowsText();
    void printWarnings();
    void labelsPrintToPdf();
    void textCutByCodePageBytes_data();
    void textCutByCodePageBytes();
};

void BarcodeLabelTest::pickerAddsGoodsWithBarcode()
{
    LabelDb db;
    QVERIFY(FindMenuCommand(u"TfrmPrintBarCode"_s)); // the goods list's button finds the dialog
    ModalDriver driver;
    {
        TfrmPrintBarCode frm;
        frm.show();
        GrabIfAsked(frm, u"labels-empty.png"_s);
        QCOMPARE(frm.windowTitle(), u"打印条码标签"_s);

        pickRows(driver, {});
        frm.BitBtn3->click();
        QCOMPARE(db.data.cdsBarCode.RecordCount(), 0); // cancelled: nothing added

        pickRows(driver, {0, 2, 3}); // G003 has a blank barcode
        frm.BitBtn3->click();
        QVERIFY(!db.data.dsQrySelectSp.Active()); // the picker's rows are closed after use
        pickRows(driver, {0});
        frm.BitBtn3->click(); // a goods already listed comes again

        const TRecordSet& list = db.data.cdsBarCode;
        QCOMPARE(column(list, u"SpCode"_s), (QStringList{u"G001"_s, u"G004"_s, u"G001"_s}));
        QCOMPARE(column(list, u"SpPrintQty"_s), (QStringList{u"1"_s, u"1"_s, u"1"_s}));
        QCOMPARE(list.FieldAt(1, u"SpName"_s).AsString(), kLongName.left(10)); // 20 bytes
        QCOMPARE(list.FieldAt(1, u"SpSn"_s).AsString(), kLongSn);              // never cut
        QCOMPARE(list.FieldAt(1, u"SpOutPrice"_s).AsMoney(), Money::FromInt(60));
        QCOMPARE(list.FieldAt(0, u"Spkg"_s).AsString(), u"A-1"_s);
        QCOMPARE(list.FieldAt(0, u"IMCode"_s).AsString(), u"PY"_s);
        GrabIfAsked(frm, u"labels-list.png"_s);

        // Typed in the grid: a name is cut as it is copied in, a count that
        // is not a number is refused, the goods records stay as they were.
        QVERIFY(typeInto(frm, 0, u"SpName"_s, u"可口可乐经典装二十四罐整箱"_s));
        QCOMPARE(list.FieldAt(0, u"SpName"_s).AsString(), u"可口可乐经典装二十四"_s);
        QVERIFY(!typeInto(frm, 0, u"SpPrintQty"_s, u"三"_s));
        QVERIFY(typeInto(frm, 0, u"SpPrintQty"_s, u"2.5"_s));
        QCOMPARE(list.FieldAt(0, u"SpPrintQty"_s).AsMoney(), *Money::Parse(u"2.5"_s));
        QCOMPARE(db.data.ADOCon.Scalar(u"SELECT SpName FROM ZlSpInfo WHERE SpCode='G001'"_s).toString(), u"可乐"_s);

        frm.BitBtn4->click();
        QCOMPARE(list.RecordCount(), 0);
        QVERIFY(list.Active());
        pickRows(driver, {1});
        frm.BitBtn3->click();
        QCOMPARE(list.RecordCount(), 1);
        frm.BitBtn2->click();
        QVERIFY(!db.data.cdsBarCode.Active());
    }
    TfrmPrintBarCode again;
    QVERIFY(db.data.cdsBarCode.Active());
    QCOMPARE(db.data.cdsBarCode.RecordCount(), 0); // a new opening starts empty
}

void BarcodeLabelTest::copiesInListOrder_data()
{
    QTest::addColumn<QStringList>("counts");
    QTest::addColumn<QStringList>("labels");
    QTest::newRow("2, 1, 3") << QStringList{u"2"_s, u"1"_s, u"3"_s}
                             << QStringList{u"A"_s, u"A"_s, u"B"_s, u"C"_s, u"C"_s, u"C"_s};
    QTest::newRow("halves to even") << QStringList{u"2.5"_s, u"3.5"_s, u"0.5"_s}
                                    << QStringList{u"A"_s, u"A"_s, u"B"_s, u"B"_s, u"B"_s, u"B"_s};
    QTest::newRow("nothing or less") << QStringList{u"0"_s, u"-2"_s, u"1.4"_s} << QStringList{u"C"_s};
}

void BarcodeLabelTest::copiesInListOrder()
{
    QFETCH(QStringList, counts);
    QFETCH(QStringList, labels);
    TRecordSet list, print;
    CreateLabelSets(list, print);
    const QStringList codes = {u"A"_s, u"B"_s, u"C"_s};
    for (int i = 0; i < codes.size(); ++i)
        list.AppendRow({{u"SpCode"_s, codes[i]},
                        {u"SpName"_s, u"商品"_s + codes[i]},
                        {u"SpSn"_s, u"SN-"_s + codes[i]},
                        {u"SpOutPrice"_s, QVariant::fromValue(Money::FromInt(i + 1))},
                        {u"SpPrintQty"_s, QVariant::fromValue(*Money::Parse(counts[i]))}});
    print.AppendRow({{u"SpCode"_s, u"old"_s}}); // labels of an earlier print go

    QCOMPARE(ExpandLabels(list, print), int(labels.size()));
    QCOMPARE(column(print, u"SpCode"_s), labels);
    for (int r = 0; r < print.RecordCount(); ++r) {
        const QString code = print.FieldAt(r, u"SpCode"_s).AsString();
        QCOMPARE(print.FieldAt(r, u"SpSN"_s).AsString(), u"SN-"_s + code);
        QCOMPARE(print.FieldAt(r, u"SpName"_s).AsString(), u"商品"_s + code);
        QCOMPARE(print.FieldAt(r, u"SpOutPrice"_s).AsMoney(), Money::FromInt(int(codes.indexOf(code)) + 1));
    }
}

void BarcodeLabelTest::copiesPerGoodsAreLimited_data()
{
    QTest::addColumn<QStringList>("counts"); // of G001, G002
    QTest::addColumn<QStringList>("refused"); // the rows named in the warning; empty: printed
    QTest::newRow("9999 each") << QStringList{u"9999"_s, u"9999.4"_s} << QStringList();
    QTest::newRow("9999.5 rounds to 10000") << QStringList{u"9999.5"_s, u"1"_s}
                                            << QStringList{u"G001 可乐：10000份"_s};
    QTest::newRow("both above, one far above")
        << QStringList{u"10001"_s, u"999999999999"_s}
        << QStringList{u"G001 可乐：10001份"_s, u"G002 橙汁：999999999999份"_s};
}

// A count far beyond any roll of labels is refused with the limit named,
// before a single label is made; up to the limit every label is printed.
void BarcodeLabelTest::copiesPerGoodsAreLimited()
{
    QFETCH(QStringList, counts);
    QFETCH(QStringList, refused);
    LabelDb db;
    ModalDriver driver;
    TfrmPrintBarCode frm;
    pickRows(driver, {0, 1});
    frm.BitBtn3->click();
    for (int r = 0; r < counts.size(); ++r)
        QVERIFY(typeInto(frm, r, u"SpPrintQty"_s, counts[r]));
    bool reportOpened = false;
    driver.onDialog = [&](QDialog&) {
        reportOpened = true;
        return int(QDialog::Rejected);
    };
    driver.shown.clear();
    frm.BitBtn1->click();

    const QString refusal = LabelCountRefusal(db.data.cdsBarCode);
    if (refused.isEmpty()) {
        QVERIFY(refusal.isEmpty());
        QVERIFY(reportOpened);
        QCOMPARE(db.data.cdsPrintBarCode.RecordCount(), 2 * kMaxLabelCopies);
        return;
    }
    QCOMPARE(refusal, u"每种商品最多打印9999份标签，下列商品的打印份数超过了9999份，请改小后再打印：\n"_s +
                          refused.join(u'\n'));
    QCOMPARE(driver.titledBoxes(u"|"_s), QStringList{u"系统警告|"_s + refusal});
    QVERIFY(!reportOpened);
    QCOMPARE(db.data.cdsPrintBarCode.RecordCount(), 0);
    // The rule holds without the dialog too: nothing is expanded.
    TRecordSet labels;
    QVERIFY_THROWS_EXCEPTION(EConvertError, ExpandLabels(db.data.cdsBarCode, labels));
    QCOMPARE(labels.RecordCount(), 0);
}

void BarcodeLabelTest::symbologyFollowsText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("type");     // empty: no symbology takes it
    QTest::addColumn<QString>("readBack"); // what a reader makes of the bars
    QTest::newRow("EAN-13") << u"6901234567892"_s << u"ean13"_s << u"EAN-13:6901234567892"_s;
    QTest::newRow("EAN-8") << u"96385074"_s << u"ean8"_s << u"EAN-8:96385074"_s;
    QTest::newRow("EAN-13, blanks around") << u" 6901234567892 "_s << u"ean13"_s << u"EAN-13:6901234567892"_s;
    QTest::newRow("13 digits, wrong check digit") << u"6901234567893"_s << u"code128"_s
                                                  << u"CODE-128:6901234567893"_s;
    QTest::newRow("8 digits, wrong check digit") << u"96385073"_s << u"code128"_s << u"CODE-128:96385073"_s;
    QTest::newRow("12 digits stay as stored") << u"690123456789"_s << u"code128"_s << u"CODE-128:690123456789"_s;
    QTest::newRow("7 digits stay as stored") << u"9638507"_s << u"code128"_s << u"CODE-128:9638507"_s;
    QTest::newRow("letters") << u"AB-12cd"_s << u"code128"_s << u"CODE-128:AB-12cd"_s;
    QTest::newRow("long text") << kLongSn << u"code128"_s << u"CODE-128:"_s + kLongSn;
    QTest::newRow("Chinese") << u"条码一号"_s << QString() << QString();
    QTest::newRow("Chinese among letters") << u"AB条码12"_s << QString() << QString();
    QTest::newRow("blank") << u"   "_s << QString() << QString();
}

void BarcodeLabelTest::symbologyFollowsText()
{
    QFETCH(QString, text);
    QFETCH(QString, type);
    QFETCH(QString, readBack);

    const TBarcodeChoice c = ChooseBarcode(text);
    QCOMPARE(c.type, type);
    QCOMPARE(c.data, text.trimmed());
    QCOMPARE(c.error.isEmpty(), c.Ok());

    // zint's own answer for the chosen symbology: encoded without error, its
    // readable text the whole stored code.
    if (c.Ok()) {
        zint_symbol* sym = ZBarcode_Create();
        sym->symbology = c.type == u"code128"_s ? BARCODE_CODE128 : BARCODE_EANX_CHK;
        sym->input_mode = UNICODE_MODE;
        const QByteArray bytes = c.data.toUtf8();
        const int rc = ZBarcode_Encode(sym, reinterpret_cast<const unsigned char*>(bytes.constData()), int(bytes.size()));
        QString hrt = QString::fromUtf8(reinterpret_cast<const char*>(sym->text));
        ZBarcode_Delete(sym);
        QVERIFY2(rc < ZINT_ERROR, qPrintable(QString::number(rc)));
        QCOMPARE(hrt.remove(u' '), c.data);
    }

    // The bars as the labels draw them, read back.
    bool painted = false;
    const QImage img = barcodePicture(text, &painted);
    QCOMPARE(painted, c.Ok());
    QVERIFY2(!QStandardPaths::findExecutable(u"zbarimg"_s).isEmpty(), "zbarimg missing: run scripts/deps");
    QTemporaryDir dir;
    const QStringList read = decode(img, dir.path());
    QCOMPARE(read, readBack.isEmpty() ? QStringList() : QStringList{readBack});

    // A code no symbology takes is named in the warning before printing.
    TRecordSet list, print;
    CreateLabelSets(list, print);
    list.AppendRow({{u"SpCode"_s, u"G9"_s}, {u"SpName"_s, u"毛巾"_s}, {u"SpSn"_s, text}});
    const QStringList bad = UnprintableBarcodes(list);
    QCOMPARE(bad.size(), c.Ok() ? 0 : 1);
    if (!c.Ok())
        QCOMPARE(bad.first(), u"G9 毛巾：%1（%2）"_s.arg(text.trimmed(), c.error));
}

void BarcodeLabelTest::printWarnings()
{
    LabelDb db;
    ModalDriver driver;
    TfrmPrintBarCode frm;

    frm.BitBtn1->click();
    QCOMPARE(driver.titledBoxes(u"|"_s),
             QStringList{u"系统警告|没有数据可打印，请点击上面的【添加商品】按钮加入需要打印的商品。"_s});

    // G005's barcode is Chinese: named before printing; its label carries the
    // text in a frame and no bars.
    pickRows(driver, {3, 4}); // G004, G005
    frm.BitBtn3->click();
    int pages = -1;
    double darkShare = 1;
    driver.onDialog = [&](QDialog& d) {
        if (auto* rep = qobject_cast<TfrmReport*>(&d)) {
            rep->btnYes->click();
            return rep->result();
        }
        if (auto* preview = qobject_cast<TfrmReportPreview*>(&d)) {
            const TReportDocument& doc = preview->Document();
            pages = doc.PageCount();
            const QImage img = doc.PageImage(1, 200);
            // The barcode box of the template: 5 mm from the left, 22.5 mm down, 50 × 12 mm of bars.
            const double k = 200 / 25.4;
            int dark = 0, all = 0;
            for (int y = int(23 * k); y < int(33 * k); ++y)
                for (int x = int(8 * k); x < int(52 * k); ++x, ++all)
                    dark += qGray(img.pixel(x, y)) < 128 ? 1 : 0;
            darkShare = double(dark) / all;
            return int(QDialog::Rejected);
        }
        return int(QDialog::Rejected);
    };
    driver.shown.clear();
    frm.BitBtn1->click();
    const QStringList shown = driver.titledBoxes(u"|"_s);
    QCOMPARE(shown.size(), 1);
    QCOMPARE(shown.first(), u"系统警告|"_s + UnprintableBarcodeWarning({u"G005 牙刷：条码一号（含有条码不能表示的字符）"_s}));
    QCOMPARE(pages, 2);
    QVERIFY2(darkShare < 0.1, qPrintable(QString::number(darkShare))); // text only, no bars
}

void BarcodeLabelTest::labelsPrintToPdf()
{
    LabelDb db;
    ModalDriver driver;
    TfrmPrintBarCode frm;
    pickRows(driver, {0, 1, 3}); // G001, G002, G004
    frm.BitBtn3->click();
    QVERIFY(typeInto(frm, 0, u"SpPrintQty"_s, u"2"_s));
    QVERIFY(typeInto(frm, 2, u"SpPrintQty"_s, u"3"_s));

    const QString pdf = db.app.file(u"labels.pdf"_s);
    driver.onDialog = [&](QDialog& d) {
        if (auto* rep = qobject_cast<TfrmReport*>(&d)) {
            rep->btnYes->click();
            return rep->result();
        }
        return ExportToPdf(d, pdf).value_or(int(QDialog::Rejected));
    };
    frm.BitBtn1->click();
    QCOMPARE(column(db.data.cdsPrintBarCode, u"SpCode"_s),
             (QStringList{u"G001"_s, u"G001"_s, u"G002"_s, u"G004"_s, u"G004"_s, u"G004"_s}));

    QCOMPARE(printing_test::PdfPages(pdf), 6);
    const struct {
        QString name, code, sn, price;
    } expected[] = {
        {u"可乐"_s, u"G001"_s, u"6901234567892"_s, u"3.00"_s},
        {u"可乐"_s, u"G001"_s, u"6901234567892"_s, u"3.00"_s},
        {u"橙汁"_s, u"G002"_s, u"96385074"_s, u"5.00"_s},
        {kLongName.left(10), u"G004"_s, kLongSn, u"60.00"_s},
        {kLongName.left(10), u"G004"_s, kLongSn, u"60.00"_s},
        {kLongName.left(10), u"G004"_s, kLongSn, u"60.00"_s},
    };
    for (int page = 1; page <= 6; ++page) {
        QProcess p;
        p.start(u"pdftotext"_s, {u"-enc"_s, u"UTF-8"_s, u"-f"_s, QString::number(page), u"-l"_s, QString::number(page),
                                 pdf, u"-"_s});
        p.waitForFinished(30000);
        const QString text = printing_test::NoSpace(QString::fromUtf8(p.readAllStandardOutput()));
        const auto& e = expected[page - 1];
        QVERIFY2(text.contains(e.name), qPrintable(text));
        QVERIFY2(text.contains(u"编码："_s + e.code), qPrintable(text));
        QVERIFY2(text.contains(e.sn), qPrintable(text)); // the whole barcode text
        QVERIFY2(text.contains(u"售价：￥"_s + e.price), qPrintable(text));
        QVERIFY2(text.contains(u"型号：A-1"_s) && text.contains(u"单位：个"_s), qPrintable(text));
    }

    // Pictures of the pages for looking at them.
    if (const QString dir = qEnvironmentVariable("JXC_GRAB_DIR"); !dir.isEmpty())
        QProcess::execute(u"pdftoppm"_s, {u"-r"_s, u"200"_s, u"-png"_s, pdf, QDir(dir).filePath(u"label"_s)});
}

void BarcodeLabelTest::textCutByCodePageBytes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("bytes");
    QTest::addColumn<QString>("kept");
    const QString highHalf(QChar(0xD83D));
    QTest::newRow("empty") << QString() << 20 << QString();
    QTest::newRow("no bytes") << u"abc"_s << 0 << QString();
    QTest::newRow("fewer than none") << u"abc"_s << -1 << QString();
    QTest::newRow("Chinese not split") << u"特级东北"_s << 5 << u"特级"_s;
    QTest::newRow("letter, then Chinese not split") << u"a中b"_s << 2 << u"a"_s;
    QTest::newRow("letter and Chinese") << u"a中b"_s << 3 << u"a中"_s;
    QTest::newRow("the euro sign takes one byte") << u"€中"_s << 1 << u"€"_s;
    QTest::newRow("the euro sign, Chinese not split") << u"€中"_s << 2 << u"€"_s;
    QTest::newRow("the euro sign and Chinese") << u"€中"_s << 3 << u"€中"_s;
    QTest::newRow("a character GBK lacks takes one byte") << u"\u0E01中"_s << 1 << u"\u0E01"_s;
    QTest::newRow("surrogate pair: two bytes, not split") << u"中😀国"_s << 3 << u"中"_s;
    QTest::newRow("surrogate pair kept") << u"中😀国"_s << 4 << u"中😀"_s;
    QTest::newRow("a lone high half goes with the next character") << highHalf + u"中x"_s << 3 << highHalf + u"中"_s;
    QTest::newRow("a lone high half and the next, not split") << highHalf + u"中x"_s << 2 << QString();
    QTest::newRow("a lone high half at the end") << u"a"_s + highHalf << 2 << u"a"_s + highHalf;
    QTest::newRow("a long name at the label's bound") << kLongName << kLabelTextBytes << kLongName.left(10);
    QTest::newRow("fits whole") << u"SP-01 可乐"_s << 20 << u"SP-01 可乐"_s;
}

void BarcodeLabelTest::textCutByCodePageBytes()
{
    QFETCH(QString, text);
    QFETCH(int, bytes);
    QFETCH(QString, kept);
    QCOMPARE(AnsiLeft(text, bytes), kept);
}

JXC_TEST(BarcodeLabelTest)

} // namespace tst_BarcodeLabelTest
#include "tst_BarcodeLabelTest.moc"
