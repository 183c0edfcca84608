// The workbook readers over files written by real spreadsheet programs: an
// .xls reads as the .xlsx of the same sheets, cell for cell (empty text
// cells, dates in both date systems, four-decimal numbers, codes with
// leading zeros, formulas, long text run on over several records, Chinese
// sheet names); damaged compound files and records are refused with a
// message; what a sheet costs follows the cells it holds, not where its
// farthest cell lies or the dimensions it states, and a sheet too large to
// show says so.
#include "basicinfo/Workbook.h"
#include "support/TestRegistry.h"
#include "support/ZipPart.h"
#include "TestDirs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <QXmlStreamReader>
#include <QtEndian>
#include <bit>

#include <xlsxwriter.h>

namespace tst_WorkbookReaderTest {

using namespace Qt::StringLiterals;

namespace {

QString data(const QString& name) { return QStringLiteral(JXC_SOURCE_DIR "/tests/basicinfo/data/") + name; }

// A missing fixture ends the whole test program through qFatal, since this helper returns bytes to
// its caller and has no test result to fail.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        qFatal("cannot read %s", qPrintable(path));
    return f.readAll();
}

// A cell as "T:text", "N:number", "D:date" or "" when empty.
QString describe(const TWorkbookCell& c)
{
    // An empty text cell matters here: a cell handed over as Text with no characters would give
    // "T:", while the tables below expect "" for it, so the readers must deliver such a cell as
    // Empty.
    switch (c.type) {
    case TCellType::Empty:
        return {};
    case TCellType::Text:
        return u"T:"_s + c.text;
    case TCellType::Number:
        return u"N:"_s + c.AsText();
    case TCellType::Date:
        return u"D:"_s + c.AsText();
    }
    return {};
}

// A sheet's table as lines: the column names, then per data row its sheet
// row number and cells; or the message when the sheet cannot be shown.
QStringList tableLines(TWorkbook& wb, int sheet)
{
    // ReadSheet and SheetTable both stand inside the try, so a refusal from either becomes one
    // "error: ..." line that can be compared like a table. Other exception types pass through to
    // the caller.
    try {
        const TSheetTable t = SheetTable(wb.ReadSheet(sheet), wb.SheetNames()[sheet]);
        QStringList out{t.columns.join(u'|')};
        for (int r = 0; r < t.rows.size(); ++r) {
            // The first field is the row's number in the sheet, not its index in the table, so
            // rows that were left out show as a gap. For example "3||T:c|" followed by "5|||T:e"
            // means that sheet row 4 gave no table row.
            QStringList cells{QString::number(t.rowNumbers[r])};
            for (int c = 0; c < t.columns.size(); ++c)
                cells << describe(t.Cell(r, c));
            out << cells.join(u'|');
        }
        return out;
    } catch (const EWorkbookError& e) {
        return {u"error: "_s + e.Message()};
    }
}

// Looks a cell up by sheet row number, counted from 1 as in a cell reference, so the first data
// row under a title in row 1 is 2. A row the table does not hold gives "<no row>", which keeps it
// apart from a cell that is present but empty. EWorkbookError is not caught here.
QString cellAt(TWorkbook& wb, int sheet, int row, const QString& column)
{
    const TSheetTable t = SheetTable(wb.ReadSheet(sheet), wb.SheetNames()[sheet]);
    const int r = int(t.rowNumbers.indexOf(row));
    return r < 0 ? u"<no row>"_s : describe(t.Cell(r, t.ColumnIndex(column)));
}

// The parts as a zip file of 64-bit members.
void writeZip(const QString& path, const QList<std::pair<QString, QByteArray>>& parts)
{
    testing_support::WriteZip(path, parts, true);
}

// A one-sheet package whose sheet part holds `sheetData` (the rows), with
// the stated dimension `dimension`.
void writeSheetXlsx(const QString& path, const QByteArray& sheetData, const QByteArray& dimension)
{
    // The parts form a chain the reader has to follow: _rels/.rels names xl/workbook.xml, the
    // sheet's r:id "rId1" is looked up in workbook.xml.rels, and that target is relative to xl/.
    // There is no shared string part, so text in `sheetData` has to be inline.
    writeZip(path,
             {{u"[Content_Types].xml"_s,
               "<?xml version=\"1.0\"?><Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
               "<Default Extension=\"xml\" ContentType=\"application/xml\"/></Types>"},
              {u"_rels/.rels"_s,
               "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
               "relationships\"><Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
               "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
              {u"xl/workbook.xml"_s,
               "<?xml version=\"1.0\"?><workbook xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
               "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
               "<sheet name=\"Sheet1\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>"},
              {u"xl/_rels/workbook.xml.rels"_s,
               "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
               "relationships\"><Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/"
               "2006/relationships/worksheet\" Target=\"worksheets/sheet1.xml\"/></Relationships>"},
              {u"xl/worksheets/sheet1.xml"_s,
               "<?xml version=\"1.0\"?><worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\">"
               "<dimension ref=\"" + dimension + "\"/><sheetData>" + sheetData + "</sheetData></worksheet>"}});
}

// Both arguments go into the XML unescaped, so `text` must already be valid UTF-8 markup, without
// a bare < or &.
QByteArray inlineCell(const QByteArray& ref, const QByteArray& text)
{
    return "<c r=\"" + ref + "\" t=\"inlineStr\"><is><t>" + text + "</t></is></c>";
}

// Where the record of `type` with data length `length` first begins in the
// file's bytes (the workbook streams of these files lie in one piece).
qsizetype recordAt(const QByteArray& file, quint16 type, quint16 length)
{
    // Four bytes are searched for: type then length, both little-endian. Type 0x00FD with length
    // 10 is looked for as FD 00 0A 00. The result is the start of this header, so the record's
    // data begins 4 bytes later, and it is -1 when nothing matches.
    char head[4];
    qToLittleEndian(type, head);
    qToLittleEndian(length, head + 2);
    return file.indexOf(QByteArrayView(head, 4));
}

// Writes four bytes in place without a bounds check: `at` must be at least 0 and at + 4 must not
// exceed the size. The callers that search for a record therefore verify the position first.
void put32(QByteArray& b, qsizetype at, quint32 v) { qToLittleEndian(v, b.data() + at); }
quint32 get32(const QByteArray& b, qsizetype at) { return qFromLittleEndian<quint32>(b.constData() + at); }

} // namespace

// Qt Test pairs each slot with the `_data` slot of the same name and runs it once per row. The
// tests open workbooks either from the fixture folder or from files they write into the shared
// temporary folder.
class WorkbookReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before each test row; when the check fails, Qt Test does not run that row's test body,
    // so nothing is written to a folder that was never made.
    void init() { QVERIFY(tmp.isValid()); }

