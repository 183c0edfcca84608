// Spreadsheet import: the .xls and .xlsx readers give the same typed rows
// (numbers, dates in both date systems, text with leading zeros, Chinese
// names); goods, partners and employees are imported in one transaction,
// and a duplicate code, an empty name or a cell the table cannot take
// rolls back the whole run on both engines; files that are no readable
// workbook are refused; the three dialogs as the operator sees them, the
// reading of a sheet stopped by 取消 and a sheet at the size bound.
#include "basicinfo/SpreadsheetImport.h"
#include "basicinfo/Unit_ExcelToCustom.h"
#include "basicinfo/Unit_ExcelToEmp.h"
#include "basicinfo/Unit_ExcelToSp.h"
#include "basicinfo/Workbook.h"
#include "core/Common.h"
#include "ui/DataGrid.h"
#include "ui/FormRoutines.h"
#include "core/Progress.h"
#include "core/RunState.h"
#include "core/UnitDm.h"
#include "framework/MainMenu.h"
#include "support/EngineRows.h"
#include "support/Fixtures.h"
#include "support/Grab.h"
#include "support/RecordEditors.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"
#include "support/ZipPart.h"
#include "TestDirs.h"

#include <QComboBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLabel>
#include <QElapsedTimer>
#include <QPushButton>
#include <QSqlQuery>
#include <QScopeGuard>
#include <QTest>

#include <ctime>
#include <xlsxwriter.h>

namespace tst_SpreadsheetImportTest {

using namespace Qt::StringLiterals;
using namespace testing_support;

namespace {

// --- the workbooks ------------------------------------------------------------

const QStringList kGoodsTitles = {u"商品编码"_s, u"商品名称"_s, u"条码"_s, u"进价"_s, u"售价"_s, u"上限"_s};
// The order is the column order A to E of the sheet, and empChoices refers to the same titles, so
// a change here has to be made there too.
const QStringList kEmpTitles = {u"工号"_s, u"姓名"_s, u"电话"_s, u"入职日期"_s, u"备注"_s};
// Midnight makes this a plain day: the readers must give it as 2024-03-05, without a time.
const QDateTime kDay(QDate(2024, 3, 5), QTime(0, 0));
const QDateTime kStamp(QDate(2023, 12, 31), QTime(14, 30));

// The one workbook kept with the sources, because the writers here make only .xlsx. It is opened
// in place, so a test that needs damaged bytes must change a copy.
QString fixtureXls() { return QStringLiteral(JXC_SOURCE_DIR "/tests/basicinfo/data/import.xls"); }

// The rows of tests/basicinfo/data/import.xls written with libxlsxwriter
// (shared strings, a built-in and a custom date format, the 1900 system).
void writeXlsx(const QString& path)
{
    // The workbook owns its sheets and formats; none of them may be used after workbook_close,
    // which writes the file and frees them together.
    lxw_workbook* wb = workbook_new(path.toUtf8().constData());
    lxw_format* day = workbook_add_format(wb);
    format_set_num_format_index(day, 14);
    lxw_format* stamp = workbook_add_format(wb);
    // The quoted characters are literal text within the date format. A reader has to recognise the
    // cell as a date from the remaining letters.
    format_set_num_format(stamp, "yyyy\"年\"m\"月\"d\"日\" hh:mm:ss");
    // The UTF-8 bytes are a temporary that lives until the call ends, which is long enough for the
    // library to take the text.
    auto str = [](lxw_worksheet* ws, int r, int c, const QString& s) {
        worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), s.toUtf8().constData(), nullptr);
    };
    // The order in which the sheets are added is the order in which ReadSheet counts them: goods
    // 0, employees 1.
    lxw_worksheet* g = workbook_add_worksheet(wb, "商品");
    for (int c = 0; c < kGoodsTitles.size(); ++c)
        str(g, 0, c, kGoodsTitles[c]);
    // Written as text, since a number cell would lose the leading zeros; the import must store
    // 007.
    str(g, 1, 0, u"007"_s);
    str(g, 1, 1, u"可口可乐"_s);
    // Thirteen digits still fit a double exactly, so the reader has to give 6901234567890 without
    // an exponent or a fraction.
    worksheet_write_number(g, 1, 2, 6901234567890.0, nullptr);
    worksheet_write_number(g, 1, 3, 2.5, nullptr);
    worksheet_write_number(g, 1, 4, 3, nullptr);
    // Has a name and a price but no code. It counts as a row with a value and is the one the
    // import reports as skipped.
    str(g, 2, 1, u"空编码"_s);
    worksheet_write_number(g, 2, 3, 1, nullptr);
    // A code typed as a number has to become the text 1001. The same row holds its price as the
    // text 4.25, which the import must accept as a number.
    worksheet_write_number(g, 3, 0, 1001, nullptr);
    str(g, 3, 1, u"雪碧"_s);
    str(g, 3, 2, u"0690"_s);
    str(g, 3, 3, u"4.25"_s);
    worksheet_write_number(g, 3, 4, 5.5, nullptr);
    worksheet_write_number(g, 3, 5, 100, nullptr);

    lxw_worksheet* e = workbook_add_worksheet(wb, "职员");
    for (int c = 0; c < kEmpTitles.size(); ++c)
        str(e, 0, c, kEmpTitles[c]);
    str(e, 1, 0, u"0012"_s);
    str(e, 1, 1, u"张三"_s);
    worksheet_write_number(e, 1, 2, 13800138000.0, nullptr);
    lxw_datetime d1{2024, 3, 5, 0, 0, 0};
    worksheet_write_datetime(e, 1, 3, &d1, day);
    str(e, 1, 4, u"备注一"_s);
    // The zero-based row 2 is left out on purpose, so the sheet's third row is empty and the row
    // numbers read back are 2, 4 and 5.
    str(e, 3, 1, u"无工号"_s);
    worksheet_write_number(e, 3, 2, 1.5, nullptr);
    worksheet_write_number(e, 4, 0, 15, nullptr);
    str(e, 4, 1, u"李四"_s);
    str(e, 4, 2, u"010-88886666"_s);
    lxw_datetime d2{2023, 12, 31, 14, 30, 0};
    worksheet_write_datetime(e, 4, 3, &d2, stamp);
    // The spaces around the note belong to the value and must survive the reading and the import.
    str(e, 4, 4, u"  留言  "_s);
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
}

