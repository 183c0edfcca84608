// The count-file import of the stocktaking on a real account set: the
// dialog reading counter files into its free rows, checking and clearing
// its grid; the filling of the stocktaking lines from the dialog's rows
// (row i onto line i, one line per goods, what was not taken reported);
// and the whole import as the stocktaking form runs it.
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "documents/CountImport.h"
#include "documents/Unit_ExportInPD.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <memory>

namespace tst_CountImportTest {

using namespace Qt::StringLiterals;
using namespace testing_support;
namespace C = StockCol;

namespace {

// value() is taken without a test, so the text passed must be a valid number; it is meant for
// literals in this test.
Money M(const char* t) { return Money::Parse(QString::fromLatin1(t)).value(); }

void addGoods(const QString& code, const QString& barcode, const char* count, const QString& note = QString())
{
    // The blanks in 'A4 ' and ' 个' matter: rowsLandOnTheirLinesUnknownReported() expects both
    // without them on the grid. Colour, size and unit are the same for all goods added here, while
    // the name is built from the code.
    dm->ADOCon.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpSn, SpColor, SpKg, SpDw, SpNote, SpCount) "
                       "VALUES (:c, :n, :s, '红', 'A4 ', ' 个', :note, :q)"_s,
                       {{u"c"_s, code}, {u"n"_s, u"商品"_s + code}, {u"s"_s, barcode}, {u"note"_s, note},
                        {u"q"_s, QVariant::fromValue(M(count))}});
}

// The grid's lines as "row:code/counted/book/note" for the rows with a code.
QStringList lines(const TBillGridData& g)
{
    QStringList out;
    // Row 0 holds the headings. Rows without a code are left out, so the row number in front of a
    // line is what reveals a gap.
    for (int r = 1; r < g.RowCount(); ++r)
        if (!g.IsBlank(C::Code, r))
            out << u"%1:%2/%3/%4/%5"_s.arg(r)
                       .arg(g.Cells(C::Code, r), g.Cells(C::Counted, r), g.Cells(C::Book, r), g.Cells(C::Note, r));
    return out;
}

TBillGridData stockGrid(int lineRows = 100)
{
    // One row more than the lines asked for, because of the heading row: stockGrid(98) has 98 as
    // its last line.
    TBillGridData g(10, lineRows + 1);
    g.NumberRows();
    return g;
}

// The dialog's rows, barcode and quantity from "row|barcode|qty".
QList<TCountRow> countRows(const QStringList& specs)
{
    QList<TCountRow> out;
    for (const QString& s : specs) {
        // Empty parts are kept and nothing is trimmed, so blanks round a barcode reach the code
        // under test. A spec must contain both bars, even when the quantity is empty, since three
        // parts are read without a check.
        const QStringList p = s.split(u'|');
        out << TCountRow{p[0].toInt(), p[1], p[2]};
    }
    return out;
}

// The dialog's grid as "row:barcode/qty" for the rows with a barcode.
QStringList dialogRows(const TfrmExportInPD& f)
{
    QStringList out;
    // A row counts as filled when either cell holds text. A quantity left behind without a barcode
    // therefore shows up, which clearAsksFirst() depends on.
    for (int r = 1; r < f.strGrid->RowCount(); ++r)
        if (!f.strGrid->Cells(0, r).isEmpty() || !f.strGrid->Cells(1, r).isEmpty())
            out << u"%1:%2/%3"_s.arg(r).arg(f.strGrid->Cells(0, r), f.strGrid->Cells(1, r));
    return out;
}

} // namespace

class CountImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Qt Test calls init() and cleanup() round each test function and each row of a data table, so
    // the tests start from the same five goods and cannot affect one another.
    void init();
    void cleanup();

    // the filling
    void rowsLandOnTheirLinesUnknownReported();
    void oneLinePerGoods();
    void rowsPastTheLastLine();
    void fullWidthCodesStayApart();
    void sumTooLargeLeavesTheGrid();
    void failingLookupLeavesTheGrid();
    void lookupOnTheServer();

    // the dialog
    void dialogAsBuilt();
    void readsFilesIntoFreeRows();
    void fullGridAndUnopenableFile();
    void noSeparatorChosen();
    void confirmChecksTheRows_data();
    void confirmChecksTheRows();
    void clearAsksFirst();

    // the whole import
    void importEndToEnd();
    void importNotConfirmedLeavesTheGrid();