    void xlsReadsAsTheXlsxOfTheSameSheets_data();
    void xlsReadsAsTheXlsxOfTheSameSheets();
    void cellsAsWritten_data();
    void cellsAsWritten();
    void damagedXlsIsRefused_data();
    void damagedXlsIsRefused();
    void tableFollowsTheCellsPresent_data();
    void tableFollowsTheCellsPresent();
    void tooManyCellsAreRefused();
    void sheetPastTheBoundCostsLittle();
    void cellValuesReadAsTheXmlReaderReadsThem_data();
    void cellValuesReadAsTheXmlReaderReadsThem();

private:
    // One folder serves all the tests and goes away with the object, so files of different tests
    // need different names.
    QTemporaryDir tmp;
};

void WorkbookReaderTest::xlsReadsAsTheXlsxOfTheSameSheets_data()
{
    QTest::addColumn<QString>("stem");
    QTest::addColumn<QStringList>("sheets");
    QTest::newRow("LibreOffice: empty text cells") << u"empty-text-cells"_s << QStringList{u"文具资料"_s};
    QTest::newRow("LibreOffice: 300 rows") << u"many-rows"_s << QStringList{u"Sheet1"_s};
    QTest::newRow("LibreOffice: formats, formulas, long text, an empty sheet")
        << u"mixed"_s << QStringList{u"商品资料"_s, u"往来单位"_s, u"空表"_s};
    QTest::newRow("LibreOffice: the 1904 date system") << u"dates1904"_s << QStringList{u"日期"_s};
    QTest::newRow("xlwt") << u"xlwt"_s << QStringList{u"职员资料"_s, u"其它"_s};
}

void WorkbookReaderTest::xlsReadsAsTheXlsxOfTheSameSheets()
{
    QFETCH(QString, stem);
    QFETCH(QStringList, sheets);
    std::unique_ptr<TWorkbook> xls = OpenWorkbook(data(stem + u".xls"_s));
    std::unique_ptr<TWorkbook> xlsx = OpenWorkbook(data(stem + u".xlsx"_s));
    // Names and order must both match the expected list. As QCOMPARE leaves the function on a
    // mismatch, the loop below can index either workbook by the positions of `sheets`.
    QCOMPARE(xls->SheetNames(), sheets);
    QCOMPARE(xlsx->SheetNames(), sheets);
    for (int i = 0; i < sheets.size(); ++i) {
        const QStringList want = tableLines(*xlsx, i);
        // Guards against an empty proof: if both readers refused a sheet or found nothing but
        // titles, the two results would still be equal. More than one line means at least one data
        // row was read; the sheet 空表 is meant to have none.
        QVERIFY2(want.size() > 1 || sheets[i] == u"空表", qPrintable(want.join(u'\n')));
        QCOMPARE(tableLines(*xls, i), want);
    }
}