// A package made by hand as other programs write it: inline strings (one
// with a phonetic guide), cells without "t", the 1904 date system, the
// built-in Chinese date format 31 and a custom format with a locale
// bracket and quoted text; the sheets in workbook order unlike the part
// names.
void writeHandXlsx(const QString& path)
{
    // The preserve mark declares the spaces around the text as content, which the note of 李四
    // needs. The text goes into the XML without escaping, so it must not contain markup
    // characters.
    auto is = [](const QString& ref, const QString& text) {
        return u"<c r=\"%1\" t=\"inlineStr\"><is><t xml:space=\"preserve\">%2</t></is></c>"_s.arg(ref, text);
    };
    // The style is a zero-based index into cellXfs of styles.xml: 0 is plain, 1 the built-in date
    // format and 2 the custom one. Without a date style the reader would see a bare number.
    auto num = [](const QString& ref, const QString& v, int style = 0) {
        return u"<c r=\"%1\" s=\"%2\"><v>%3</v></c>"_s.arg(ref).arg(style).arg(v);
    };
    // In the 1904 system 1 January 1904 is day 0, so the serial is the plain count of days from
    // there: 5 March 2024 is 43894. Read by the 1900 system, the same number would give a day
    // about four years earlier.
    const QDate epoch(1904, 1, 1);
    const QString day = QString::number(epoch.daysTo(kDay.date()));
    // The whole part is the day and the fraction the time: 43829 and 14.5 / 24 give
    // 43829.6041666667. Ten decimals keep the error far below a second, so the time reads back as
    // 14:30:00.
    const QString stamp = QString::number(double(epoch.daysTo(kStamp.date())) + 14.5 / 24.0, 'f', 10);
    auto sheet = [](const QString& rows) {
        return (u"<?xml version=\"1.0\" encoding=\"UTF-8\"?><worksheet "
                "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"_s +
                rows + u"</sheetData></worksheet>"_s)
            .toUtf8();
    };
    // The column letter is the title's index added to A, which holds for up to 26 columns.
    QString goods = u"<row r=\"1\">"_s;
    for (int c = 0; c < kGoodsTitles.size(); ++c)
        goods += is(QChar(u'A' + c) + u"1"_s, kGoodsTitles[c]);
    // Empty cells are left out altogether: row 3 has just B3 and D3. The reader must place a value
    // by its cell reference and not by its position among the cells of the row.
    goods += u"</row><row r=\"2\">"_s + is(u"A2"_s, u"007"_s) + is(u"B2"_s, u"可口可乐"_s) +
             num(u"C2"_s, u"6901234567890"_s) + num(u"D2"_s, u"2.5"_s) + num(u"E2"_s, u"3"_s) +
             u"</row><row r=\"3\">"_s + is(u"B3"_s, u"空编码"_s) + num(u"D3"_s, u"1"_s) + u"</row><row r=\"4\">"_s +
             num(u"A4"_s, u"1001"_s) + is(u"B4"_s, u"雪碧"_s) + is(u"C4"_s, u"0690"_s) + is(u"D4"_s, u"4.25"_s) +
             num(u"E4"_s, u"5.5"_s) + num(u"F4"_s, u"100"_s) + u"</row>"_s;
    QString emp = u"<row r=\"1\">"_s;
    for (int c = 0; c < kEmpTitles.size(); ++c)
        emp += is(QChar(u'A' + c) + u"1"_s, kEmpTitles[c]);
    // The name in B2 is split into two runs, 张 and 三, which must be joined, while the phonetic
    // text beside them must not become part of it. Row 3 is present as an empty element and has to
    // be passed over like a row that is absent.
    emp += u"</row><row r=\"2\">"_s + is(u"A2"_s, u"0012"_s) +
           u"<c r=\"B2\" t=\"inlineStr\"><is><r><t>张</t></r><r><t>三</t></r>"
           "<rPh sb=\"0\" eb=\"2\"><t>zhangsan</t></rPh></is></c>"_s +
           num(u"C2"_s, u"13800138000"_s) + num(u"D2"_s, day, 1) + is(u"E2"_s, u"备注一"_s) +
           u"</row><row r=\"3\"/><row r=\"4\">"_s + is(u"B4"_s, u"无工号"_s) + num(u"C4"_s, u"1.5"_s) +
           u"</row><row r=\"5\">"_s + num(u"A5"_s, u"15"_s) + is(u"B5"_s, u"李四"_s) + is(u"C5"_s, u"010-88886666"_s) +
           num(u"D5"_s, stamp, 2) + is(u"E5"_s, u"  留言  "_s) + u"</row>"_s;
    const QByteArray ns = "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"";
    const QByteArray rel = "http://schemas.openxmlformats.org/officeDocument/2006/relationships/";
    // The workbook lists 商品 first under rB, which leads to sheet2.xml, so sheets must be found
    // through the relationships and not by part number. One target is relative and the other
    // begins with a slash; both forms have to resolve. Format 14 in cellStyleXfs is a trap: a
    // reader that took the cell styles from there would turn plain numbers into dates.
    WriteZip(path,
             {{u"[Content_Types].xml"_s, "<?xml version=\"1.0\"?><Types "
                                          "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>"},
              {u"_rels/.rels"_s, "<Relationships " + ns + "><Relationship Id=\"r1\" Type=\"" + rel +
                                     "officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
              {u"xl/workbook.xml"_s,
               "<workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\">"
               "<workbookPr date1904=\"1\"/><sheets>"
               "<sheet name=\"商品\" sheetId=\"1\" r:id=\"rB\"/><sheet name=\"职员\" sheetId=\"2\" r:id=\"rA\"/>"
               "</sheets></workbook>"},
              {u"xl/_rels/workbook.xml.rels"_s,
               "<Relationships " + ns + "><Relationship Id=\"rA\" Type=\"" + rel +
                   "worksheet\" Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rB\" Type=\"" + rel +
                   "worksheet\" Target=\"/xl/worksheets/sheet2.xml\"/><Relationship Id=\"rS\" Type=\"" + rel +
                   "styles\" Target=\"styles.xml\"/></Relationships>"},
              {u"xl/styles.xml"_s,
               "<styleSheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><numFmts count=\"1\">"
               "<numFmt numFmtId=\"170\" formatCode=\"[$-804]yyyy&quot;年&quot;m&quot;月&quot;d&quot;日&quot; h:mm\"/>"
               "</numFmts><cellStyleXfs count=\"1\"><xf numFmtId=\"14\"/></cellStyleXfs><cellXfs count=\"3\">"
               "<xf numFmtId=\"0\"/><xf numFmtId=\"31\"/><xf numFmtId=\"170\"/></cellXfs></styleSheet>"},
              {u"xl/worksheets/sheet1.xml"_s, sheet(emp)},
              {u"xl/worksheets/sheet2.xml"_s, sheet(goods)}});
}

// "T:text", "N:number as text", "D:date as text", "" for an empty cell.
QStringList describe(const TWorkbookRow& row)
{
    // Puts the cell's type in front of its text, so that a number 15 and a text 15 do not compare
    // equal.
    QStringList out;
    for (const TWorkbookCell& c : row) {
        switch (c.type) {
        case TCellType::Empty:
            out << QString();
            break;
        case TCellType::Text:
            out << u"T:"_s + c.text;
            break;
        case TCellType::Number:
            out << u"N:"_s + c.AsText();
            break;
        case TCellType::Date:
            out << u"D:"_s + c.AsText();
            break;
        }
    }
    // One reader may return empty cells at the end of a row where another stops early; dropping
    // them makes the rows comparable. Empty cells before a value stay, since they hold the columns
    // in place.
    while (!out.isEmpty() && out.last().isEmpty())
        out.removeLast();
    return out;
}

// A sheet of text cells; "#" before a value makes it a number cell.
TSheetTable sheetOf(const QList<QStringList>& rows)
{
    // The first list holds the titles, so the first data row is row 2 of the sheet in the import's
    // messages.
    QList<TWorkbookRow> out;
    for (const QStringList& r : rows) {
        TWorkbookRow row;
        for (const QString& v : r) {
            // An empty string becomes an empty cell, but a string of spaces stays a text cell, so
            // a test can tell the two apart. The mark decides the type: "#7" is the number 7 and
            // "7" is a text.
            if (v.isEmpty())
                row << TWorkbookCell();
            else if (v.startsWith(u'#'))
                row << TWorkbookCell::Number(v.mid(1).toDouble());
            else
                row << TWorkbookCell::Text(v);
        }
        out << row;
    }
    return SheetTable(out, u"Sheet1"_s);
}

// --- the account set ----------------------------------------------------------

class Account : public TestAccount {
public:
    // Opens an account set for the engine and adds one goods class, since goods are imported under
    // a class that the operator chooses.
    explicit Account(const QString& engine) : TestAccount(engine, u"import"_s)
    {
        // The user name is a global that the imports store as the operator. The destructor empties
        // it, so one case does not leave its user to the next.
        CurUserName = u"张会计"_s;
        exec(u"INSERT INTO ZlSpClass (ParentID, ClsName) VALUES (0, '饮料')"_s);
        // Read after the insert above, because the list comes from the table. The item has the
        // class number before a bracket and serves as the choice in the dialog's class box.
        classItem = GoodsClassItems(data.ADOCon).value(0);
    }
    ~Account() { CurUserName.clear(); }
    int count(const QString& table) { return data.ADOCon.Scalar(u"SELECT COUNT(*) FROM "_s + table).toInt(); }
    // Chosen columns of a row as text, ordered by the first.
    QList<QStringList> rows(const QString& table, const QStringList& cols)
    {
        // A missing value is written as <null>, which keeps it apart from an empty text; the goods
        // test needs this to see that IMCode was not filled.
        QList<QStringList> out;
        TRecordSet rs;
        // Ordering by the first column makes the result independent of the engine's row order, so
        // callers put the code first.
        rs.Open(data.ADOCon, u"SELECT %1 FROM %2 ORDER BY %3"_s.arg(cols.join(u", "_s), table, cols.first()));
        for (int r = 0; r < rs.RecordCount(); ++r) {
            QStringList row;
            for (const QString& c : cols)
                row << (rs.FieldAt(r, c).IsNull() ? u"<null>"_s : rs.FieldAt(r, c).AsString());
            out << row;
        }
        return out;
    }

    QString classItem;
};

// The columns map a table column to a title of the sheet, the fixed values give one value to each
// row imported. The titles must be those of kGoodsTitles, or the import refuses for a missing
// column.
TImportChoices goodsChoices(const QString& classItem)
{
    TImportChoices ch;
    ch.columns = {{u"SpCode"_s, u"商品编码"_s}, {u"SpName"_s, u"商品名称"_s}, {u"SpSn"_s, u"条码"_s},
                  {u"SpPrice"_s, u"进价"_s},    {u"SpOutPrice"_s, u"售价"_s},  {u"SpHi"_s, u"上限"_s}};
    ch.fixed = {{u"SpClass"_s, classItem}, {u"SpState"_s, u"启用"_s}};
    return ch;
}

// The sex is set to 女性 for the whole sheet, so the stored rows show that a fixed value was used,
// as the sheet has no such column.
TImportChoices empChoices()
{
    TImportChoices ch;
    ch.columns = {{u"EmpCode"_s, u"工号"_s},  {u"EmpName"_s, u"姓名"_s}, {u"EmpPhone"_s, u"电话"_s},
                  {u"EmpInDate"_s, u"入职日期"_s}, {u"EmpNote"_s, u"备注"_s}};
    ch.fixed = {{u"EmpSex"_s, u"女性"_s}, {u"EmpState"_s, u"在职"_s}};
    return ch;
}

// A sheet "商品" of `rows` rows (the titles 列0, 列1 … first) and `columns`
// columns of numbers, written row by row.
void WriteNumberSheet(const QString& path, int rows, int columns)
{
    // With constant memory the library writes out a row as soon as the next one begins and cannot
    // go back to it, so the titles come first and the numbers follow strictly row by row.
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    lxw_workbook* wb = workbook_new_opt(QFile::encodeName(path).constData(), &options);
    lxw_worksheet* ws = workbook_add_worksheet(wb, "商品");
    for (int c = 0; c < columns; ++c)
        worksheet_write_string(ws, 0, lxw_col_t(c), QByteArray("列" + QByteArray::number(c)).constData(), nullptr);
    // Row 1 holds 10, 11, 12 and so on, row 2 starts at 20. The row count includes the titles, so
    // the preview shows one row fewer than was asked for.
    for (int r = 1; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            worksheet_write_number(ws, lxw_row_t(r), lxw_col_t(c), r * 10 + c, nullptr);
    // A failed comparison returns from this helper alone, not from the test that called it, which
    // is why the callers ask currentTestFailed before they go on.
    QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
}

// The file dialog chooses `path`; any other dialog is cancelled.
void ChooseFile(ModalDriver& driver, const QString& path)
{
    // The path is copied into the handler, which is called later, when the dialog opens.
    driver.onDialog = [path](QDialog& d) {
        if (auto* fd = qobject_cast<QFileDialog*>(&d)) {
            fd->selectFile(path);
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
}

// Compared as a whole with the import's message, so the wording and the line break must match
// character for character.
const QString kGoodsDuplicate = u"导入商品资料失败：编码有重复，请检查EXCLE中编码列是否有重复或EXCEL中编码列与\n"
                                "软件中已存在的商品资料表编码列有重复。"_s;
const QString kPartnerDuplicate = u"导入往来单位资料失败：编码有重复，请检查EXCEL文件中的编码列\n"
                                  "是否有重复值或EXCEL中的编码列与软件中已存在的客户，供应商编码列有重复。"_s;

} // namespace

// Covers the import from the file to the table. The readers, the rules and the dialogs are tried
// separately, and the refusals run on both engines. The workbooks are made on first use in a
// directory that lasts as long as the test object.
class SpreadsheetImportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each data row and stops it if the temporary directory could not be made, as the
    // files below are written there.
    void init() { QVERIFY(tmp.isValid()); }

    void readersGiveTheSameRows_data();
    void readersGiveTheSameRows();
    void importsTheRowsOfEitherFormat_data();
    void importsTheRowsOfEitherFormat();
    void refusalsRollBackEverything_data();
    void refusalsRollBackEverything();
    void unreadableFilesAreRefused_data();
    void unreadableFilesAreRefused();
    void dialogs_data();
    void dialogs();
    void anotherSheetKeepsTheChoices();
    void largeSheetShowsWithoutFreezing();
    void previewWidthsAsTheGridsCountThem();
    void sheetReadingCancelled();
    void codesThatCannotBePickedAreRefused_data();
    void codesThatCannotBePickedAreRefused();
    void partnerDiscountWithoutValueIsOne_data();
    void partnerDiscountWithoutValueIsOne();

private:
    // Gives the path for a kind of workbook: xls is the stored file, xlsx the one from the
    // library, and any other kind the hand-made one.
    QString workbook(const QString& kind)
    {
        if (kind == u"xls"_s)
            return fixtureXls();
        const QString path = tmp.filePath(kind + u".xlsx"_s);
        // A workbook already written is used again, so a test must not change the file at this
        // path.
        if (!QFile::exists(path)) {
            if (kind == u"xlsx"_s)
                writeXlsx(path);
            else
                writeHandXlsx(path);
        }
        return path;
    }

    // Kept as a member so that the workbooks remain for the later test functions; the directory is
    // removed with the object.
    QTemporaryDir tmp;
};

void SpreadsheetImportTest::readersGiveTheSameRows_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow(".xls (xlwt)") << u"xls"_s;
    QTest::newRow(".xlsx shared strings, 1900") << u"xlsx"_s;
    QTest::newRow(".xlsx inline strings, 1904") << u"hand"_s;
}

// The same expected rows serve the three kinds, so a difference between the readers shows as a
// failure of one kind.
void SpreadsheetImportTest::readersGiveTheSameRows()
{
    QFETCH(QString, kind);
    std::unique_ptr<TWorkbook> wb = OpenWorkbook(workbook(kind));
    // The order is that of the workbook. The hand-made one keeps 商品 in its second part, so a
    // reader going by part names would fail here.
    QCOMPARE(wb->SheetNames(), (QStringList{u"商品"_s, u"职员"_s}));

    // SheetTable takes the first row as titles and keeps the rows that hold a value, with their
    // numbers in the sheet, so messages can name the row the operator sees.
    const TSheetTable emp = SheetTable(wb->ReadSheet(1), u"职员"_s);
    QCOMPARE(emp.columns, kEmpTitles);
    QCOMPARE(emp.rowNumbers, (QList<int>{2, 4, 5})); // row 3 holds no value
    QList<QStringList> got;
    for (const TWorkbookRow& r : emp.rows)
        got << describe(r);
    // The second row starts with an empty cell because its code is missing, and it is still read:
    // leaving it out is the import's decision, not the reader's.
    const QList<QStringList> want = {
        {u"T:0012"_s, u"T:张三"_s, u"N:13800138000"_s, u"D:2024-03-05"_s, u"T:备注一"_s},
        {QString(), u"T:无工号"_s, u"N:1.5"_s},
        {u"N:15"_s, u"T:李四"_s, u"T:010-88886666"_s, u"D:2023-12-31 14:30:00"_s, u"T:  留言  "_s},
    };
    QCOMPARE(got, want);

    const TSheetTable goods = SheetTable(wb->ReadSheet(0), u"商品"_s);
    QCOMPARE(goods.columns, kGoodsTitles);
    // The trailing empty 上限 cell is dropped by describe, so five values are expected for six
    // columns.
    QCOMPARE(describe(goods.rows[0]), (QStringList{u"T:007"_s, u"T:可口可乐"_s, u"N:6901234567890"_s, u"N:2.5"_s,
                                                   u"N:3"_s}));
}

void SpreadsheetImportTest::importsTheRowsOfEitherFormat_data()
{
    // The same three kinds of workbook are used, so one list serves both tests.
    readersGiveTheSameRows_data();
}

void SpreadsheetImportTest::importsTheRowsOfEitherFormat()
{
    QFETCH(QString, kind);
    Account a(u"sqlite"_s);
    std::unique_ptr<TWorkbook> wb = OpenWorkbook(workbook(kind));
    // A fixed time is passed to the import, so InputDate can be compared exactly.
    const QDateTime now(QDate(2025, 6, 1), QTime(9, 15, 0));

    const TImportResult g = RunSpreadsheetImport(a.data.ADOCon, ImportKindDef(TImportKind::ikGoods),
                                                 SheetTable(wb->ReadSheet(0), u"商品"_s),
                                                 goodsChoices(a.classItem), CurUserName, now);
    QCOMPARE(int(g.outcome), int(TImportOutcome::Imported));
    // The sheet has three rows with a value: 007 and 1001 are stored, and the row without a code
    // is counted as skipped instead of stopping the run.
    QCOMPARE(g.message, u"导入商品资料成功。\r\n共导入2条记录，跳过编码为空的1行。"_s);
    // The class is stored by its number, the part of the item before the bracket.
    const QString cls = StrBefore(a.classItem, u")"_s);
    // The empty 上限 of 007 is stored as 0, and so is the lower limit, for which no column was
    // chosen. SpKg becomes an empty text. The barcode comes from a number in one row and a text in
    // the other, and both are stored as text.
    QCOMPARE(a.rows(u"ZlSpInfo"_s, {u"SpCode"_s, u"SpName"_s, u"SpSn"_s, u"SpPrice"_s, u"SpOutPrice"_s, u"SpHi"_s,
                                    u"SpLow"_s, u"SpKg"_s, u"SpClass"_s, u"SpState"_s, u"SpCount"_s, u"OperMan"_s,
                                    u"InputDate"_s, u"IMCode"_s}),
             (QList<QStringList>{
                 {u"007"_s, u"可口可乐"_s, u"6901234567890"_s, u"2.5"_s, u"3"_s, u"0"_s, u"0"_s, QString(), cls,
                  u"启用"_s, u"0"_s, u"张会计"_s, u"2025-06-01 09:15:00"_s, u"<null>"_s},
                 {u"1001"_s, u"雪碧"_s, u"0690"_s, u"4.25"_s, u"5.5"_s, u"100"_s, u"0"_s, QString(), cls, u"启用"_s,
                  u"0"_s, u"张会计"_s, u"2025-06-01 09:15:00"_s, u"<null>"_s}}));

    // Runs on the same connection after the goods, which also shows that the first import left it
    // ready for another one.
    const TImportResult e = RunSpreadsheetImport(a.data.ADOCon, ImportKindDef(TImportKind::ikEmployees),
                                                 SheetTable(wb->ReadSheet(1), u"职员"_s), empChoices(),
                                                 CurUserName, now);
    QCOMPARE(e.message, u"导入职员信息成功。\r\n共导入2条记录，跳过编码为空的1行。"_s);
    // The number 15 is stored as the code 15, and the text 0012 keeps its zeros. The plain day is
    // stored without a time, the other date with it.
    QCOMPARE(a.rows(u"ZlEmployee"_s, {u"EmpCode"_s, u"EmpName"_s, u"EmpPhone"_s, u"EmpInDate"_s, u"EmpNote"_s,
                                      u"EmpSex"_s, u"EmpState"_s, u"EmpAddr"_s}),
             (QList<QStringList>{{u"0012"_s, u"张三"_s, u"13800138000"_s, u"2024-03-05"_s, u"备注一"_s, u"女性"_s,
                                  u"在职"_s, QString()},
                                 {u"15"_s, u"李四"_s, u"010-88886666"_s, u"2023-12-31 14:30:00"_s, u"  留言  "_s,
                                  u"女性"_s, u"在职"_s, QString()}}));
}

// Each sheet has a good row before the bad one wherever the case allows, so that the unchanged
// count proves a rollback and not just an early refusal.
void SpreadsheetImportTest::refusalsRollBackEverything_data()
{
    AddEngineColumn();
    QTest::addColumn<int>("kind");
    QTest::addColumn<QList<QStringList>>("sheet");
    QTest::addColumn<QString>("message"); // exact, or "^prefix" for the start
    QTest::addColumn<int>("outcome");

    const int goods = int(TImportKind::ikGoods), partners = int(TImportKind::ikPartners),
              emps = int(TImportKind::ikEmployees);
    const int failed = int(TImportOutcome::Failed), emptyName = int(TImportOutcome::EmptyName);
    const QStringList head = {u"编码"_s, u"名称"_s, u"价"_s};
    for (const QString& engine : Engines()) {
        auto row = [&](const char* name) -> QTestData& { return EngineRow(engine, name); };
        row("goods code twice in the sheet") << goods
            << QList<QStringList>{head, {u"A1"_s, u"甲"_s}, {u"B1"_s, u"乙"_s}, {u"A1"_s, u"丙"_s}} << kGoodsDuplicate
            << failed;
        // The account set holds S9, and s9 must count as the same code on both engines. N1 comes
        // first and would remain if the run were not undone.
        row("goods code the account set holds, other letter case")
            << goods << QList<QStringList>{head, {u"N1"_s, u"甲"_s}, {u"s9"_s, u"乙"_s}} << kGoodsDuplicate
            << failed;
        row("partner code the account set holds")
            << partners << QList<QStringList>{head, {u"K1"_s, u"甲"_s}, {u"K9"_s, u"乙"_s}}
            << kPartnerDuplicate << failed;
        // A number cell 7 and a text cell 7 give the same code. Just the beginning of the message
        // is fixed, because the rest is the engine's own text.
        row("employee code twice: the engine's message")
            << emps << QList<QStringList>{head, {u"#7"_s, u"甲"_s}, {u"7"_s, u"乙"_s}}
            << u"^导入职员信息失败："_s << failed;
        if (engine == u"pg"_s)
            continue; // the rest does not reach the engine
        // A name of two spaces counts as empty. The two rows before it are complete, so they have
        // to be taken back.
        row("goods name empty after stored rows")
            << goods << QList<QStringList>{head, {u"A1"_s, u"甲"_s}, {u"A2"_s, u"乙"_s}, {u"A3"_s, u"  "_s}}
            << u"EXCEL文件中的商品名称字段为空，不能导入。请填好EXCEL列。"_s << emptyName;
        // The row of E2 ends after its code, so a missing cell at the end has to be treated like
        // an empty one.
        row("employee name empty")
            << emps << QList<QStringList>{head, {u"E1"_s, u"甲"_s}, {u"E2"_s}}
            << u"EXCEL文件中的姓名字段为空，不能导入。请填好EXCEL列。"_s << emptyName;
        // The titles are row 1 and A1 is row 2, so the bad price of A2 is reported in row 3, under
        // the title the sheet gives the column.
        row("goods price not a number")
            << goods << QList<QStringList>{head, {u"A1"_s, u"甲"_s, u"#1.5"_s}, {u"A2"_s, u"乙"_s, u"十元"_s}}
            << u"EXCEL文件第3行“价”列的值“十元”不是数字，不能导入。"_s << failed;
        // The column takes 50 characters, so 51 is the shortest name that must be refused.
        row("partner name longer than its column")
            << partners << QList<QStringList>{head, {u"K1"_s, u"甲"_s}, {u"K2"_s, QString(51, u'长')}}
            << u"EXCEL文件第3行“名称”列的内容超过50个字符，不能导入。"_s << failed;
        // Looks like a date but names a day that does not exist, since February 2024 ended on the
        // 29th.
        row("employee date not a date")
            << emps << QList<QStringList>{head, {u"E1"_s, u"甲"_s, u"2024-02-30"_s}}
            << u"导入职员信息失败：EXCEL文件第2行“价”列的值“2024-02-30”不是日期，不能导入。"_s << failed;
    }
}

void SpreadsheetImportTest::refusalsRollBackEverything()
{
    QFETCH(QString, engine);
    QFETCH(int, kind);
    QFETCH(QList<QStringList>, sheet);
    QFETCH(QString, message);
    QFETCH(int, outcome);
    if (engine == u"pg"_s)
        JXC_REQUIRE_PG();
    Account a(engine);
    // Both old records are added for each kind, so the counts begin with what the account set held
    // before the import.
    a.exec(u"INSERT INTO ZlSpInfo (SpCode, SpName) VALUES ('S9', '旧')"_s);
    a.exec(u"INSERT INTO ZlCustom (CusCode, CusName) VALUES ('K9', '旧')"_s);
    const TImportKindDef& def = ImportKindDef(TImportKind(kind));

    TImportChoices ch;
    ch.columns = {{def.Code().column, u"编码"_s}, {def.Name().column, u"名称"_s}};
    // The third title goes to a column of a different type for each kind: a number for goods, a
    // date for employees and plain text for partners. One sheet layout can thus provoke the
    // refusal that belongs to each type.
    const QString third = kind == int(TImportKind::ikGoods)      ? u"SpPrice"_s
                          : kind == int(TImportKind::ikEmployees) ? u"EmpInDate"_s
                                                                   : u"CusMan"_s;
    ch.columns.insert(third, u"价"_s);
    // An empty item list means that the choices come from the account set, here the class. A
    // negative default means that nothing is preset; qMax turns it into the first item, so a
    // choice is always made.
    for (const TImportFixed& f : def.fixed)
        ch.fixed.insert(f.column, f.items.isEmpty() ? a.classItem : f.items.value(qMax(0, f.defaultIndex)));
    // Confirms that the choices are complete, so the refusal below comes from the sheet's content
    // and not from a missing choice.
    QVERIFY(!FirstMissingChoice(def, ch));
    const int before = a.count(def.table);

    const TImportResult r = RunSpreadsheetImport(a.data.ADOCon, def, sheetOf(sheet), ch, CurUserName);
    QCOMPARE(int(r.outcome), outcome);
    // After the prefix there must be at least one more character; a message without a reason would
    // fail.
    if (message.startsWith(u'^')) {
        QVERIFY2(r.message.startsWith(message.mid(1)) && r.message.size() > message.size(), qPrintable(r.message));
    } else {
        QCOMPARE(r.message, message);
    }
    // The count must equal the one taken before the run, so rows stored before the bad one are
    // gone as well.
    QCOMPARE(a.count(def.table), before);
    // A transaction left open would take in the next statement, and PostgreSQL refuses any
    // statement in a failed transaction until it is rolled back.
    QVERIFY(!a.data.ADOCon.InTransaction());
    // The connection is usable again at once: the next import goes through.
    a.exec(u"INSERT INTO ZlFeeClass (FeeName) VALUES ('检查')"_s);
}

void SpreadsheetImportTest::unreadableFilesAreRefused_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QByteArray>("bytes"); // empty: made by the test
    QTest::addColumn<QString>("message");
    // The message is looked for as a part of the error, so the rows give just the words that tell
    // the reasons apart.
    QTest::newRow("text named .xls") << u"a.xls"_s << QByteArray("编码,名称\n1,甲\n") << u"不是EXCEL工作簿"_s;
    QTest::newRow("empty file") << u"b.xlsx"_s << QByteArray() << u"不是EXCEL工作簿"_s;
    QTest::newRow("zip of something else") << u"c.xlsx"_s << QByteArray("zip") << u"不是EXCEL工作簿"_s;
    QTest::newRow("truncated .xlsx") << u"d.xlsx"_s << QByteArray("cut") << u"已损坏"_s;
    QTest::newRow("compound file without a workbook (as an encrypted .xlsx)")
        << u"e.xlsx"_s << QByteArray("cfb") << u"已加密"_s;
    QTest::newRow("empty sheet") << u"f.xlsx"_s << QByteArray("blank") << u"工作表“Sheet1”是空的"_s;
}