private:
    // Answers the open-file dialog with `path` and records its filter.
    void answerFiles(ModalDriver& d, const QString& path);
    // Answers the whole import as the operator does: `path` in the
    // open-file dialog, then in the count dialog the first separator, 读取
    // and 确定.
    static void answerImport(ModalDriver& d, const QString& path);
    QString writeFile(const QString& name, const QByteArray& bytes);

    std::unique_ptr<FileAccountSet> fx_;
    // Written by the handler that answerFiles() installs, which is why that handler captures this;
    // it stays empty until a file dialog has been answered.
    QStringList filters_;
    // Empty except after lookupOnTheServer() has created its database; cleanup() takes that as the
    // sign that there is one to drop.
    QString pgDb_;
};

void CountImportTest::init()
{
    // Comes first because addGoods() inserts through dm->ADOCon and needs an account set to write
    // to.
    fx_ = std::make_unique<FileAccountSet>();
    // A global, so it is set anew before each test: importEndToEnd() changes it to whole numbers,
    // and the tests after it would otherwise see that.
    gCountSet = u"0.00"_s;
    addGoods(u"S00001"_s, u"6901"_s, "5", u"货架A"_s);
    addGoods(u"S00002"_s, u"6902"_s, "2.5");
    addGoods(u"S00003"_s, u"条码甲"_s, "0");
    // One barcode on two goods, the higher code stored first.
    addGoods(u"S00009"_s, u"6999"_s, "9");
    addGoods(u"S00004"_s, u"6999"_s, "4");
    filters_.clear();
}

void CountImportTest::cleanup()
{
    // Done here and not at the end of the test, because a failed check returns from the test
    // function at once while cleanup() still runs.
    if (!pgDb_.isEmpty())
        PgServer::DropDatabase(pgDb_);
    // Cleared so that the next cleanup() does not try to drop the same database again.
    pgDb_.clear();
    fx_.reset();
}

void CountImportTest::answerFiles(ModalDriver& d, const QString& path)
{
    // The path is captured by value since the handler runs later, when the button is clicked, and
    // callers pass temporary strings. The handler stays in place for further clicks until another
    // replaces it.
    d.onDialog = [this, path](QDialog& dlg) {
        auto* fd = qobject_cast<QFileDialog*>(&dlg);
        // A dialog of another kind is turned away, so an unexpected one cannot pass as a chosen
        // file.
        if (!fd)
            return int(QDialog::Rejected);
        filters_ = fd->nameFilters();
        fd->selectFile(path);
        return int(QDialog::Accepted);
    };
}

void CountImportTest::answerImport(ModalDriver& d, const QString& path)
{
    // One handler serves two nested dialogs. It is entered for the count dialog, and the click on
    // BitBtn1 below opens the file dialog, which enters it a second time and takes the first
    // branch before that click returns.
    d.onDialog = [path](QDialog& dlg) {
        if (auto* fd = qobject_cast<QFileDialog*>(&dlg)) {
            fd->selectFile(path);
            return int(QDialog::Accepted);
        }
        auto* f = qobject_cast<TfrmExportInPD*>(&dlg);
        if (!f)
            return int(QDialog::Rejected);
        // The separator must be set before BitBtn1 is clicked; with none chosen, the dialog asks
        // for one and opens no file dialog.
        f->ComboBox1->setCurrentIndex(0);
        f->BitBtn1->click();
        f->BitBtn2->click();
        // Hands back what BitBtn2 left as the result, so rows that fail the check count as not
        // confirmed.
        return f->result();
    };
}

QString CountImportTest::writeFile(const QString& name, const QByteArray& bytes)
{
    fx_->app().WriteFile(name, bytes);
    return fx_->app().file(name);
}

// --- the filling --------------------------------------------------------------

