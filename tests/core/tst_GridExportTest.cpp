// Export of a grid to a workbook: typed cells read back from the .xlsx
// (numbers as numbers, codes with leading zeros and long barcodes as text, a
// note with a tab and a line break intact), only the visible columns in
// display order, the refusals, the file name that is checked, written and
// opened, and the messages of the export step of the pages.
#include "ui/DataGrid.h"
#include "ui/GridExport.h"
#include "core/RunState.h"
#include "core/db/TRecordSet.h"
#include "support/Fixtures.h"
#include "support/ModalDriver.h"
#include "support/TestRegistry.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QTest>
#include <QXmlStreamReader>
#include <zlib.h>

namespace tst_GridExportTest {

using testing_support::ModalDriver;
using testing_support::TempAppFolder;

namespace {

// The members of a zip file (what an .xlsx is), by name.
QHash<QString, QByteArray> unzip(const QByteArray& zip)
{
    // Zip fields are little-endian. The uchar casts keep a byte of 0x80 or more from being
    // sign-extended and spoiling the upper bits.
    auto u16 = [&](qsizetype at) { return quint16(uchar(zip[at]) | uchar(zip[at + 1]) << 8); };
    auto u32 = [&](qsizetype at) { return quint32(u16(at) | quint32(u16(at + 2)) << 16); };
    QHash<QString, QByteArray> out;
    // The end record is 22 bytes long when the archive has no comment, so the search starts there
    // and steps back until the signature matches. Input shorter than 22 bytes makes end negative
    // at once and gives an empty hash.
    qsizetype end = zip.size() - 22;
    while (end >= 0 && u32(end) != 0x06054b50)
        --end;
    if (end < 0)
        return out;
    // The end record holds the start of the central directory at offset 16 and the number of
    // entries at offset 10.
    qsizetype at = u32(end + 16);
    for (int i = 0, n = u16(end + 10); i < n; ++i) {
        // A wrong signature means the walk has lost its place, so the entries read so far are
        // dropped as well.
        if (u32(at) != 0x02014b50)
            return {};
        const int method = u16(at + 10);
        // Sizes come from the central directory because a local header may hold zeros when the
        // writer put the sizes after the data.
        const quint32 packed = u32(at + 20), size = u32(at + 24);
        const int nameLen = u16(at + 28), extraLen = u16(at + 30), commentLen = u16(at + 32);
        const qsizetype local = u32(at + 42);
        const QString name = QString::fromUtf8(zip.mid(at + 46, nameLen));
        // The local header is 30 fixed bytes followed by its own name and extra field. Their
        // lengths are read again here because the extra field may differ in length from the one in
        // the central directory.
        const qsizetype data = local + 30 + u16(local + 26) + u16(local + 28);
        QByteArray bytes;
        if (method == 0) {
            bytes = zip.mid(data, packed);
        } else if (method == 8) {
            bytes.resize(size);
            z_stream zs{};
            // Negative window bits select raw deflate: zip members have no zlib header or
            // checksum, and inflate would reject them otherwise.
            inflateInit2(&zs, -MAX_WBITS);
            zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(zip.constData() + data));
            zs.avail_in = packed;
            zs.next_out = reinterpret_cast<Bytef*>(bytes.data());
            zs.avail_out = size;
            // The output buffer has the full unpacked size, so a single Z_FINISH call must reach
            // the end of the stream. Any other result means damaged data or a wrong size, and the
            // whole archive is given up.
            const int rc = inflate(&zs, Z_FINISH);
            inflateEnd(&zs);
            if (rc != Z_STREAM_END)
                return {};
        }
        out.insert(name, bytes);
        at += 46 + nameLen + extraLen + commentLen;
    }
    return out;
}

struct Cell {
    QString type; // "s" shared text, "n" number
    QString value;
    bool operator==(const Cell&) const = default;
};

// The first sheet of a workbook: cells by reference ("A1"), and its name.
struct Sheet {
    QString name;
    QMap<QString, Cell> cells;
};

// Turns the workbook's XML parts into plain values that can be compared. A file that cannot be
// opened gives an empty Sheet, so the comparison in the calling test fails.
Sheet readWorkbook(const QString& file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QHash<QString, QByteArray> parts = unzip(f.readAll());
    Sheet sheet;

    // Text cells hold only an index into this list. Each si element opens an entry even if it has
    // no text, which keeps later indexes right, and several t runs inside one si are joined.
    QStringList strings;
    QXmlStreamReader ss(parts.value(QStringLiteral("xl/sharedStrings.xml")));
    while (!ss.atEnd()) {
        ss.readNext();
        if (ss.isStartElement() && ss.name() == u"si")
            strings << QString();
        else if (ss.isStartElement() && ss.name() == u"t" && !strings.isEmpty())
            strings.last() += ss.readElementText();
    }
    QXmlStreamReader wb(parts.value(QStringLiteral("xl/workbook.xml")));
    // The name is taken only while it is still empty, so the first sheet listed wins.
    while (!wb.atEnd())
        if (wb.readNext() == QXmlStreamReader::StartElement && wb.name() == u"sheet" && sheet.name.isEmpty())
            sheet.name = wb.attributes().value(QStringLiteral("name")).toString();
    QXmlStreamReader ws(parts.value(QStringLiteral("xl/worksheets/sheet1.xml")));
    // Both are set at a c element and used at the v element inside it. A cell without a v is not
    // recorded, so an empty cell and an absent one look the same to the tests.
    QString ref, type;
    while (!ws.atEnd()) {
        ws.readNext();
        if (ws.isStartElement() && ws.name() == u"c") {
            ref = ws.attributes().value(QStringLiteral("r")).toString();
            type = ws.attributes().value(QStringLiteral("t")).toString();
        } else if (ws.isStartElement() && ws.name() == u"v") {
            const QString v = ws.readElementText();
            // The value of a shared text is its index, looked up here; an index outside the list
            // gives an empty string. A cell with no type attribute is a number, which is the
            // default in the format.
            if (type == u"s")
                sheet.cells.insert(ref, {QStringLiteral("s"), strings.value(v.toInt())});
            else
                sheet.cells.insert(ref, {type.isEmpty() ? QStringLiteral("n") : type, v});
        }
    }
    return sheet;
}

Cell text(const char* s) { return {QStringLiteral("s"), QString::fromUtf8(s)}; }
// The number stays a string, so the tests compare the digits written in the XML and a rounded or
// reformatted value shows up.
Cell number(const char* s) { return {QStringLiteral("n"), QString::fromLatin1(s)}; }

// Goods with the kinds of values an export meets.
void fillGoods(TRecordSet& rs)
{
    rs.CreateDataSet({TFieldDef(QStringLiteral("SpCode"), TFieldKind::Text, QStringLiteral("商品编号")),
                      TFieldDef(QStringLiteral("SpSn"), TFieldKind::Text, QStringLiteral("条码")),
                      TFieldDef(QStringLiteral("SpPrice"), TFieldKind::Price, QStringLiteral("进价")),
                      TFieldDef(QStringLiteral("SpCount"), TFieldKind::Count, QStringLiteral("库存")),
                      TFieldDef(QStringLiteral("SpClass"), TFieldKind::Integer, QStringLiteral("类别")),
                      TFieldDef(QStringLiteral("InputDate"), TFieldKind::Date, QStringLiteral("录入日期")),
                      TFieldDef(QStringLiteral("IsSH"), TFieldKind::Boolean, QStringLiteral("审核")),
                      TFieldDef(QStringLiteral("SpNote"), TFieldKind::Text, QStringLiteral("备注")),
                      TFieldDef(QStringLiteral("OperMan"), TFieldKind::Text, QStringLiteral("操作员"))});
    // The 17-digit barcode is above 2^53 (9007199254740992), where a double no longer holds every
    // integer, so as a number it would lose digits. The leading zeros of 00123 would be lost the
    // same way.
    rs.AppendRow({{QStringLiteral("SpCode"), QStringLiteral("00123")},
                  {QStringLiteral("SpSn"), QStringLiteral("69012345678901234")},
                  {QStringLiteral("SpPrice"), QStringLiteral("12.5")},
                  {QStringLiteral("SpCount"), QStringLiteral("-3")},
                  {QStringLiteral("SpClass"), 7},
                  {QStringLiteral("InputDate"), QDateTime(QDate(2024, 1, 5), QTime(0, 0))},
                  {QStringLiteral("IsSH"), true},
                  {QStringLiteral("SpNote"), QStringLiteral("红色\t大号\n第二行")},
                  {QStringLiteral("OperMan"), QStringLiteral("admin")}});
    // The barcode, count, class, date and note are left out on purpose: the export test expects no
    // cells for them in row 3.
    rs.AppendRow({{QStringLiteral("SpCode"), QStringLiteral("S00002")},
                  {QStringLiteral("SpPrice"), QStringLiteral("0.0001")},
                  {QStringLiteral("IsSH"), false}});
}

// A grid over the goods with one column hidden and one moved. rs is declared before grid, so the
// grid is destroyed first, while the record set it points to still exists.
struct ExportFixture {
    TRecordSet rs;
    DataGrid grid;
    ExportFixture()
    {
        fillGoods(rs);
        grid.SetRecordSet(&rs);
        grid.SetColumnVisible(grid.ColumnPosition(QStringLiteral("OperMan")), false);
        // With SpNote moved to the front and OperMan hidden, the nine fields become eight columns:
        // A is the note, B to H are SpCode to IsSH in field order.
        grid.MoveColumn(grid.ColumnPosition(QStringLiteral("SpNote")), 0);
    }
};

} // namespace