void SpreadsheetImportTest::unreadableFilesAreRefused()
{
    QFETCH(QString, file);
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const QString path = tmp.filePath(file);
    // The words zip, cut, cfb and blank are recipes for files made here; other bytes go into the
    // file as they stand, and an empty array gives an empty file.
    if (bytes == "zip") {
        WriteZip(path, {{u"readme.txt"_s, "hello"}});
    } else if (bytes == "cut") {
        // A zip archive keeps its directory at the end, so the first half starts like a package
        // but cannot be opened as one.
        QFile f(workbook(u"xlsx"_s));
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray all = f.readAll();
        bytes = all.left(all.size() / 2);
    } else if (bytes == "cfb") {
        QFile f(fixtureXls());
        QVERIFY(f.open(QIODevice::ReadOnly));
        bytes = f.readAll();
        // The stream name Workbook in UTF-16 is eight letters in sixteen bytes. The length is
        // passed because the bytes contain zeros, at which the text would otherwise end.
        const QByteArray name = QByteArray("W\0o\0r\0k\0b\0o\0o\0k\0", 16);
        QVERIFY(bytes.contains(name));
        // The other name has the same sixteen bytes, so nothing in the compound file moves and
        // just the workbook stream can no longer be found.
        bytes.replace(name, QByteArray("S\0o\0m\0e\0t\0h\0i\0n\0", 16));
    } else if (bytes == "blank") {
        lxw_workbook* wb = workbook_new(path.toUtf8().constData());
        workbook_add_worksheet(wb, "Sheet1");
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
    }
    // By now cut and cfb have been replaced with real content and are written like literal bytes.
    // For zip and blank the file already exists, and writing the word would destroy it.
    if (bytes != "zip" && bytes != "blank") {
        QFile f(path);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // The refusal may come while opening, reading the sheet or building the table; the blank
    // workbook, for one, is a valid file whose sheet has no rows. An exception of another type is
    // not caught and fails the test.
    try {
        std::unique_ptr<TWorkbook> wb = OpenWorkbook(path);
        SheetTable(wb->ReadSheet(0), wb->SheetNames().value(0));
        QFAIL("the file was read");
    } catch (const EWorkbookError& e) {
        QVERIFY2(e.Message().contains(message), qPrintable(e.Message()));
    }
}

void SpreadsheetImportTest::dialogs_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("sheet");
    QTest::addColumn<QStringList>("picks");   // box=column, the fixed boxes by item
    QTest::addColumn<QString>("table");
    QTest::addColumn<QString>("success");
    QTest::newRow("goods") << u"TfrmExcelToSp"_s << u"商品资料导入"_s << 0
                           << QStringList{u"cbbSpCode=商品编码"_s, u"cbbSpName=商品名称"_s, u"cbbSpClass=*"_s,
                                          u"cbbSpInPrice=进价"_s}
                           << u"ZlSpInfo"_s << u"导入商品资料成功。\r\n共导入2条记录，跳过编码为空的1行。"_s;
    // The goods sheet serves as a list of partners: its codes and names are taken as they are, and
    // the price column becomes the discount, which gives the 2.5 and 4.25 checked at the end.
    QTest::newRow("partners") << u"TfrmExcelToCustom"_s << u"往来单位EXCEL文件导入"_s << 0
                              << QStringList{u"cbbCode=商品编码"_s, u"cbbName=商品名称"_s, u"cbbClass=2)供应商"_s,
                                             u"cbbJK=进价"_s}
                              << u"ZlCustom"_s << u"导入往来单位资料成功。\r\n共导入2条记录，跳过编码为空的1行。"_s;
    QTest::newRow("employees") << u"TfrmExceltoEmp"_s << u"职员信息EXCEL文件导入"_s << 1
                               << QStringList{u"cbbCode=工号"_s, u"cbbName=姓名"_s, u"cbbDate=入职日期"_s}
                               << u"ZlEmployee"_s << u"导入职员信息成功。\r\n共导入2条记录，跳过编码为空的1行。"_s;
}