void CountImportTest::rowsLandOnTheirLinesUnknownReported()
{
    TBillGridData g = stockGrid();
    // What stood in the grid goes.
    g.SetCells(C::Code, 5, u"OLD"_s);
    // A stray text in the number column: the filling has to put the row number 7 back, which is
    // checked below.
    g.SetCells(0, 7, u"x"_s);
    // Four cases in one call: a known barcode, an unknown one, one with a trailing blank that must
    // still match, and a blank one. The last is passed over in silence and counts neither as taken
    // nor as not taken.
    const TCountFillResult r = FillStocktakingFromCounts(
        g, countRows({u"1|6901|3.00"_s, u"2| 0000 |1.00"_s, u"3|6902 |4.50"_s, u"4| |9"_s}),
        CountGoodsLookup(dm->ADOCon), gCountSet, TEngine::File);

    QCOMPARE(lines(g), QStringList({u"1:S00001/3.00/5/货架A"_s, u"3:S00002/4.50/2.5/"_s}));
    QCOMPARE(g.Cells(C::Name, 1), u"商品S00001"_s);
    QCOMPARE(g.Cells(C::Color, 1), u"红"_s);
    QCOMPARE(g.Cells(C::Kg, 1), u"A4"_s);
    QCOMPARE(g.Cells(C::Dw, 1), u"个"_s);
    QVERIFY(g.IsBlank(C::Diff, 1)); // the form computes it
    QCOMPARE(g.Cells(0, 7), u"7"_s);
    QCOMPARE(r.taken, 2);
    QCOMPARE(r.unknownRows, QList<int>({2}));
    QCOMPARE(r.unknownBarcodes, QStringList({u"0000"_s}));
    QCOMPARE(r.notTaken(), 1);
    // The report names the count and the rows.
    QCOMPARE(CountFillReport(r, 100),
             u"盘点机数据中有1行没有导入盘点单：\n第2行的条码找不到对应的商品（共1行），条码：0000。"_s);

    // With nothing left out the report is an empty string, so the caller can tell that there is
    // nothing to show.
    TCountFillResult all;
    all.taken = 3;
    QCOMPARE(CountFillReport(all, 100), QString());
}

void CountImportTest::oneLinePerGoods()
{
    TBillGridData g = stockGrid();
    const TCountFillResult r = FillStocktakingFromCounts(
        g, countRows({u"1|6901|3.00"_s, u"2|6999|1.00"_s, u"3|6901|4.50"_s, u"4|6999|2.00"_s}),
        CountGoodsLookup(dm->ADOCon), gCountSet, TEngine::File);
    // The repeated barcode adds to the first line; the shared barcode names
    // the lowest code.
    QCOMPARE(lines(g), QStringList({u"1:S00001/7.50/5/货架A"_s, u"2:S00004/3.00/4/"_s}));
    QCOMPARE(g.Value(C::Counted, 1), M("7.5"));
    QCOMPARE(r.taken, 4);
    QCOMPARE(r.notTaken(), 0);
}