void WorkbookReaderTest::cellsAsWritten_data()
{
    // Values both readers must give, checked against what was written: the
    // comparison of the two formats alone would pass a fault they share.
    QTest::addColumn<QString>("file");
    // `sheet` counts from 0, but `row` is the row number shown in the sheet, as cellAt expects.
    QTest::addColumn<int>("sheet");
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("cell");
    // A column without a title is addressed by F and its number counted from 1, so F25 is sheet
    // column Y. The expected text carries the type letter too: a price that came back as a date
    // would fail on "D:" even if its digits looked right.
    const QList<std::tuple<const char*, QString, int, int, QString, QString>> rows = {
        {"code with leading zeros", u"mixed"_s, 0, 2, u"编码"_s, u"T:0001"_s},
        {"four decimals", u"mixed"_s, 0, 2, u"进价"_s, u"N:12.3456"_s},
        {"a currency format is no date", u"mixed"_s, 0, 2, u"售价"_s, u"N:15.5"_s},
        {"29 February", u"mixed"_s, 0, 2, u"日期"_s, u"D:2024-02-29"_s},
        {"an empty text cell", u"mixed"_s, 0, 2, u"备注"_s, QString()},
        {"formula with a text result", u"mixed"_s, 0, 2, u"公式"_s, u"T:0001-订书钉"_s},
        {"formula with a number result", u"mixed"_s, 0, 2, u"合计"_s, u"N:1234.56"_s},
        {"boolean", u"mixed"_s, 0, 2, u"启用"_s, u"N:1"_s},
        {"smallest four-decimal value", u"mixed"_s, 0, 3, u"进价"_s, u"N:0.0001"_s},
        {"negative", u"mixed"_s, 0, 3, u"售价"_s, u"N:-7.125"_s},
        {"13 digits", u"mixed"_s, 0, 3, u"数量"_s, u"N:6901234567890"_s},
        {"date and time", u"mixed"_s, 0, 3, u"日期"_s, u"D:2023-12-31 14:30:00"_s},
        {"two lines", u"mixed"_s, 0, 3, u"备注"_s, u"T:两行\n备注"_s},
        {"formula with an empty text result", u"mixed"_s, 0, 3, u"公式"_s, QString()},
        {"a Chinese date format", u"mixed"_s, 0, 6, u"日期"_s, u"D:1900-03-01"_s},
        {"long text over several records", u"mixed"_s, 0, 6, u"备注"_s, u"T:"_s + u"长备注"_s.repeated(3000)},
        {"value in a far column", u"mixed"_s, 0, 7, u"F25"_s, u"T:远处的值"_s},
        {"1904: its first day", u"dates1904"_s, 0, 2, u"日期"_s, u"D:1904-01-01"_s},
        {"1904: a leap day", u"dates1904"_s, 0, 3, u"日期"_s, u"D:2000-02-29"_s},
        {"1904: a time", u"dates1904"_s, 0, 3, u"时刻"_s, u"D:1999-12-31 23:59:59"_s},
        {"xlwt: four decimals", u"xlwt"_s, 0, 2, u"工资"_s, u"N:4567.8912"_s},
        {"xlwt: negative four decimals", u"xlwt"_s, 0, 3, u"工资"_s, u"N:-0.0001"_s},
        {"xlwt: code with leading zeros", u"xlwt"_s, 0, 3, u"工号"_s, u"T:00015"_s},
        {"xlwt: date and time", u"xlwt"_s, 0, 3, u"入职日期"_s, u"D:2023-12-31 14:30:00"_s},
        {"xlwt: an empty text cell", u"xlwt"_s, 0, 2, u"备注"_s, QString()},
    };
    // Each entry becomes two rows, one per format, with the extension put before the name so that
    // the two can be told apart in the output.
    for (const auto& [name, stem, sheet, row, column, cell] : rows)
        for (const QString& ext : {u"xls"_s, u"xlsx"_s})
            QTest::newRow(qPrintable(ext + u": "_s + QString::fromUtf8(name)))
                << stem + u'.' + ext << sheet << row << column << cell;
}

void WorkbookReaderTest::cellsAsWritten()
{
    QFETCH(QString, file);
    QFETCH(int, sheet);
    QFETCH(int, row);
    QFETCH(QString, column);
    QFETCH(QString, cell);
    std::unique_ptr<TWorkbook> wb = OpenWorkbook(data(file));
    QCOMPARE(cellAt(*wb, sheet, row, column), cell);
}