// Qt Test runs initTestCase first and then the other slots; a slot with a partner ending in _data
// runs once for each row that partner adds.
class GridExportTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Two-decimal formats are in force, yet the export must write 12.5 and 0.0001 as they are, not
    // as 12.50 and 0.00.
    void initTestCase() { gMoneySet = gPriceSet = gCountSet = QStringLiteral("0.00"); }

    void writesTypedCells()
    {
        TempAppFolder app;
        ExportFixture f;
        // The current row is moved off the first one so that the check at the end can tell whether
        // the export, which goes through the rows, puts it back.
        f.rs.SetCurrentRow(1);
        QGuiApplication::clipboard()->setText(QStringLiteral("operator's clipboard"));

        const QString file = app.file(QStringLiteral("goods.xlsx"));
        QVERIFY(GridToExcel(&f.grid, &f.rs, QStringLiteral("  商品资料  "), file));

        const Sheet s = readWorkbook(file);
        QCOMPARE(s.name, QStringLiteral("商品资料"));
        // Row 1 holds the captions, so record 0 is in row 2. The date is a day serial: 2024-01-01
        // is 45292, so 2024-01-05 is 45296. Booleans come out as the words 是 and 否.
        const QMap<QString, Cell> expected = {
            {"A1", text("备注")},   {"B1", text("商品编号")}, {"C1", text("条码")},
            {"D1", text("进价")},   {"E1", text("库存")},     {"F1", text("类别")},
            {"G1", text("录入日期")}, {"H1", text("审核")},
            {"A2", text("红色\t大号\n第二行")}, {"B2", text("00123")}, {"C2", text("69012345678901234")},
            {"D2", number("12.5")},  {"E2", number("-3")},     {"F2", number("7")},
            {"G2", number("45296")}, {"H2", text("是")},
            {"B3", text("S00002")},  {"D3", number("0.0001")}, {"H3", text("否")},
        };
        // Comparing the references first catches extra and missing cells, which the loop over the
        // expected ones could not report as such. Both lists are sorted because they come from a
        // QMap.
        QCOMPARE(s.cells.keys(), expected.keys());
        for (auto it = expected.cbegin(); it != expected.cend(); ++it) {
            QCOMPARE(s.cells.value(it.key()).type, it->type);
            QCOMPARE(s.cells.value(it.key()).value, it->value);
        }

        QCOMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("operator's clipboard"));
        QCOMPARE(f.rs.CurrentRow(), 1);
        // No partial file may stay beside the finished workbook.
        QVERIFY(!QFile::exists(file + QStringLiteral(".part")));
    }

    void sheetNames_data()
    {
        QTest::addColumn<QString>("given");
        QTest::addColumn<QString>("written");
        // Each of the four characters [ ] : ? becomes one underscore, so the name keeps its
        // length.
        QTest::newRow("characters a sheet cannot hold") << QStringLiteral("采购[入库]单:管理?") << QStringLiteral("采购_入库_单_管理_");
        QTest::newRow("blank") << QStringLiteral("   ") << QStringLiteral("Sheet1");
        // Excel allows 31 characters in a sheet name, so 40 are cut to the first 31.
        QTest::newRow("too long") << QString(40, u'表') << QString(31, u'表');
    }

    void sheetNames()
    {
        QFETCH(QString, given);
        QFETCH(QString, written);
        TempAppFolder app;
        ExportFixture f;
        QVERIFY(GridToExcel(&f.grid, &f.rs, given, app.file(QStringLiteral("s.xlsx"))));
        QCOMPARE(readWorkbook(app.file(QStringLiteral("s.xlsx"))).name, written);
    }

    void refusals_data()
    {
        QTest::addColumn<int>("state"); // 0 no rows, 1 closed, 2 blank name, 3 folder missing
        QTest::newRow("no rows") << 0;
        QTest::newRow("closed") << 1;
        QTest::newRow("blank file name") << 2;
        QTest::newRow("folder missing") << 3;
    }

    void refusals()
    {
        QFETCH(int, state);
        TempAppFolder app;
        ExportFixture f;
        QString file = app.file(QStringLiteral("out"));
        if (state == 0) {
            // The last row goes first, since deleting row 0 would move the other one to index 0.
            f.rs.DeleteRow(1);
            f.rs.DeleteRow(0);
        }
        if (state == 1)
            f.rs.Close();
        if (state == 2)
            file = QStringLiteral("  ");
        if (state == 3)
            file = app.file(QStringLiteral("no/such/folder/out"));
        QVERIFY(!GridToExcel(&f.grid, &f.rs, QStringLiteral("商品"), file));
        // The trailing star in the pattern also finds a leftover such as out.xlsx.part, so a
        // refusal may leave neither a workbook nor a partial one.
        QCOMPARE(QDir(app.path()).entryList({QStringLiteral("*.xlsx*")}, QDir::Files), QStringList());
    }

    void fileNames_data()
    {
        QTest::addColumn<QString>("chosen");
        QTest::addColumn<QString>("used");
        QTest::newRow("no extension") << QStringLiteral("goods") << QStringLiteral("goods.xlsx");
        // Outer blanks go, and the extension is recognised in any case and kept as typed instead
        // of getting a second one.
        QTest::newRow("extension in capitals") << QStringLiteral(" goods.XLSX ") << QStringLiteral("goods.XLSX");
        // Only .xlsx counts as the extension; after anything else, .xlsx is added, not put in its
        // place.
        QTest::newRow("older extension") << QStringLiteral("goods.xls") << QStringLiteral("goods.xls.xlsx");
        QTest::newRow("dot in the name") << QStringLiteral("2024.01 goods") << QStringLiteral("2024.01 goods.xlsx");
        QTest::newRow("blank") << QStringLiteral("  ") << QString();
    }

    void fileNames()
    {
        QFETCH(QString, chosen);
        QFETCH(QString, used);
        QCOMPARE(NormalizeExportFileName(chosen), used);
        if (used.isEmpty())
            return;
        // What is written and what is opened is that very name.
        TempAppFolder app;
        ExportFixture f;
        ModalDriver driver;
        QList<QUrl> opened;
        // The hook takes the place of really opening the file. It refers to the local list, so the
        // previous hook has to be back before this function ends.
        const TOpenUrlHook keep = SetOpenUrlHook([&](const QUrl& u) {
            opened << u;
            return true;
        });
        // The name is trimmed here because its leading blank would otherwise sit in the middle of
        // the full path, where trimming the path cannot reach it.
        const bool ok = ExportGridToWorkbook(&f.grid, &f.rs, QStringLiteral("商品"), app.path() + chosen.trimmed());
        // Restored before the checks, because a failing QVERIFY returns from the function at once.
        SetOpenUrlHook(keep);
        QVERIFY(ok);
        QVERIFY(QFile::exists(app.path() + used));
        QCOMPARE(opened, QList<QUrl>({QUrl::fromLocalFile(app.path() + used)}));
        // No answers were given to the driver, and the question counts as accepted; the opened URL
        // depends on that.
        QCOMPARE(driver.messages(), QStringList({"文件已经成功导出，是否现在打开该文件？"}));
    }

    void exportStepMessages()
    {
        TempAppFolder app;
        ExportFixture f;
        QList<QUrl> opened;
        const TOpenUrlHook keep = SetOpenUrlHook([&](const QUrl& u) {
            opened << u;
            return true;
        });
        {
            // An existing file under the name that would be written is
            // refused and left as it was.
            ModalDriver driver;
            // The file is old.xlsx while the chosen name is old, so the refusal works only if
            // existence is checked after the extension is added.
            app.WriteFile(QStringLiteral("old.xlsx"), "earlier export");
            QVERIFY(!ExportGridToWorkbook(&f.grid, &f.rs, QStringLiteral("商品"), app.file(QStringLiteral("old"))));
            QCOMPARE(driver.messages(), QStringList({"文件已经存在，请输入其它的文件名。"}));
            QCOMPARE(driver.shown.first().title, QStringLiteral("系统警告"));
            QCOMPARE(app.ReadFile(QStringLiteral("old.xlsx")), QByteArray("earlier export"));
        }
        {
            ModalDriver driver;
            QVERIFY(!ExportGridToWorkbook(&f.grid, &f.rs, QStringLiteral("商品"),
                                          app.file(QStringLiteral("missing/dir/new"))));
            QCOMPARE(driver.messages(), QStringList({"导出文件失败，请您重新试一下次。"}));
            QCOMPARE(driver.shown.first().title, QStringLiteral("错误提示"));
        }
        {
            // Answered "否": written, not opened.
            ModalDriver driver;
            driver.answers = {false};
            QVERIFY(ExportGridToWorkbook(&f.grid, &f.rs, QStringLiteral("商品"), app.file(QStringLiteral("new"))));
            QVERIFY(QFile::exists(app.file(QStringLiteral("new.xlsx"))));
            // The question about opening is the only dialog; declining it does not turn the
            // successful export into a failure.
            QCOMPARE(driver.shown.size(), 1);
        }
        {
            ModalDriver driver;
            // A blank name fails without any message, unlike the missing folder above.
            QVERIFY(!ExportGridToWorkbook(&f.grid, &f.rs, QStringLiteral("商品"), QStringLiteral(" ")));
            QVERIFY(driver.shown.isEmpty());
        }
        SetOpenUrlHook(keep);
        // Three of the four steps fail and the third is answered with false, so no URL may have
        // reached the hook.
        QVERIFY(opened.isEmpty());
    }
};

JXC_TEST(GridExportTest)

} // namespace tst_GridExportTest
#include "tst_GridExportTest.moc"