void CountImportTest::rowsPastTheLastLine()
{
    // Adds goods B001 to B104, four more than the grid has lines.
    for (int i = 1; i <= 104; ++i)
        addGoods(u"B%1"_s.arg(i, 3, 10, QChar(u'0')), u"B%1"_s.arg(i, 3, 10, QChar(u'0')), "1");
    QStringList specs;
    // Rows 1 to 100 each bring new goods and fill the grid completely, which the following groups
    // rely on.
    for (int i = 1; i <= 100; ++i)
        specs << u"%1|B%2|1"_s.arg(i).arg(i, 3, 10, QChar(u'0'));
    for (int i = 101; i <= 104; ++i) // goods already on a line: taken
        specs << u"%1|B%2|2"_s.arg(i).arg(i - 100, 3, 10, QChar(u'0'));
    // Rows 105 to 108 are the known goods B101 to B104, so they fail for want of a line and not
    // for want of goods.
    for (int i = 105; i <= 108; ++i) // goods on no line: past the last line
        specs << u"%1|B%2|1"_s.arg(i).arg(i - 4, 3, 10, QChar(u'0'));
    for (int i = 109; i <= 120; ++i) // no goods
        specs << u"%1|X%2|1"_s.arg(i).arg(i - 108, 2, 10, QChar(u'0'));
    QCOMPARE(specs.size(), 120);

    TBillGridData g = stockGrid();
    const TCountFillResult r = FillStocktakingFromCounts(g, countRows(specs), CountGoodsLookup(dm->ADOCon), u"0."_s, TEngine::File);
    QCOMPARE(lines(g).size(), 100);
    QCOMPARE(g.Cells(C::Counted, 1), u"3"_s);
    QCOMPARE(g.Cells(C::Counted, 4), u"3"_s);
    QCOMPARE(g.Cells(C::Counted, 5), u"1"_s);
    QCOMPARE(g.Cells(C::Code, 100), u"B100"_s);
    // The 100 rows with a line of their own and the 4 added to existing lines; the other 16 are 4
    // past the last line and 12 unknown.
    QCOMPARE(r.taken, 104);
    QCOMPARE(r.pastLastLineRows, QList<int>({105, 106, 107, 108}));
    QCOMPARE(r.unknownRows.size(), 12);
    QCOMPARE(r.unknownBarcodeCount, 12);
    // The barcodes are kept for the report up to ten, while unknownBarcodeCount goes on counting
    // to 12. The report needs both to write the ten followed by 等12个.
    QCOMPARE(r.unknownBarcodes.size(), 10);
    QCOMPARE(r.unknownBarcodes.first(), u"X01"_s);
    QCOMPARE(r.unknownBarcodes.last(), u"X10"_s);
    QCOMPARE(CountFillReport(r, 100),
             u"盘点机数据中有16行没有导入盘点单：\n"
             "第109、110、111、112、113、114、115、116、117、118行等的条码找不到对应的商品（共12行），"
             "条码：X01、X02、X03、X04、X05、X06、X07、X08、X09、X10等12个；\n"
             "第105、106、107、108行超出了盘点单的最后一行（第100行），其商品不在已导入的行中（共4行）。"_s);

    // A grid shortened by deleted lines ends earlier.
    TBillGridData shorter = stockGrid(98);
    const TCountFillResult s =
        FillStocktakingFromCounts(shorter, countRows(specs.mid(0, 100)), CountGoodsLookup(dm->ADOCon), u"0."_s,
                                  TEngine::File);
    QCOMPARE(s.pastLastLineRows, QList<int>({99, 100}));
    QVERIFY(CountFillReport(s, 98).contains(u"第98行"_s));
}

// Codes that a file account set tells apart stay two lines: full-width
// letters as a Chinese input method types them are no letters A to Z.
void CountImportTest::fullWidthCodesStayApart()
{
    addGoods(u"Ａ1"_s, u"7001"_s, "1");
    addGoods(u"ａ1"_s, u"7002"_s, "2");
    TBillGridData g = stockGrid();
    // The two codes differ only in the case of a full-width letter. A comparison folding case for
    // all of Unicode would merge them into one line of 3 + 30 + 1 = 34; kept apart they give 4 and
    // 30.
    const TCountFillResult r =
        FillStocktakingFromCounts(g, countRows({u"1|7001|3"_s, u"2|7002|30"_s, u"3|7001|1"_s}),
                                  CountGoodsLookup(dm->ADOCon), u"0."_s, TEngine::File);
    QCOMPARE(lines(g), QStringList({u"1:Ａ1/4/1/"_s, u"2:ａ1/30/2/"_s}));
    QCOMPARE(r.taken, 3);
}

// Counts of one goods that add up past what a quantity can hold: the grid
// stays as it was, and the import says why in Chinese.
void CountImportTest::sumTooLargeLeavesTheGrid()
{
    TBillGridData g = stockGrid();
    g.SetCells(C::Code, 1, u"KEEP"_s);
    g.SetCells(C::Counted, 1, u"7"_s);
    const QString huge = u"900000000000000"_s;
    // Either quantity fits by itself, and it is their sum that does not. Row 1 is good and comes
    // earlier, yet it is not written either: the sums have to be settled before the grid is
    // touched.
    const TCountFillResult r =
        FillStocktakingFromCounts(g, countRows({u"1|6902|1"_s, u"2|6901|"_s + huge, u"4|6901|"_s + huge}),
                                  CountGoodsLookup(dm->ADOCon), u"0."_s, TEngine::File);
    QCOMPARE(r.error, u"商品S00001的盘点数量（第2行起）加上第4行后超出了可以记录的范围，盘点单没有改变，"
                      "请检查这些行的数量。"_s);
    QCOMPARE(lines(g), QStringList({u"1:KEEP/7//"_s}));

    // The whole import as the stocktaking form runs it.
    const QByteArray line = "6901," + huge.toLatin1() + "\n";
    // The same line twice gives rows 1 and 2 in the dialog, so this message names rows 1 and 2
    // where the one above named 2 and 4.
    const QString path = writeFile(u"huge.txt"_s, line + line);
    ModalDriver d;
    answerImport(d, path);
    QVERIFY(!RunCountImport(dm->ADOCon, g));
    QCOMPARE(lines(g), QStringList({u"1:KEEP/7//"_s}));
    // The last box is the one to look at, as the import shows its warning about overwriting before
    // it.
    QCOMPARE(d.boxTexts().last(), u"商品S00001的盘点数量（第1行起）加上第2行后超出了可以记录的范围，盘点单没有改变，"
                              "请检查这些行的数量。"_s);
    QCOMPARE(d.shown.last().title, u"系统警告"_s);
}