void WorkbookReaderTest::damagedXlsIsRefused_data()
{
    // The word serves three purposes: it picks the branch that alters the bytes, names the file
    // written, and must then appear with .xls in the refusal message.
    QTest::addColumn<QString>("damage");
    QTest::addColumn<QString>("message"); // empty: the file still reads as before
    const QString damaged = u"已损坏"_s;
    QTest::newRow("cut in half") << u"cut"_s << damaged;
    QTest::newRow("only the header") << u"header"_s << damaged;
    QTest::newRow("sector size not 512 or 4096") << u"shift"_s << damaged;
    QTest::newRow("more FAT sectors than the file has") << u"fatcount"_s << damaged;
    QTest::newRow("directory past the end") << u"dir"_s << damaged;
    QTest::newRow("directory chain loops") << u"loop"_s << damaged;
    QTest::newRow("sheet offset past the stream") << u"boundsheet"_s << damaged;
    QTest::newRow("shared string number past the table") << u"labelsst"_s << u"文字表已损坏"_s;
    QTest::newRow("record longer than the stream") << u"reclen"_s << damaged;
    // Counts and dimensions are statements about the data, not the data itself. In these two cases
    // the sheet must come out just as from the undamaged file.
    QTest::newRow("shared string count far above those present") << u"sstcount"_s << QString();
    QTest::newRow("stated dimensions of a whole sheet") << u"dimensions"_s << QString();
    QTest::newRow("encrypted") << u"filepass"_s << u"密码保护"_s;
    // Read whole before its cells are counted: refused from its size.
    QTest::newRow("a file past the size bound") << u"oversize"_s << u"太大（超过64MB），不能读取"_s;
}

