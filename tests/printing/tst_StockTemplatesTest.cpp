// The printouts of the other stock-in, other stock-out and stocktaking
// documents: each template loads and lays out a stored document, header and
// lines as the print kind reads them, into a PDF that shows the title, the
// number, the header fields and every column of a line.
#include "PrintFixture.h"
#include "printing/ReportEngine.h"
#include "printing/ReportTemplate.h"
#include "support/TestRegistry.h"
#include "TestDirs.h"

#include <QTest>

namespace tst_StockTemplatesTest {

using namespace Qt::StringLiterals;
using namespace printing_test;

namespace {

// Runs one test body over three data rows, one for each kind of document. A row brings the
// template name, the kind, the document number and the texts the PDF must hold. The body writes
// goods, a header and two lines with plain SQL, opens the document through the fixture and prints
// it to a PDF. The expected texts repeat values which the body inserts, so the two must be changed
// together.
Money M(const char* text) { return Money::Parse(QString::fromLatin1(text)).value(); }

} // namespace

// Qt Test pairs the slots by name: printout_data fills the table, then printout runs once for each
// row of it.
class StockTemplatesTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void printout_data();
    void printout();
};

void StockTemplatesTest::printout_data()
{
    // The columns must exist before the first newRow, and each row streams its values in their
    // order.
    AddPrintoutColumns();

    // Both stock-in and stock-out lines: 3 × 12.50 and 2 × 7.25, labelled 1
    // and 4; the stocktaking lines count 12 against 10 and 3 against 5.
    const QStringList common = {u"O'Neil商贸有限公司"_s, u"业务日期：2024-01-05"_s, u"经手人：孙仓管"_s,
                                u"制单：制单员"_s, u"审核：审核员"_s, u"摘要说明：月初整理"_s,
                                u"测试商品一"_s, u"S00001"_s, u"6901234500001"_s, u"金牌"_s, u"规格一"_s,
                                u"第1页/共1页"_s};
    // 52.00 is the sum of both line amounts, 37.50 + 14.50, and is expected in figures and in
    // Chinese capitals.
    QTest::newRow("other stock-in")
        << u"商品入库"_s << int(btSPRK) << u"RK.20240105-00001"_s
        << common + QStringList{u"其它入库单"_s, u"单据编号：RK.20240105-00001"_s, u"入库类型：赠品入库"_s,
                                u"入库说明：供应商赠送"_s, u"12.50"_s, u"37.50"_s, u"52.00"_s,
                                u"伍拾贰元零角零分"_s, u"收货人"_s};
    // The type reads 赠品入库 here as well, because the body stores the same InOutType for both kinds.
    QTest::newRow("other stock-out")
        << u"商品出库"_s << int(btSPCK) << u"CK.20240105-00001"_s
        << common + QStringList{u"其它出库单"_s, u"单据编号：CK.20240105-00001"_s, u"出库类型：赠品入库"_s,
                                u"出库说明：供应商赠送"_s, u"12.50"_s, u"37.50"_s, u"52.00"_s,
                                u"伍拾贰元零角零分"_s, u"领货人"_s};
    QTest::newRow("stocktaking")
        << u"库存盘点"_s << int(btKCPD) << u"PD.20240105-00001"_s
        << common + QStringList{u"库存盘点单"_s, u"单据编号：PD.20240105-00001"_s, u"盘点说明：供应商赠送"_s,
                                u"实际库存"_s, u"系统库存"_s, u"损溢数量"_s, u"盘点人"_s};
}