// Runs the dialog through its menu command. That call returns only after the dialog closes, so the
// steps are carried out from the driver's handler while the dialog is open.
void SpreadsheetImportTest::dialogs()
{
    QFETCH(QString, dialog);
    QFETCH(QString, caption);
    QFETCH(int, sheet);
    QFETCH(QStringList, picks);
    QFETCH(QString, table);
    QFETCH(QString, success);
    Account a(u"sqlite"_s);
    ModalDriver driver;
    // Captured by reference, so drive can change the file between two clicks and the file dialog
    // picks the new one.
    QString chosen = workbook(u"xlsx"_s);
    TfrmSpreadsheetImport* dlg = nullptr;
    auto drive = [&] {
        dlg->show();
        QCOMPARE(dlg->windowTitle(), caption);
        QCOMPARE(dlg->GroupBox1->title(), dlg->Def().groupCaption);
        // Compared with the definition before anything is chosen; the refusal tests read the same
        // default to fill in the fixed values.
        for (const TImportFixed& f : dlg->Def().fixed)
            QCOMPARE(dlg->Box(f.box)->currentIndex(), f.defaultIndex);

        // Nothing chosen: the code column's warning; no workbook: nothing to choose.
        dlg->btnYes->click();
        QCOMPARE(driver.shown.last().message, dlg->Def().codeWarning);
        QCOMPARE(driver.shown.last().title, u"系统警告"_s);
        // The code box is found through the definition, as its name differs between the three
        // dialogs. Without a workbook it has no titles to offer.
        QComboBox* code = dlg->Box(dlg->Def().Code().box);
        code->hidePopup();
        QCOMPARE(code->count(), 0);

        // A file that is no workbook: the error, the sheet list stays empty.
        chosen = tmp.filePath(u"not.xls"_s);
        QFile bad(chosen);
        bad.open(QIODevice::WriteOnly);
        bad.write("not a workbook");
        bad.close();
        dlg->btnExcel->click();
        QVERIFY(driver.shown.last().message.startsWith(u"错误，"_s));
        QCOMPARE(dlg->cbbSheet->count(), 0);

        // The good file is chosen right after the bad one, so the failed attempt must not keep the
        // dialog from reading another.
        chosen = workbook(u"xlsx"_s);
        dlg->btnExcel->click();
        QCOMPARE(dlg->cbbSheet->count(), 2);
        dlg->cbbSheet->setCurrentIndex(sheet);
        QCOMPARE(dlg->DBGrid->model()->rowCount(), 3); // the rows with a value
        // A pick is split at the equals sign into the box and the item. The list is opened and
        // closed before the search, as the operator would do, and findText sees only what the box
        // holds by then.
        for (const QString& p : picks) {
            QComboBox* b = dlg->Box(p.section(u'=', 0, 0));
            b->showPopup();
            b->hidePopup();
            const QString item = p.section(u'=', 1);
            // The star takes the first item, for a class whose number the data row cannot know. An
            // item that is not in the list gives -1, and the check below names the pick.
            b->setCurrentIndex(item == u"*"_s ? 0 : b->findText(item));
            QVERIFY2(b->currentIndex() >= 0, qPrintable(p));
        }
        GrabIfAsked(*dlg, dialog + u".png"_s);

        dlg->btnHelp->click();
        QCOMPARE(driver.shown.last().message, dlg->Def().helpLines.join(u"\r\n"_s));
        // The same button that gave the warning at the start now imports, and success has to close
        // the dialog as accepted.
        dlg->btnYes->click();
        QCOMPARE(driver.shown.last().message, success);
        QCOMPARE(driver.shown.last().title, u"友情提示"_s);
        QCOMPARE(dlg->result(), int(QDialog::Accepted));
    };
    // Called again while it is still running: drive clicks the file button inside the outer call,
    // and the file dialog then comes through the first branch.
    driver.onDialog = [&](QDialog& d) {
        if (auto* fd = qobject_cast<QFileDialog*>(&d)) {
            fd->selectFile(chosen);
            return int(QDialog::Accepted);
        }
        // The list's button runs the registered dialog: drive it here.
        dlg = qobject_cast<TfrmSpreadsheetImport*>(&d);
        if (!dlg)
            return int(QDialog::Rejected);
        drive();
        return dlg->result();
    };
    // Each dialog class under its own form name (and its unit, which
    // registers the class, linked into this test).
    const QHash<QString, std::function<QDialog*()>> make = {
        {u"TfrmExcelToSp"_s, [] { return new TfrmExcelToSp; }},
        {u"TfrmExcelToCustom"_s, [] { return new TfrmExcelToCustom; }},
        {u"TfrmExceltoEmp"_s, [] { return new TfrmExceltoEmp; }}};
    // This instance is made just to check its name: without Tfrm, TfrmExcelToSp gives
    // frmExcelToSp. The one that is driven comes from the menu command.
    std::unique_ptr<QDialog> made(make.value(dialog)());
    QCOMPARE(made->objectName(), u"frm"_s + dialog.mid(4));
    const TMenuCommand run = FindMenuCommand(dialog);
    QVERIFY(run);
    run(0);
    // Proves that the command opened an import dialog. The dialog may be gone by now, so the
    // pointer is tested but not followed.
    QVERIFY(dlg);
    QCOMPARE(a.count(table), 2);
    if (table == u"ZlCustom"_s) {
        QCOMPARE(a.rows(table, {u"CusCode"_s, u"CusType"_s, u"CusPrice"_s, u"CusState"_s, u"YsMoney"_s}),
                 (QList<QStringList>{{u"007"_s, u"供应商"_s, u"2.5"_s, u"启用"_s, u"0"_s},
                                     {u"1001"_s, u"供应商"_s, u"4.25"_s, u"启用"_s, u"0"_s}}));
    }
}