void CountImportTest::failingLookupLeavesTheGrid()
{
    TBillGridData g = stockGrid();
    g.SetCells(C::Code, 1, u"KEEP"_s);
    // The first barcode is found and the second throws, so the failure comes when one row is
    // already resolved. KEEP survives only if the grid is changed after the last lookup.
    TCountGoodsLookup failing = [](const QString& code) -> std::optional<TCountGoods> {
        if (code == u"6902"_s)
            throw EDatabaseError(u"no such table"_s);
        return TCountGoods{u"S00001"_s, {}, {}, {}, {}, {}, Money()};
    };
    // The database error has to reach the caller; it is not turned into an entry of the result.
    QVERIFY_THROWS_EXCEPTION(EDatabaseError,
                             FillStocktakingFromCounts(g, countRows({u"1|6901|1"_s, u"2|6902|1"_s}), failing, u"0."_s,
                                                               TEngine::File));
    QCOMPARE(g.Cells(C::Code, 1), u"KEEP"_s);
}

void CountImportTest::lookupOnTheServer()
{
    JXC_REQUIRE_PG();
    // Stored in the member at once, so the database is dropped even if a later step of this test
    // fails.
    pgDb_ = PgServer::CreateDatabase(u"countimport"_s);
    TAdoConnection con(u"countimport-pg"_s);
    con.Open(PgServer::Params(pgDb_));
    // Leaves the three goods inserted next as the only ones, so the lookup has nothing else to
    // find.
    con.Execute(u"DELETE FROM ZlSpInfo"_s);
    // Three goods share one barcode and the lowest code, P2, is stored neither first nor last, so
    // taking either end of the stored order would be noticed.
    for (const char* code : {"P9", "P2", "P5"})
        con.Execute(u"INSERT INTO ZlSpInfo (SpCode, SpName, SpSn, SpCount) VALUES (:c, :c, '777', :q)"_s,
                    {{u"c"_s, QString::fromLatin1(code)}, {u"q"_s, M("1.2345").toVariant()}});
    TBillGridData g = stockGrid();
    const TCountFillResult r =
        FillStocktakingFromCounts(g, countRows({u"1|777|2"_s, u"2|778|1"_s}), CountGoodsLookup(con), u"0."_s,
                                  con.Engine());
    // The counted quantity follows the format passed in and shows 2, while the stock on the books
    // keeps its four places.
    QCOMPARE(lines(g), QStringList({u"1:P2/2/1.2345/"_s}));
    QCOMPARE(r.unknownBarcodes, QStringList({u"778"_s}));
    // PostgreSQL refuses to drop a database that still has connections, and cleanup() drops this
    // one next.
    con.Close();
}

// --- the dialog ------------------------------------------------------------------

