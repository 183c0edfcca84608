// Reading a stock counter's count file into the free rows of the count
// dialog's grid: the splitting of a line under either separator, line ends,
// the text encodings, the quantity in the count display format, a bad line
// stopping the reading with its line number and leaving the lines before it,
// and the lines left over once the free rows are filled.
#include "core/AnsiText.h"
#include "documents/CountFileReader.h"
#include "support/TestRegistry.h"

#include <QTemporaryDir>
#include <QTest>

using namespace Qt::StringLiterals;

namespace {

QList<int> rowsFrom(int first, int count)
{
    QList<int> rows;
    for (int i = 0; i < count; ++i)
        rows << first + i;
    return rows;
}

const QString kMissing = u"缺少条码或数量"_s;
const QString kNotNumber = u"的数量不是合法的数字"_s;

QString lineError(int line, const QString& what) { return u"文件第%1行%2，读取到此停止。"_s.arg(line).arg(what); }

} // namespace

class CountFileReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
};

void CountFileReaderTest::read_data()
{
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("tab");          // the separator chosen: TAB, else comma
    QTest::addColumn<QString>("format");    // the count display format
    QTest::addColumn<QList<int>>("free");   // the grid rows still free
    QTest::addColumn<QStringList>("taken"); // "row|barcode|quantity"
    QTest::addColumn<int>("notImported");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("unopenable"); // read a file that is not there

    const QList<int> grid = rowsFrom(1, 1000);
    const QString f2 = u"0.00"_s;

    // Splitting.
    QTest::newRow("comma") << QByteArray("6901,12\n6902,3.5\n") << false << f2 << grid
                           << QStringList{u"1|6901|12.00"_s, u"2|6902|3.50"_s} << 0 << QString() << false;
    QTest::newRow("TAB file, TAB chosen") << QByteArray("6901\t12\n6902\t3.5\n") << true << f2 << grid
                                          << QStringList{u"1|6901|12.00"_s, u"2|6902|3.50"_s} << 0 << QString() << false;
    QTest::newRow("TAB file, comma chosen") << QByteArray("6901\t12\n") << false << f2 << grid
                                            << QStringList{u"1|6901|12.00"_s} << 0 << QString() << false;
    QTest::newRow("blanks, comma chosen") << QByteArray("  6901   12  \n") << false << f2 << grid
                                          << QStringList{u"1|6901|12.00"_s} << 0 << QString() << false;
    QTest::newRow("blanks, TAB chosen") << QByteArray("  6901 \t 12\x01\n") << true << f2 << grid
                                        << QStringList{u"1|6901|12.00"_s} << 0 << QString() << false;
    QTest::newRow("comma file read as TAB stops at its first line")
        << QByteArray("6901,12\n6902,3\n") << true << f2 << grid << QStringList{} << 0 << lineError(1, kMissing) << false;
    QTest::newRow("blanks around the comma") << QByteArray("6901 , 12\n") << false << f2 << grid
                                             << QStringList{u"1|6901|12.00"_s} << 0 << QString() << false;
    QTest::newRow("quoted field with separator, blank and quotes")
        << QByteArray("\"69 01,\"\"A\"\"\",\"5\"\n") << false << f2 << grid
        << QStringList{u"1|69 01,\"A\"|5.00"_s} << 0 << QString() << false;
    QTest::newRow("two separators give an empty quantity")
        << QByteArray("6901,,5\n") << false << f2 << grid << QStringList{} << 0 << lineError(1, kMissing) << false;
    QTest::newRow("separator at the end gives an empty quantity")
        << QByteArray("6901,\n") << false << f2 << grid << QStringList{} << 0 << lineError(1, kMissing) << false;
    QTest::newRow("further fields ignored") << QByteArray("6901,5,第三列,x\n") << false << f2 << grid
                                            << QStringList{u"1|6901|5.00"_s} << 0 << QString() << false;

    // Line ends.
    QTest::newRow("CRLF") << QByteArray("6901,1\r\n6902,2\r\n") << false << f2 << grid
                          << QStringList{u"1|6901|1.00"_s, u"2|6902|2.00"_s} << 0 << QString() << false;
    QTest::newRow("no final newline") << QByteArray("6901,1\n6902,2") << false << f2 << grid
                                      << QStringList{u"1|6901|1.00"_s, u"2|6902|2.00"_s} << 0 << QString() << false;
    QTest::newRow("empty file") << QByteArray() << false << f2 << grid << QStringList{} << 0 << QString() << false;

    // Bad lines: the lines before stay, nothing of the bad one is taken.
    QTest::newRow("empty line") << QByteArray("6901,1\n\n6902,2\n") << false << f2 << grid
                                << QStringList{u"1|6901|1.00"_s} << 0 << lineError(2, kMissing) << false;
    QTest::newRow("blank line") << QByteArray("6901,1\r\n \t\r\n") << false << f2 << grid
                                << QStringList{u"1|6901|1.00"_s} << 0 << lineError(2, kMissing) << false;
    QTest::newRow("barcode only") << QByteArray("6901,1\n6902,2\n6903\n6904,4\n") << false << f2 << grid
                                  << QStringList{u"1|6901|1.00"_s, u"2|6902|2.00"_s} << 0 << lineError(3, kMissing) << false;
    QTest::newRow("empty quoted barcode") << QByteArray("\"\",5\n") << false << f2 << grid << QStringList{} << 0
                                          << lineError(1, kMissing) << false;
    QTest::newRow("blank quoted barcode") << QByteArray("\" \",5\n") << false << f2 << grid << QStringList{} << 0
                                          << lineError(1, kMissing) << false;
    QTest::newRow("quantity not a number") << QByteArray("6901,1\n6902,abc\n6903,3\n") << false << f2 << grid
                                           << QStringList{u"1|6901|1.00"_s} << 0 << lineError(2, kNotNumber) << false;
    QTest::newRow("comma in the quantity is no number") << QByteArray("6901\t1,5.5\n") << true << f2 << grid
                                                << QStringList{} << 0 << lineError(1, kNotNumber) << false;
    QTest::newRow("quantity beyond range") << QByteArray("6901,99999999999999999999\n") << false << f2 << grid
                                           << QStringList{} << 0 << lineError(1, kNotNumber) << false;
    const QByteArray longest = QByteArray(kCountLineMaxBytes - 2, 'X') + ",1";
    QTest::newRow("line at the limit, CRLF") << longest + "\r\n" + longest << false << u"0."_s << rowsFrom(1, 2)
                                             << QStringList{u"1|%1|1"_s.arg(QString(longest.chopped(2))),
                                                            u"2|%1|1"_s.arg(QString(longest.chopped(2)))}
                                             << 0 << QString() << false;
    QTest::newRow("line over the limit") << QByteArray("6901,1\n") + "X" + longest + "\n6903,3\n" << false << f2
                                         << grid << QStringList{u"1|6901|1.00"_s} << 0 << lineError(2, u"太长"_s) << false;
    QTest::newRow("last line over the limit, no newline")
        << QByteArray("6901,1\n") + QByteArray(3 * kCountLineMaxBytes, '9') << false << f2 << grid
        << QStringList{u"1|6901|1.00"_s} << 0 << lineError(2, u"太长"_s) << false;

    // Encodings, line by line.
    QTest::newRow("GBK") << EncodeGbk(u"条码一,2\n条码二,3\n"_s) << false << f2 << grid
                         << QStringList{u"1|条码一|2.00"_s, u"2|条码二|3.00"_s} << 0 << QString() << false;
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF" "6901,2\n") + u"条码,3\n"_s.toUtf8() << false
                                    << f2 << grid << QStringList{u"1|6901|2.00"_s, u"2|条码|3.00"_s} << 0
                                    << QString() << false;
    QTest::newRow("UTF-8 line then GBK line") << u"甲,1\n"_s.toUtf8() + EncodeGbk(u"乙,2\n"_s) << false << f2
                                              << grid << QStringList{u"1|甲|1.00"_s, u"2|乙|2.00"_s} << 0
                                              << QString() << false;

    // The quantity in the count format.
    QTest::newRow("format 0.: 12.4 shows as 12") << QByteArray("6901,12.4\n6902,2.6\n") << false << u"0."_s << grid
                                                 << QStringList{u"1|6901|12"_s, u"2|6902|3"_s} << 0 << QString() << false;
    QTest::newRow("four places") << QByteArray("6901,-0.00005\n6902,1.23456\n") << false << u"0.0000"_s << grid
                                 << QStringList{u"1|6901|0.0000"_s, u"2|6902|1.2346"_s} << 0 << QString() << false;

    // Free rows.
    QByteArray many;
    QStringList first1000;
    for (int i = 1; i <= 1200; ++i) {
        many += QByteArray::number(690000 + i) + "," + QByteArray::number(i) + "\n";
        if (i <= 1000)
            first1000 << u"%1|%2|%3"_s.arg(i).arg(690000 + i).arg(i);
    }
    QTest::newRow("1200 lines into an empty grid") << many << false << u"0."_s << grid << first1000 << 200
                                                   << QString() << false;
    QTest::newRow("second file fills the cleared rows")
        << QByteArray("6911,1\n6912,2\n6913,3\n") << false << u"0."_s << QList<int>{2, 5}
        << QStringList{u"2|6911|1"_s, u"5|6912|2"_s} << 1 << QString() << false;
    QTest::newRow("lines after a full grid are not read")
        << QByteArray("6901,1\nbad\n\n") + QByteArray(2 * kCountLineMaxBytes, 'X') + "\n" << false << u"0."_s
        << QList<int>{7} << QStringList{u"7|6901|1"_s} << 3 << QString() << false;
    QTest::newRow("file not there") << QByteArray() << false << u"0."_s << grid << QStringList{} << 0
                                    << u"文件打开失败：No such file or directory"_s << true;
    QTest::newRow("no free row") << QByteArray("6901,1\n6902,2") << false << u"0."_s << QList<int>{}
                                 << QStringList{} << 2 << QString() << false;
}

void CountFileReaderTest::read()
{
    QFETCH(QByteArray, file);
    QFETCH(bool, tab);
    QFETCH(QString, format);
    QFETCH(QList<int>, free);
    QFETCH(QStringList, taken);
    QFETCH(int, notImported);
    QFETCH(QString, error);
    QFETCH(bool, unopenable);

    QTemporaryDir dir;
    const QString path = dir.filePath(u"盘点机.txt"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(file);
    f.close();

    const TCountSeparator sep = tab ? TCountSeparator::Tab : TCountSeparator::Comma;
    const TCountReadResult r = ReadCountFile(unopenable ? dir.filePath(u"没有.txt"_s) : path, sep, format, free);
    QStringList got;
    for (const TCountEntry& e : r.entries)
        got << u"%1|%2|%3"_s.arg(e.row).arg(e.barcode, e.qty);
    QCOMPARE(got, taken);
    QCOMPARE(r.notImported, notImported);
    QCOMPARE(r.error, error);
    QCOMPARE(r.ok(), error.isEmpty());
    QCOMPARE(r.errorLine > 0, error.startsWith(u"文件第"_s));
}

JXC_TEST(CountFileReaderTest)
#include "tst_CountFileReaderTest.moc"