// Chooses the goods titles on the first sheet, then turns to the employees sheet and tries to
// import.
void SpreadsheetImportTest::anotherSheetKeepsTheChoices()
{
    Account a(u"sqlite"_s);
    ModalDriver driver;
    driver.onDialog = [&](QDialog& d) {
        if (auto* fd = qobject_cast<QFileDialog*>(&d)) {
            fd->selectFile(workbook(u"xls"_s));
            return int(QDialog::Accepted);
        }
        return int(QDialog::Rejected);
    };
    TfrmExcelToSp dlg;
    dlg.btnExcel->click();
    // The box's list is filled from the sheet that is current now, so the choices have to be made
    // before the sheet is changed.
    for (const auto& [box, column] : {std::pair{u"cbbSpCode"_s, u"商品编码"_s}, {u"cbbSpName"_s, u"商品名称"_s}}) {
        QComboBox* b = dlg.Box(box);
        b->showPopup();
        b->hidePopup();
        b->setCurrentIndex(b->findText(column));
    }
    dlg.Box(u"cbbSpClass"_s)->showPopup();
    dlg.Box(u"cbbSpClass"_s)->hidePopup();
    dlg.Box(u"cbbSpClass"_s)->setCurrentIndex(0);
    dlg.cbbSheet->setCurrentIndex(1); // the employees sheet has no goods columns
    // The choice stays although the new sheet has no such title, so the refusal can name the
    // column that is missing.
    QCOMPARE(dlg.Box(u"cbbSpCode"_s)->currentText(), u"商品编码"_s);
    dlg.btnYes->click();
    QCOMPARE(driver.shown.last().message,
             u"EXCEL表中没有“商品编码”列，不能导入。请重新选择“商品编码”对应的EXCEL列。"_s);
    QCOMPARE(driver.shown.last().title, u"错误提示"_s);
    QCOMPARE(a.count(u"ZlSpInfo"_s), 0);
    // The refusal leaves the dialog unaccepted, so the operator can correct the choice.
    QVERIFY(dlg.result() != QDialog::Accepted);
}