void CountImportTest::dialogAsBuilt()
{
    TfrmExportInPD f;
    f.show();
    QCOMPARE(f.objectName(), u"frmExportInPD"_s);
    QCOMPARE(f.strGrid->horizontalHeader()->height(), 30);
    QCOMPARE(f.windowTitle(), u"盘点机数据导入"_s);
    QCOMPARE(f.size(), QSize(370, 560));
    // Equal minimum and maximum sizes mean the window cannot be resized.
    QCOMPARE(f.minimumSize(), f.maximumSize());
    QCOMPARE(f.ComboBox1->count(), 2);
    QCOMPARE(f.ComboBox1->itemText(0), u"逗号"_s);
    QCOMPARE(f.ComboBox1->itemText(1), u"TAB制表符"_s);
    // Nothing is preselected, so the operator has to pick the separator; noSeparatorChosen()
    // covers what happens without a choice.
    QCOMPARE(f.ComboBox1->currentIndex(), -1);
    // The heading row and 1000 rows for counts, which is what fullGridAndUnopenableFile() fills to
    // the end.
    QCOMPARE(f.strGrid->RowCount(), 1001);
    QCOMPARE(f.strGrid->Cells(0, 0), u"条形码"_s);
    QCOMPARE(f.strGrid->Cells(1, 0), u"数量"_s);
    QCOMPARE(f.strGrid->columnWidth(0), 241);
    QCOMPARE(f.strGrid->columnWidth(1), 88);
    QCOMPARE(f.strGrid->selectionBehavior(), QAbstractItemView::SelectRows);
    QVERIFY(f.strGrid->model()->flags(f.strGrid->model()->index(0, 0)) & Qt::ItemIsEditable);
    QVERIFY(f.edtQty->isReadOnly());
    QCOMPARE(f.edtQty->text(), u"0"_s);
    QCOMPARE(f.BitBtn1->text(), u"导入TXT文件"_s);
    QCOMPARE(f.BitBtn2->text(), u"生成盘点"_s);
    QCOMPARE(f.BitBtn3->text(), u"清空表格"_s);
    QVERIFY(!f.iFlag);
}

void CountImportTest::readsFilesIntoFreeRows()
{
    ModalDriver d;
    TfrmExportInPD f;
    f.show();

    // A GBK file, comma-separated, CR LF lines.
    answerFiles(d, writeFile(u"gbk.txt"_s, "\xCC\xF5\xC2\xEB\xBC\xD7,3\r\n6902,4.5\r\n"));
    f.ComboBox1->setCurrentIndex(0);
    f.BitBtn1->click();
    QCOMPARE(filters_, QStringList({u"txt文本文件 (*.txt)"_s}));
    QCOMPARE(dialogRows(f), QStringList({u"1:条码甲/3.00"_s, u"2:6902/4.50"_s}));
    QCOMPARE(f.edtQty->text(), u"2"_s);
    QCOMPARE(d.boxTexts(), QStringList());

    // The operator clears a barcode; a UTF-8 TAB file (with a byte-order
    // mark, a blank dividing too) fills that row first.
    f.strGrid->SetCells(0, 1, u"  "_s);
    // The literal is split before the digits so that they do not become part of the hex escape in
    // front of them. The first line divides at the TAB, the second at the blank, though TAB is
    // chosen.
    answerFiles(d, writeFile(u"utf8.txt"_s, "\xEF\xBB\xBF\xE7\x9B\x98\xE7\x82\xB9" "1\t7\n\xE7\x9B\x98\xE7\x82\xB9" "2 8\n"));
    f.ComboBox1->setCurrentIndex(1);
    f.BitBtn1->click();
    QCOMPARE(dialogRows(f), QStringList({u"1:盘点1/7.00"_s, u"2:6902/4.50"_s, u"3:盘点2/8.00"_s}));
    // The field adds up the lines read from the files and does not count filled rows: 2 + 2 = 4,
    // although the grid now holds three because row 1 was used twice.
    QCOMPARE(f.edtQty->text(), u"4"_s);
    GrabIfAsked(f, u"frmExportInPD.png"_s);

    // A bad line stops the reading; the line before it stays and counts.
    answerFiles(d, writeFile(u"bad.txt"_s, "X1,1\nX2\nX3,3\n"));
    f.ComboBox1->setCurrentIndex(0);
    f.BitBtn1->click();
    QCOMPARE(dialogRows(f).size(), 4);
    QCOMPARE(f.strGrid->Cells(0, 4), u"X1"_s);
    // The one line before the bad one is added to the sum, 4 + 1; X3 after it is never reached.
    QCOMPARE(f.edtQty->text(), u"5"_s);
    QCOMPARE(d.boxTexts(), QStringList({u"文件第2行缺少条码或数量，读取到此停止。"_s}));
    QCOMPARE(d.shown.last().title, u"错误提示"_s);

    // A cancelled file dialog reads nothing.
    answerFiles(d, QString());
    // Replaces the handler installed just above, so the file dialog is dismissed and no path is
    // chosen.
    d.onDialog = [](QDialog&) { return int(QDialog::Rejected); };
    f.BitBtn1->click();
    QCOMPARE(f.edtQty->text(), u"5"_s);
}