void WorkbookReaderTest::damagedXlsIsRefused()
{
    QFETCH(QString, damage);
    QFETCH(QString, message);
    const QString source = data(u"empty-text-cells.xls"_s);
    // The changes are made to a copy in memory; the fixture stays as it is and is read again below
    // as the reference.
    QByteArray b = readAll(source);
    // These header fields hold sector numbers, not byte offsets: 0x4C the first sector of the
    // allocation table (FAT), 0x30 the first sector of the directory.
    const quint32 fat0 = get32(b, 0x4C);
    const quint32 dir = get32(b, 0x30);
    const qsizetype sst = recordAt(b, 0x00FC, 0);
    if (damage == u"cut") {
        b.truncate(b.size() / 2);
    } else if (damage == u"header") {
        // The header takes up the first 512 bytes, so every sector it refers to is now gone.
        b.truncate(512);
    } else if (damage == u"shift") {
        // The sector size is stored as a power of two: 9 gives 512 and 12 gives 4096, while 7
        // gives 128.
        b[0x1E] = 7;
    } else if (damage == u"fatcount") {
        // At 512 bytes a sector, 0x00FFFFFF table sectors would need about 8 GiB, far more than
        // the file has.
        put32(b, 0x2C, 0x00FFFFFF);
    } else if (damage == u"dir") {
        put32(b, 0x30, 0x00FFFFF0);
    } else if (damage == u"loop") {
        // Sector n starts at (n + 1) * 512, because the header comes before sector 0, and each
        // table entry takes 4 bytes. With fat0 = 0 and dir = 1 the entry is at 512 + 4 = 516.
        // Setting it to `dir` makes the directory sector its own successor, so a reader that
        // simply follows the chain would never reach its end.
        put32(b, (fat0 + 1) * 512 + 4 * dir, dir);
    } else if (damage == u"boundsheet") {
        // Searched by type alone, since the length of this record varies with the sheet's name.
        // Its data starts with the 4-byte offset of the sheet in the stream.
        const qsizetype at = b.indexOf(QByteArray("\x85\x00", 2));
        QVERIFY(at > 0);
        put32(b, at + 4, 0x7FFFFFF0);
    } else if (damage == u"labelsst") {
        const qsizetype at = recordAt(b, 0x00FD, 10);
        // Without a match `at` is -1, and the write below would change unrelated bytes, so the
        // test stops here.
        QVERIFY(at > 0);
        // The record's 10 data bytes are row, column and format, 2 bytes each, then the 4-byte
        // string number. That puts the number at 4 (header) + 6 from the start of the record.
        put32(b, at + 4 + 6, 0x7FFFFFF0);
    } else if (damage == u"reclen") {
        const qsizetype at = recordAt(b, 0x00FD, 10);
        QVERIFY(at > 0);
        // Just the length in the second half of the record header changes, to 65535; the data
        // behind it stays as it was.
        qToLittleEndian<quint16>(0xFFFF, b.data() + at + 2);
    } else if (damage == u"sstcount") {
        // SST: total and unique counts first.
        const qsizetype at = b.indexOf(QByteArray("\xFC\x00", 2), sst < 0 ? 0 : sst);
        QVERIFY(at > 0);
        // Both counts now claim 4294967280 strings. As the table must still read unchanged,
        // neither count may decide how many strings are read or how much room is set aside.
        put32(b, at + 4, 0xFFFFFFF0);
        put32(b, at + 8, 0xFFFFFFF0);
    } else if (damage == u"dimensions") {
        const qsizetype at = recordAt(b, 0x0200, 14);
        QVERIFY(at > 0);
        // The data holds first row and row end in 4 bytes each, then first column and column end
        // in 2 bytes each, so the two ends lie at data offsets 4 and 10. Both are raised to the
        // largest value their field can hold.
        put32(b, at + 4 + 4, 0xFFFFFFFF);
        qToLittleEndian<quint16>(0xFFFF, b.data() + at + 4 + 10);
    } else if (damage == u"filepass") {
        // The code page record turned into a password record.
        const qsizetype at = recordAt(b, 0x0042, 2);
        QVERIFY(at > 0);
        // Only the type is replaced. The length and the two data bytes stay, so the records behind
        // it keep their positions.
        qToLittleEndian<quint16>(0x002F, b.data() + at);
    }
    const QString path = tmp.filePath(damage + u".xls"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(b);
    // The contents are undamaged in this case; the file is merely stretched to 67108865 bytes, one
    // more than 64 MiB, so its size is the one thing left to refuse.
    if (damage == u"oversize")
        QVERIFY(f.resize((qint64(64) << 20) + 1)); // a sparse tail of zeros
    // Closing writes out what QFile still buffers, which has to happen before the reader opens the
    // same path.
    f.close();

    QStringList got;
    // Damage may show when the file is opened or not until the sheet is read. The catch covers the
    // first, tableLines turns the second into the same kind of line.
    try {
        std::unique_ptr<TWorkbook> wb = OpenWorkbook(path);
        got = tableLines(*wb, 0);
    } catch (const EWorkbookError& e) {
        got = QStringList{u"error: "_s + e.Message()};
    }
    if (message.isEmpty()) {
        std::unique_ptr<TWorkbook> wb = OpenWorkbook(source);
        QCOMPARE(got, tableLines(*wb, 0));
    } else {
        QCOMPARE(got.size(), 1);
        QVERIFY2(got[0].startsWith(u"error: ") && got[0].contains(message), qPrintable(got[0]));
        QVERIFY2(got[0].contains(damage + u".xls"_s), qPrintable(got[0]));
    }
}

void WorkbookReaderTest::tableFollowsTheCellsPresent_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QStringList>("table");
    // Just the two columns in use appear: A by its title and XFD, which has none, as F16384. The
    // 16382 columns between them and the rows without cells are left out.
    const QStringList far = {u"编码|F16384"_s, u"1048576||T:远"_s};
    QTest::newRow(".xlsx: one value at XFD1048576") << u"far"_s << far;
    // The size a sheet states is no more than a hint: its cells decide.
    QTest::newRow(".xlsx: the same, stated as the whole sheet") << u"fardim"_s << far;
    QTest::newRow(".xlsx: stated just within the bound")
        << u"withindim"_s << QStringList{u"编码"_s, u"500001|T:下"_s};
    // Columns B and D and rows 2 and 4 hold nothing and vanish, while C and E keep their sheet
    // positions in the names F3 and F5.
    QTest::newRow(".xlsx: values along a diagonal")
        << u"diagonal"_s
        << QStringList{u"编码|F3|F5"_s, u"3||T:c|"_s, u"5|||T:e"_s};
    // The sheet holds 1 + 1001 + 999 = 2001 cells, far below the limit on cells. It is refused for
    // the 1001 by 1001 table they span, 1002001 places.
    QTest::newRow(".xlsx: a table of 1000 rows by 1001 columns is too large")
        << u"square"_s << QStringList{u"error: 工作表“Sheet1”太大（1001行、1001列有数据），不能显示和导入。请删除多余的行和列，或把它分成几个较小的工作表后再导入。"_s};
}