// A sheet of 499,990 cells, just inside the bound, opened in the shown
// dialog: read under the busy box and shown in a few seconds (the grid
// placing, numbering and scrolling to each row as it arrived took half a
// minute), every row in the grid.
void SpreadsheetImportTest::largeSheetShowsWithoutFreezing()
{
    // The row count includes the titles, so 49,998 rows are expected in the grid. The assertion
    // below stops the build if the bound is lowered to this size.
    constexpr int rows = 49'999, columns = 10;
    static_assert(rows * columns < kMaxSheetCells);
    const QString path = tmp.filePath(u"large.xlsx"_s);
    WriteNumberSheet(path, rows, columns);
    if (QTest::currentTestFailed())
        return;
    Account a(u"sqlite"_s);
    ModalDriver driver;
    ChooseFile(driver, path);
    // The busy boxes shown, by their text.
    struct BusySpy : QObject {
        QStringList shown;
        // Installed on the application, so it sees the events of other objects too. It recognises
        // the box by class name, notes its texts at the moment of showing, and returns false so
        // that the event goes on as usual.
        bool eventFilter(QObject* o, QEvent* e) override
        {
            if (e->type() == QEvent::Show && o->inherits("TfrmProcess"))
                for (QLabel* l : static_cast<QWidget*>(o)->findChildren<QLabel*>())
                    if (!l->text().isEmpty())
                        shown << l->text();
            return false;
        }
    } spy;
    qApp->installEventFilter(&spy);
    TfrmExcelToSp dlg;
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    // The processor time of this thread as well as the time on the clock:
    // on a busy machine the clock also counts the time others had the cores.
    const auto cpuMs = [] {
        // Seconds and nanoseconds are joined to milliseconds: 2 s and 345,000,000 ns give 2345.
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return qint64(t.tv_sec) * 1000 + t.tv_nsec / 1'000'000;
    };
    QElapsedTimer clock;
    clock.start();
    const qint64 cpuStart = cpuMs();
    // The click covers the file dialog, the reading and the filling of the grid. The events
    // processed after it belong to the measured time, since work put off until then would hold up
    // the operator just the same.
    dlg.btnExcel->click();
    QCoreApplication::processEvents();
    const qint64 took = clock.elapsed();
    const qint64 cpu = cpuMs() - cpuStart;
    // Removed before the comparisons, as a failing one leaves the function at once.
    qApp->removeEventFilter(&spy);
    QCOMPARE(driver.messages(), QStringList{QString()}); // the file dialog, no message
    QCOMPARE(dlg.DBGrid->model()->rowCount(), rows - 1);
    QVERIFY2(!spy.shown.isEmpty(), "no busy box while reading");
    qInfo("%d rows of %d columns opened in %lld ms (%lld ms of processor time)", rows - 1, columns, took, cpu);
    // 2 to 3.4 s of processor time on eight busy cores at a load of 20 to
    // 30 (2.3 to 4 s on the clock, where copying every cell twice and
    // storing the preview row by row took 5.4 to 7.8 s). The time on the
    // clock is only reported: it counts whatever else the machine runs, and
    // a freeze that burns no processor time ends at the test's own limit.
    QVERIFY2(cpu < 5000, qPrintable(u"%1 ms of processor time"_s.arg(cpu)));
}