void CountImportTest::fullGridAndUnopenableFile()
{
    ModalDriver d;
    TfrmExportInPD f;
    f.ComboBox1->setCurrentIndex(0);
    QByteArray bytes;
    // Two lines more than the grid has rows, which gives the 2 in the message about lines not
    // imported.
    for (int i = 1; i <= 1002; ++i)
        bytes += "C" + QByteArray::number(i) + ",1\n";
    answerFiles(d, writeFile(u"many.txt"_s, bytes));
    f.BitBtn1->click();
    QCOMPARE(f.strGrid->Cells(0, 1000), u"C1000"_s);
    QCOMPARE(f.edtQty->text(), u"1000"_s);
    QCOMPARE(d.boxTexts(), QStringList({CountNotImportedText(2)}));
    QCOMPARE(d.shown.last().title, u"友情提示"_s);

    // Empties the record of boxes, so that the check for exactly one box concerns the missing file
    // alone.
    d.shown.clear();
    // Frees a row so that the grid is not full when the missing file is tried. The sum in edtQty
    // does not follow this change and stays at 1000.
    f.strGrid->SetCells(0, 1, QString());
    answerFiles(d, fx_->app().file(u"missing.txt"_s));
    f.BitBtn1->click();
    QCOMPARE(d.boxTexts().size(), 1);
    QVERIFY2(d.boxTexts().first().startsWith(u"文件打开失败："_s), qPrintable(d.boxTexts().first()));
    QCOMPARE(f.edtQty->text(), u"1000"_s);
}

void CountImportTest::noSeparatorChosen()
{
    ModalDriver d;
    TfrmExportInPD f;
    f.show();
    QTest::keyClicks(f.ComboBox1, u"Tt"_s); // typing picks nothing
    QCOMPARE(f.ComboBox1->currentIndex(), -1);
    // Installed although it must not be used: should the file dialog open after all, the file
    // would be read, and the checks on the boxes and rows below would fail.
    answerFiles(d, writeFile(u"a.txt"_s, "6901,1\n"));
    f.BitBtn1->click();
    QCOMPARE(d.boxTexts(), QStringList({u"请选择条码与数量之间的分隔符"_s}));
    QCOMPARE(d.shown.size(), 1); // no file dialog
    // After the message the list of separators is dropped down, leading the operator straight to
    // the missing choice.
    QVERIFY(f.ComboBox1->view()->isVisible());
    f.ComboBox1->hidePopup();
    QCOMPARE(dialogRows(f), QStringList());
}

void CountImportTest::confirmChecksTheRows_data()
{
    QTest::addColumn<QStringList>("cells"); // "row|barcode|qty"
    QTest::addColumn<QString>("message");   // empty: confirmed

    // Two rows are bad and the first is the one named; checking ends there.
    QTest::newRow("bad quantity names its row")
        << QStringList({u"1|6901|1"_s, u"3|6902|abc"_s, u"5|6903|x"_s}) << u"第3行的数量不是合法的数字"_s;
    QTest::newRow("a comma is no decimal point") << QStringList({u"2|6901|1,5"_s}) << u"第2行的数量不是合法的数字"_s;
    QTest::newRow("empty quantity") << QStringList({u"4|6901| "_s}) << u"第4行的数量不是合法的数字"_s;
    // A row with a blank barcode is skipped with its quantity unchecked, so abc does no harm. A
    // negative quantity is accepted.
    QTest::newRow("blank barcodes ignored") << QStringList({u"1| |abc"_s, u"2|6901|-1.5"_s}) << QString();
    // A quantity alone is not data: with no barcode in any row, the message is the same as for an
    // empty grid.
    QTest::newRow("no barcode") << QStringList({u"1|  |3"_s}) << u"请导入盘点机的TXT文件数据。"_s;
    QTest::newRow("empty grid") << QStringList() << u"请导入盘点机的TXT文件数据。"_s;
}