void WorkbookReaderTest::tableFollowsTheCellsPresent()
{
    QFETCH(QString, kind);
    QFETCH(QStringList, table);
    const QString path = tmp.filePath(kind + u".xlsx"_s);
    const QByteArray title = "<row r=\"1\">" + inlineCell("A1", "编码") + "</row>";
    if (kind == u"far") {
        // The stated dimension is A1 alone although a value lies at the far corner, so a reader
        // that stopped at the stated range would lose it.
        writeSheetXlsx(path, title + "<row r=\"1048576\">" + inlineCell("XFD1048576", "远") + "</row>", "A1");
    } else if (kind == u"fardim") {
        writeSheetXlsx(path, title + "<row r=\"1048576\">" + inlineCell("XFD1048576", "远") + "</row>",
                       "A1:XFD1048576");
    } else if (kind == u"withindim") {
        writeSheetXlsx(path, title + "<row r=\"500001\">" + inlineCell("A500001", "下") + "</row>", "A1:A500001");
    } else if (kind == u"diagonal") {
        writeSheetXlsx(path,
                       title + "<row r=\"3\">" + inlineCell("C3", "c") + "</row><row r=\"5\">" +
                           inlineCell("E5", "e") + "</row>",
                       "A1:E5");
    } else {
        // Row 2 full across 1001 columns, the 999 rows below it one value each.
        QByteArray rows = title + "<row r=\"2\">";
        for (int c = 1; c <= 1001; ++c) {
            QByteArray ref;
            // Column letters have no zero digit, hence the n - 1 in each step. For 1001, 1000 % 26
            // = 12 gives M and leaves n = 38, 37 % 26 = 11 gives L and leaves n = 1, which gives
            // A: ALM. The letters come out last first, so each is put in front.
            for (int n = c; n > 0; n = (n - 1) / 26)
                ref.prepend(char('A' + (n - 1) % 26));
            rows += "<c r=\"" + ref + "2\"><v>2</v></c>";
        }
        rows += "</row>";
        for (int r = 3; r <= 1001; ++r)
            rows += "<row r=\"" + QByteArray::number(r) + "\"><c r=\"A" + QByteArray::number(r) + "\"><v>" +
                    QByteArray::number(r) + "</v></c></row>";
        writeSheetXlsx(path, rows, "A1");
    }
    // Started after the file is written, so the limit covers opening and reading alone. Visiting
    // each place of a full sheet would mean 1048576 * 16384, over 17 thousand million steps.
    QElapsedTimer clock;
    clock.start();
    std::unique_ptr<TWorkbook> wb = OpenWorkbook(path);
    QCOMPARE(tableLines(*wb, 0), table);
    QVERIFY2(clock.elapsed() < 5000, "reading took as long as the sheet is wide");
}

void WorkbookReaderTest::tooManyCellsAreRefused()
{
    TWorkbookSheet sheet(u"商品"_s);
    // Fills rows of 100 columns, each place once: i = 250 goes to row 2, column 50. The loop stops
    // exactly at the bound, which must itself still be accepted; columns 200 and 201 used below
    // are free.
    for (qsizetype i = 0; i < kMaxSheetCells; ++i)
        sheet.Add(int(i / 100), int(i % 100), TWorkbookCell::Number(1));
    sheet.Add(0, 200, TWorkbookCell::Text(QString())); // an empty cell costs nothing
    try {
        sheet.Add(0, 201, TWorkbookCell::Number(1));
        QFAIL("a cell past the bound was kept");
    } catch (const EWorkbookError& e) {
        QVERIFY2(e.Message().startsWith(u"工作表“商品”的数据太多"), qPrintable(e.Message()));
    }
    // Neither the empty text nor the refused cell was stored, so a refusal leaves the sheet as it
    // was.
    QCOMPARE(sheet.cells.size(), kMaxSheetCells);
}

namespace {

// The most memory the process has held (its peak resident size), in bytes,
// since the peak was last set back (-1 where the system does not say).
qint64 peakMemory()
{
    QFile f(u"/proc/self/status"_s);
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmHWM:   2048 kB" loses its 6-character label, and the first word left,
    // 2048, is turned from KiB into 2097152 bytes.
    for (const QByteArray& line : f.readAll().split('\n'))
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong() * 1024;
    return -1;
}

void resetPeakMemory()
{
    // Writing 5 to this Linux file sets the peak back to what the process holds at that moment.
    QFile f(u"/proc/self/clear_refs"_s);
    if (f.open(QIODevice::WriteOnly))
        f.write("5");
}

} // namespace