// The preview's columns as wide as AutoColWidth makes them, its count of
// code-page bytes included: two for Chinese and for the Latin letters GBK
// has, one for a character GBK lacks and for the euro sign, and 10 for a
// column empty on the first row.
void SpreadsheetImportTest::previewWidthsAsTheGridsCountThem()
{
    const QString path = tmp.filePath(u"widths.xlsx"_s);
    {
        lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "商品");
        const QList<QStringList> cells = {
            {u"商品编码"_s, u"名称"_s, u"Brand"_s, u"价格"_s, u"备注"_s},
            {u"A-1"_s, u"可口可乐"_s, u"niño niño niño"_s, u"€9.99"_s, QString()},
            {u"B-22"_s, u"  雪碧  "_s, u"café"_s, u"€€€€€€€€€€€€"_s, u"王·五"_s},
        };
        // Empty strings are not written, so the note of the first row is a cell that does not
        // exist and not one with an empty text.
        for (int r = 0; r < cells.size(); ++r)
            for (int c = 0; c < cells[r].size(); ++c)
                if (!cells[r][c].isEmpty())
                    worksheet_write_string(ws, lxw_row_t(r), lxw_col_t(c), cells[r][c].toUtf8().constData(), nullptr);
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
    }
    Account a(u"sqlite"_s);
    ModalDriver driver;
    ChooseFile(driver, path);
    TfrmExcelToSp dlg;
    dlg.btnExcel->click();
    QCOMPARE(dlg.DBGrid->model()->rowCount(), 2);
    // The widths are read before AutoColWidth is called, so they are those the dialog set while it
    // filled the preview.
    QList<int> shown;
    for (int pos = 0; pos < dlg.DBGrid->ColumnCount(); ++pos)
        shown << dlg.DBGrid->ColumnWidth(pos);
    // Measured in the grid's own font, so the expected widths hold whatever font the machine has.
    const int w0 = QFontMetrics(dlg.DBGrid->font()).horizontalAdvance(u'0');
    // 8 (the title), 8, 14, 12 (twelve one-byte euro signs), 10 (empty first).
    QCOMPARE(shown, (QList<int>{13 * w0 + 4, 13 * w0 + 4, 19 * w0 + 4, 17 * w0 + 4, 15 * w0 + 4}));
    dlg.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dlg));
    GrabIfAsked(dlg, u"import-preview-widths.png"_s);
    // Sets the widths again by the general rule; if the preview's faster way of counting drifted
    // from it, the two lists would differ.
    AutoColWidth(dlg.DBGrid);
    QList<int> counted;
    for (int pos = 0; pos < dlg.DBGrid->ColumnCount(); ++pos)
        counted << dlg.DBGrid->ColumnWidth(pos);
    QCOMPARE(shown, counted);
}