void CountImportTest::confirmChecksTheRows()
{
    QFETCH(QStringList, cells);
    QFETCH(QString, message);
    ModalDriver d;
    TfrmExportInPD f;
    for (const TCountRow& r : countRows(cells)) {
        f.strGrid->SetCells(0, r.row, r.barcode);
        f.strGrid->SetCells(1, r.row, r.qty);
    }
    f.BitBtn2->click();
    QCOMPARE(d.boxTexts(), message.isEmpty() ? QStringList() : QStringList({message}));
    QCOMPARE(f.iFlag, message.isEmpty());
    // Rejected is also the result a QDialog starts with, so this shows the refused dialog was not
    // accepted, whereas iFlag and the message show why.
    QCOMPARE(f.result(), message.isEmpty() ? int(QDialog::Accepted) : int(QDialog::Rejected));
}

void CountImportTest::clearAsksFirst()
{
    ModalDriver d;
    TfrmExportInPD f;
    f.ComboBox1->setCurrentIndex(0);
    answerFiles(d, writeFile(u"a.txt"_s, "6901,1\n6902,2\n"));
    f.BitBtn1->click();
    // A quantity without a barcode, put in by hand. It makes the third filled row below, and
    // clearing has to remove it too, while edtQty stays at the 2 lines read.
    f.strGrid->SetCells(1, 9, u"5"_s);

    // The queued answer to the question: false must leave the grid and the sum as they are, and
    // true further down empties both.
    d.answers = {false};
    f.BitBtn3->click();
    QCOMPARE(d.boxTexts(), QStringList({u"确定要清除表格中的数据吗？"_s}));
    QCOMPARE(dialogRows(f).size(), 3);
    QCOMPARE(f.edtQty->text(), u"2"_s);

    d.answers = {true};
    f.BitBtn3->click();
    QCOMPARE(dialogRows(f), QStringList());
    QCOMPARE(f.edtQty->text(), u"0"_s);
    // Clearing spares the heading row.
    QCOMPARE(f.strGrid->Cells(0, 0), u"条形码"_s);
}

// --- the whole import --------------------------------------------------------------

void CountImportTest::importEndToEnd()
{
    gCountSet = u"0."_s;
    const QString path = writeFile(u"count.txt"_s, "6901,12.4\r\n0000,1\r\n6902,3\r\n6901,2\r\n");
    ModalDriver d;
    answerImport(d, path);
    TBillGridData g = stockGrid();
    g.SetCells(C::Code, 2, u"OLD"_s);
    QVERIFY(RunCountImport(dm->ADOCon, g));
    // 12.4 arrives as the count format shows it.
    QCOMPARE(lines(g), QStringList({u"1:S00001/14/5/货架A"_s, u"3:S00002/3/2.5/"_s}));
    // Each count is rounded before it is added: 12.4 becomes 12, and 12 + 2 = 14. Adding first
    // would give 14.4, which shows as 14 as well, so the cell's value is compared and not just its
    // text.
    QCOMPARE(g.Value(C::Counted, 1), M("14"));
    const QStringList shown = d.boxTexts();
    // The warning before the import and the report after it; with every row taken, the report text
    // would be empty.
    QCOMPARE(shown.size(), 2);
    QCOMPARE(shown[0], u"提示：导入盘点机数据将会覆盖当前表格数据。"_s);
    QVERIFY2(shown[1].contains(u"1行没有导入"_s) && shown[1].contains(u"0000"_s), qPrintable(shown[1]));
}

void CountImportTest::importNotConfirmedLeavesTheGrid()
{
    ModalDriver d;
    bool shownDialog = false;
    d.onDialog = [&](QDialog& dlg) {
        // Records that the count dialog itself was reached. Without this, an import that gave up
        // before showing it would pass the checks below.
        shownDialog = qobject_cast<TfrmExportInPD*>(&dlg) != nullptr;
        return int(QDialog::Rejected);
    };
    TBillGridData g = stockGrid();
    g.SetCells(C::Code, 2, u"OLD"_s);
    QVERIFY(!RunCountImport(dm->ADOCon, g));
    QVERIFY(shownDialog);
    QCOMPARE(g.Cells(C::Code, 2), u"OLD"_s);
    // The warning comes before the dialog, and no report follows a dialog that was not confirmed.
    QCOMPARE(d.boxTexts(), QStringList({u"提示：导入盘点机数据将会覆盖当前表格数据。"_s}));
}

JXC_TEST(CountImportTest)

} // namespace tst_CountImportTest
#include "tst_CountImportTest.moc"