// A workbook of a million rows, each a code and a name in shared strings as
// spreadsheet programs write them: refused once its cells pass the bound,
// having read no more than those cells (the sheet is not inflated whole, the
// shared strings of a refused sheet are never read).
void WorkbookReaderTest::sheetPastTheBoundCostsLittle()
{
    const QString path = tmp.filePath(u"million.xlsx"_s);
    {
        lxw_workbook* wb = workbook_new(QFile::encodeName(path).constData());
        lxw_worksheet* ws = workbook_add_worksheet(wb, "商品");
        worksheet_write_string(ws, 0, 0, "商品编码", nullptr);
        worksheet_write_string(ws, 0, 1, "商品名称", nullptr);
        // With the titles in row 0 each row adds two cells, so the bound of 500000 is passed in
        // the 250001st row, about a quarter of the way through the sheet.
        for (lxw_row_t r = 1; r <= 1'000'000; ++r) {
            const QByteArray n = QByteArray::number(r);
            worksheet_write_string(ws, r, 0, ("SP" + n).constData(), nullptr);
            worksheet_write_string(ws, r, 1, ("商品" + n).constData(), nullptr);
        }
        // The file is complete only once workbook_close has returned; it also frees the writer's
        // workbook.
        QCOMPARE(workbook_close(wb), LXW_NO_ERROR);
    }
    // The writing above may have used much memory itself. Resetting after it and before `before`
    // is taken keeps that peak out of the measured difference.
    resetPeakMemory();
    const qint64 before = peakMemory();
    QString message;
    try {
        std::unique_ptr<TWorkbook> wb = OpenWorkbook(path);
        SheetTable(wb->ReadSheet(0), wb->SheetNames()[0]);
    } catch (const EWorkbookError& e) {
        message = e.Message();
    }
    // The refusal is checked before the possible skip, so it is tested even where the peak memory
    // cannot be read.
    QVERIFY2(message.startsWith(u"工作表“商品”的数据太多（超过500000个单元格）"), qPrintable(message));
    if (before < 0)
        QSKIP("the system does not report the peak memory");
    // Measures how far the peak rose during opening and reading, not what is held now; the limit
    // is 120 MiB.
    const qint64 used = peakMemory() - before;
    QVERIFY2(used < 120ll << 20, qPrintable(u"%1 MiB"_s.arg(used >> 20)));
}

void WorkbookReaderTest::cellValuesReadAsTheXmlReaderReadsThem_data()
{
    // A value's XML as it stands between <v> and </v>.
    QTest::addColumn<QByteArray>("xml");
    // There is no column for the expected result: the test works it out from the same XML with
    // Qt's own reader. An empty kind writes the cell without a t attribute, as a number.
    QTest::addColumn<QString>("kind"); // the cell's t attribute
    // Several values sit at the edge of what a double can hold. 9007199254740993, for instance, is
    // 2^53 + 1 and has to round to a neighbour, so a shortcut in parsing would show in the last
    // bit.
    const QList<const char*> numbers = {
        "0", "-0", "007", "12.5", " 2.5 ", "\n3\t", ".5", "5.", "-.5", "1e5", "1E+05", "1.5e-3", "+3",
        "0.1", "0.30000000000000004", "1.0000000000000002", "9007199254740993", "6901234567890",
        "123456789012345678901234567890", "0.1000000000000000055511151231257827021181583404541015625",
        "1.7976931348623157e308", "1.7976931348623159e308", "1e400", "4.9e-324", "2.4703282292062328e-324",
        "1e-400", "2.2250738585072011e-308", "1e0000000000000000000005", "-1e-0",
        // Not numbers, or not in the plain form.
        "", "-", ".", "1e", "e5", "1e+", "--1", "1-", "0x10", "inf", "-nan", "1,5", "1 2", "１２", "1.2.3",
        // What the XML makes of the text.
        "1<!-- c -->2", "&#49;2", "<![CDATA[42]]>", "1&amp;", "<?pi x?>7", "<b/>1", "1<b>2</b>"};
    for (const char* n : numbers)
        QTest::newRow(qPrintable(u"number "_s + QString::fromUtf8(n))) << QByteArray(n) << QString();
    // The table in the test's package has one string, so 0 is the sole number that finds a text.
    // "+1" and " 1 " are readable numbers past its end, and 99999999999 does not fit an int.
    for (const char* n : {"0", "12", "+1", " 1 ", "-1", "99999999999", "x"})
        QTest::newRow(qPrintable(u"shared string "_s + QString::fromUtf8(n))) << QByteArray(n) << u"s"_s;
    for (const char* t : {"=A1", "1<!-- c -->2", "a&amp;b", "<b/>x"})
        QTest::newRow(qPrintable(u"formula text "_s + QString::fromUtf8(t))) << QByteArray(t) << u"str"_s;
}