void StockTemplatesTest::printout()
{
    QFETCH(QString, templ);
    QFETCH(int, type);
    QFETCH(QString, code);
    QFETCH(QStringList, expected);
    PrintFixture fx;
    const TBillTypeInfo& info = BillTypeInfo(TBillType(type));
    // Dropping the last two characters turns a line table such as KCPD_2 into its header table,
    // KCPD.
    const QString table = info.lineTable.chopped(2);
    const bool stocktaking = type == btKCPD;
    // The prefix completes the header's column names: PD gives PDMan, PDNote and PDRemark.
    const QString prefix = stocktaking ? u"PD"_s : table.mid(2);

    // Barcode and brand are written only here, not in the document's lines, so finding them in the
    // PDF shows that the goods record was read.
    for (int i = 1; i <= 2; ++i)
        fx.con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpKg, SpSn, SpPinPai) VALUES (:c, :n, :kg, :sn, '金牌')"_s,
                       {{u"c"_s, u"S%1"_s.arg(i, 5, 10, QLatin1Char('0'))},
                        {u"n"_s, i == 1 ? u"测试商品一"_s : u"测试商品二"_s},
                        {u"kg"_s, i == 1 ? u"规格一"_s : u"规格二"_s},
                        {u"sn"_s, u"690123450000%1"_s.arg(i)}});
    const QString extra = stocktaking ? QString() : u", InOutType, BillQty, BillMoney"_s;
    const QString extraValues = stocktaking ? QString() : u", '赠品入库', :q, :m"_s;
    // BillMoney 52 and BillQty 5 match the sums of the lines below; the stocktaking statement
    // names neither :q nor :m.
    fx.con.Execute(u"INSERT INTO %1 (BillCode, dDate, %2Man, %2Note, %2Remark, IsSH, SHMan, OperMan%3) "
                   "VALUES (:c, :d, '孙仓管', '月初整理', '供应商赠送', 1, '审核员', '制单员'%4)"_s
                       .arg(table, prefix, extra, extraValues),
                   {{u"c"_s, code},
                    {u"d"_s, QDateTime(QDate(2024, 1, 5), QTime(0, 0))},
                    {u"q"_s, QVariant::fromValue(M("5"))},
                    {u"m"_s, QVariant::fromValue(M("52"))}});
    struct Line {
        int sh;
        const char *qty, *price, *amount, *pd, *sys, *diff;
    };
    // The labels 1 and 4 leave a gap, so a printout numbering its lines by position would show 2
    // and fail.
    const Line lines[] = {{1, "3", "12.5", "37.5", "12", "10", "2"}, {4, "2", "7.25", "14.5", "3", "5", "-2"}};
    for (int i = 0; i < 2; ++i) {
        const Line& l = lines[i];
        // Both column lists take :v1 to :v3 in order, so their order must match the values bound
        // below: counted, book and difference, or quantity, price and amount.
        const QString cols = stocktaking ? u"SpPdQty, SpSysQty, SpQty"_s : u"SpQty, SpPrice, SpMoney"_s;
        fx.con.Execute(u"INSERT INTO %1 (BillCode, SH, SpCode, SpName, SpColor, SpKg, SpDw, %2, SpNote) "
                       "VALUES (:b, :sh, :c, :n, '蓝', :kg, '箱', :v1, :v2, :v3, :note)"_s
                           .arg(info.lineTable, cols),
                       {{u"b"_s, code},
                        {u"sh"_s, l.sh},
                        {u"c"_s, u"S%1"_s.arg(i + 1, 5, 10, QLatin1Char('0'))},
                        {u"n"_s, i == 0 ? u"测试商品一"_s : u"测试商品二"_s},
                        {u"kg"_s, i == 0 ? u"规格一"_s : u"规格二"_s},
                        {u"v1"_s, QVariant::fromValue(M(stocktaking ? l.pd : l.qty))},
                        {u"v2"_s, QVariant::fromValue(M(stocktaking ? l.sys : l.price))},
                        {u"v3"_s, QVariant::fromValue(M(stocktaking ? l.diff : l.amount))},
                        {u"note"_s, i == 0 ? u"行备注甲"_s : QString()}});
    }
    fx.OpenDocument(TBillType(type), table, code);

    const QString pdf = fx.app.file(u"printout.pdf"_s);
    const TReportDocument doc = fx.PrintDocument(templ, pdf);

    QCOMPARE(PdfPages(pdf), 1);
    const QString text = PdfText(pdf);
    for (const QString& s : expected)
        QVERIFY2(text.contains(s), qPrintable(s));
    QVERIFY(text.contains(u"行备注甲"_s));
    // Each line under its own label (1 and 4), its quantities in the count format.
    const QStringList page = doc.PageTexts(0);
    // Here contains compares whole entries of the list, so "12" does not pass for "1", unlike the
    // substring search in the PDF text above.
    QVERIFY(page.contains(u"1"_s) && page.contains(u"4"_s));
    if (stocktaking) {
        // 15 and 0 are in no line: they are the sums 12 + 3 (also 10 + 5) and 2 - 2.
        for (const char* s : {"12", "10", "3", "5", "-2", "15", "0"})
            QVERIFY2(page.contains(QString::fromLatin1(s)), s);
    } else {
        QVERIFY(page.contains(u"7.25"_s) && page.contains(u"14.50"_s));
    }
}

JXC_TEST(StockTemplatesTest)

} // namespace tst_StockTemplatesTest
#include "tst_StockTemplatesTest.moc"