// 取消 at any check of reading a sheet or filling its preview: the preview
// empty and "已取消。"; chosen again, the sheet shows whole.
void SpreadsheetImportTest::sheetReadingCancelled()
{
    constexpr int rows = 3000, columns = 3;
    const QString path = tmp.filePath(u"rows.xlsx"_s);
    WriteNumberSheet(path, rows, columns);
    if (QTest::currentTestFailed())
        return;
    Account a(u"sqlite"_s);
    ModalDriver driver;
    ChooseFile(driver, path);
    // The checks are counted from 1, so a cancelAt of 0 never matches and the reading runs to its
    // end.
    int seen = 0, cancelAt = 0;
    qint64 counted = 0;
    // The hook is called at each check of the progress. It notes the highest number of rows
    // reported in the reading stage and cancels at the chosen check.
    TProgress::SetPollHook([&](TProgress& work) {
        if (work.Stage() == u"正在读取工作表..."_s)
            counted = qMax(counted, work.Done());
        if (++seen == cancelAt)
            work.Cancel();
    });
    // The hook refers to local variables, so it must be taken out before they end, also when a
    // comparison fails and leaves the function early.
    const auto cleanup = qScopeGuard([] { TProgress::SetPollHook({}); });
    TfrmExcelToSp dlg;
    dlg.btnExcel->click();
    QCOMPARE(dlg.DBGrid->model()->rowCount(), rows - 1);
    // The first, uncancelled run tells how many checks there are, so the loop can cancel at each
    // of them in turn without a fixed number.
    const int checks = seen;
    // The rows read are counted while the sheet is read.
    QVERIFY2(counted > rows / 2 && counted <= rows, qPrintable(QString::number(counted)));
    QVERIFY(checks > 4);
    for (int at = 1; at <= checks; ++at) {
        driver.shown.clear();
        seen = 0;
        cancelAt = at;
        // Reads the current sheet again, as a change in the sheet box would, without going through
        // the file dialog.
        dlg.cbbSheetChange();
        // Set back at once, so later checks cannot cancel by accident.
        cancelAt = 0;
        QCOMPARE(driver.messages(), QStringList{kCancelledText});
        QCOMPARE(dlg.DBGrid->model()->rowCount(), 0);
        // A progress left behind as the current one would still be cancelled when the next reading
        // begins, so none may remain.
        QVERIFY(!TProgress::Current());
    }
    driver.shown.clear();
    // After the last cancelled run the sheet must show whole again and without a message, which
    // proves that a cancel leaves nothing behind.
    dlg.cbbSheetChange();
    QCOMPARE(driver.messages(), QStringList());
    QCOMPARE(dlg.DBGrid->model()->rowCount(), rows - 1);
}

namespace {

// The code and name columns chosen, the fixed values at their defaults (the
// first class for goods, the first item where nothing is preset).
TImportChoices codeAndName(const TImportKindDef& def, const QString& classItem)
{
    // Makes the smallest complete set of choices. The optional columns are left out, and a test
    // adds those it needs.
    TImportChoices ch;
    ch.columns = {{def.Code().column, u"编码"_s}, {def.Name().column, u"名称"_s}};
    for (const TImportFixed& f : def.fixed)
        ch.fixed.insert(f.column, f.items.isEmpty() ? classItem : f.items.value(qMax(0, f.defaultIndex)));
    return ch;
}

} // namespace

void SpreadsheetImportTest::codesThatCannotBePickedAreRefused_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("code");
    QTest::addColumn<QString>("message");
    // The bad code stands in the second data row, which is row 3 of the sheet.
    const QString refusal = u"EXCEL文件第3行的编码“%1”不能导入：编码中不能包含字符“)”，请重新输入。"_s;
    QTest::newRow("goods") << int(TImportKind::ikGoods) << u"A)2"_s << refusal.arg(u"A)2"_s);
    QTest::newRow("partners, a number before the separator")
        << int(TImportKind::ikPartners) << u"12)华联"_s << refusal.arg(u"12)华联"_s);
    // The message shows the code without the spaces around it, so the check works on the trimmed
    // code. For employees the import's own opening words come before the refusal.
    QTest::newRow("employees, the separator last")
        << int(TImportKind::ikEmployees) << u" E2) "_s << u"导入职员信息失败："_s + refusal.arg(u"E2)"_s);
}

// A code holding ")" would be stored cut at it in every document that
// picks the record: the whole run is refused and rolled back.
void SpreadsheetImportTest::codesThatCannotBePickedAreRefused()
{
    QFETCH(int, kind);
    QFETCH(QString, code);
    QFETCH(QString, message);
    Account a(u"sqlite"_s);
    const TImportKindDef& def = ImportKindDef(TImportKind(kind));
    const int before = a.count(def.table);

    // A1 before the bad row and A3 after it are both good. The unchanged count shows that neither
    // is kept.
    const TImportResult r = RunSpreadsheetImport(
        a.data.ADOCon, def, sheetOf({{u"编码"_s, u"名称"_s}, {u"A1"_s, u"甲"_s}, {code, u"乙"_s}, {u"A3"_s, u"丙"_s}}),
        codeAndName(def, a.classItem), CurUserName);
    QCOMPARE(int(r.outcome), int(TImportOutcome::Failed));
    QCOMPARE(r.message, message);
    QCOMPARE(a.count(def.table), before);
    QVERIFY(!a.data.ADOCon.InTransaction());
}

void SpreadsheetImportTest::partnerDiscountWithoutValueIsOne_data()
{
    QTest::addColumn<bool>("chosen");
    QTest::addColumn<QStringList>("cells");  // the discount cells of K1, K2, K3 ("#" a number cell)
    QTest::addColumn<QStringList>("stored"); // CusPrice of K1, K2, K3
    // A cell of spaces counts as no value, like an empty one, and is not refused as text that is
    // no number.
    QTest::newRow("empty and blank cells") << true << QStringList{u"#0.85"_s, QString(), u"  "_s}
                                           << QStringList{u"0.85"_s, u"1"_s, u"1"_s};
    // A discount typed as text is accepted as a number and keeps its four decimals.
    QTest::newRow("text cells") << true << QStringList{u"0.9"_s, u"#1"_s, u"1.2345"_s}
                                << QStringList{u"0.9"_s, u"1"_s, u"1.2345"_s};
    // The sheet holds 0.85, but without a chosen column it must not be used, so 1 is stored here
    // too.
    QTest::newRow("no column chosen") << false << QStringList{u"#0.85"_s, QString(), QString()}
                                      << QStringList{u"1"_s, u"1"_s, u"1"_s};
}

// The discount a partner's lines are priced with: an empty cell stores 1 as
// the editor does, never a missing value that prices every line at 0.
void SpreadsheetImportTest::partnerDiscountWithoutValueIsOne()
{
    QFETCH(bool, chosen);
    QFETCH(QStringList, cells);
    QFETCH(QStringList, stored);
    Account a(u"sqlite"_s);
    const TImportKindDef& def = ImportKindDef(TImportKind::ikPartners);
    TImportChoices ch = codeAndName(def, a.classItem);
    if (chosen)
        ch.columns.insert(u"CusPrice"_s, u"折扣"_s);
    // The title is present even when the column is not chosen, so that row tests the choice and
    // not a missing title.
    QList<QStringList> sheet = {{u"编码"_s, u"名称"_s, u"折扣"_s}};
    // The codes K1, K2 and K3 follow the order of the cells, and rows sorts by code, so the stored
    // discounts line up with the expected list.
    for (int i = 0; i < cells.size(); ++i)
        sheet << QStringList{u"K%1"_s.arg(i + 1), u"单位%1"_s.arg(i + 1), cells[i]};

    const TImportResult r = RunSpreadsheetImport(a.data.ADOCon, def, sheetOf(sheet), ch, CurUserName);
    QCOMPARE(int(r.outcome), int(TImportOutcome::Imported));
    QStringList got;
    for (const QStringList& row : a.rows(u"ZlCustom"_s, {u"CusCode"_s, u"CusPrice"_s}))
        got << row.value(1);
    QCOMPARE(got, stored);
}

JXC_TEST(SpreadsheetImportTest)

} // namespace tst_SpreadsheetImportTest
#include "tst_SpreadsheetImportTest.moc"