// A cell's value gives what the XML reader's element text gave, read as
// toDouble or toInt read it, bit for bit, and the same message where that
// failed.
void WorkbookReaderTest::cellValuesReadAsTheXmlReaderReadsThem()
{
    QFETCH(QByteArray, xml);
    QFETCH(QString, kind);
    QString want;
    {
        QXmlStreamReader x("<c><v>" + xml + "</v></c>");
        while (!x.atEnd() && !(x.isStartElement() && x.name() == u"v"))
            x.readNext();
        // A child element makes this call stop with an error but still return the text before it.
        // "1<b>2</b>" gives "1" and so ends in the XML error, whereas "<b/>1" gives no text and is
        // refused as an unreadable number first.
        const QString text = x.readElementText();
        // The text up to a fault of the XML is taken first: a value that
        // does not read is refused as such, before the fault.
        if (kind == u"s") {
            bool ok = false;
            const int n = QStringView(text).trimmed().toInt(&ok);
            if (!ok || n < 0)
                want = u"error: 工作簿“value.xlsx”的文字表已损坏，不能读取。"_s;
            else if (!x.hasError())
                want = n == 0 ? u"T:共享"_s : u"error: 工作簿“value.xlsx”的文字表已损坏，不能读取。"_s;
        } else if (kind == u"str") {
            want = text.isEmpty() ? QString() : u"T:"_s + text;
        } else {
            bool ok = false;
            // The double is compared by its 64 bits in hex, because == would not tell 0 from -0:
            // they give 0000000000000000 and 8000000000000000.
            const double d = QStringView(text).trimmed().toDouble(&ok);
            want = ok ? u"N:%1"_s.arg(std::bit_cast<quint64>(d), 16, 16, QChar(u'0'))
                      : u"error: 工作簿“value.xlsx”中有无法识别的数值“%1”，不能读取。"_s.arg(text);
        }
        // A refusal of the value chosen above stands; the XML error replaces only a result that
        // looked good, or one left empty.
        if (x.hasError() && !want.startsWith(u"error: "))
            want = u"error: 工作表“Sheet1”已损坏，不能读取："_s + x.errorString();
    }
    const QString path = tmp.filePath(u"value.xlsx"_s);
    const QByteArray t = kind.isEmpty() ? QByteArray() : " t=\"" + kind.toLatin1() + "\"";
    const QByteArray sheet = "<row r=\"1\">" + inlineCell("A1", "值") + "</row><row r=\"2\"><c r=\"A2\"" + t +
                             "><v>" + xml + "</v></c></row>";
    // This package is barer than the one from writeSheetXlsx: it has no content types part, most
    // parts lack their namespace, and the relationship types are cut to endings such as
    // x/worksheet. The cases can pass only if the reader needs none of these.
    writeZip(path,
             {{u"_rels/.rels"_s,
               "<?xml version=\"1.0\"?><Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/"
               "relationships\"><Relationship Id=\"r1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/"
               "relationships/officeDocument\" Target=\"xl/workbook.xml\"/></Relationships>"},
              {u"xl/workbook.xml"_s,
               "<?xml version=\"1.0\"?><workbook xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/"
               "relationships\"><sheets><sheet name=\"Sheet1\" r:id=\"rId1\"/></sheets></workbook>"},
              {u"xl/_rels/workbook.xml.rels"_s,
               "<?xml version=\"1.0\"?><Relationships><Relationship Id=\"rId1\" Type=\"x/worksheet\" "
               "Target=\"worksheets/sheet1.xml\"/><Relationship Id=\"rId2\" Type=\"x/sharedStrings\" "
               "Target=\"sharedStrings.xml\"/></Relationships>"},
              {u"xl/sharedStrings.xml"_s, "<?xml version=\"1.0\"?><sst><si><t>共享</t></si></sst>"},
              {u"xl/worksheets/sheet1.xml"_s,
               "<?xml version=\"1.0\"?><worksheet><sheetData>" + sheet + "</sheetData></worksheet>"}});
    QString got;
    try {
        std::unique_ptr<TWorkbook> wb = OpenWorkbook(path);
        // The cells are taken straight from the sheet, not through SheetTable, so the number can
        // be compared before it is turned into text.
        const TWorkbookSheet read = wb->ReadSheet(0);
        // Rows count from 0 here, so row 1 is the cell A2 under the title. If no such cell was
        // kept, `got` stays empty, which matches the result wanted for empty text.
        for (const TWorkbookSheet::Cell& c : read.cells)
            if (c.row == 1)
                got = c.value.type == TCellType::Number
                          ? u"N:%1"_s.arg(std::bit_cast<quint64>(c.value.number), 16, 16, QChar(u'0'))
                          : describe(c.value);
    } catch (const EWorkbookError& e) {
        got = u"error: "_s + e.Message();
    }
    QCOMPARE(got, want);
}

JXC_TEST(WorkbookReaderTest)

} // namespace tst_WorkbookReaderTest
#include "tst_WorkbookReaderTest.moc"
