// Reading a stock counter's count file into the free rows of the count
// dialog's grid: the splitting of a line under either separator, line ends,
// the text encodings, the quantity in the count display format, a bad line
// stopping the reading with its line number and leaving the lines before it,
// and the lines left over once the free rows are filled.
#include "core/AnsiText.h"
#include "documents/CountFileReader.h"
#include "support/TestRegistry.h"

#include <QElapsedTimer>
#include <QIODevice>
#include <QTemporaryDir>
#include <QTest>
#include <algorithm>

namespace tst_CountFileReaderTest {

using namespace Qt::StringLiterals;

namespace {

// rowsFrom(1, 1000) yields 1 to 1000 in rising order; a count of zero or less yields an empty
// list, because the loop body never runs.
QList<int> rowsFrom(int first, int count)
{
    QList<int> rows;
    for (int i = 0; i < count; ++i)
        rows << first + i;
    return rows;
}

// This and kNotNumber are fragments, not whole messages: lineError puts them between the line
// number and the closing words, so they carry no ending punctuation.
const QString kMissing = u"缺少条码或数量"_s;
const QString kNotNumber = u"的数量不是合法的数字"_s;

// lineError(2, kMissing) gives 文件第2行缺少条码或数量，读取到此停止。 The leading 文件第 matters beyond the comparison
// of texts: read() uses it to decide whether a line number is expected in the result.
QString lineError(int line, const QString& what) { return u"文件第%1行%2，读取到此停止。"_s.arg(line).arg(what); }

// Text as a text editor saves it as "Unicode": UTF-16 in either byte order,
// with or without its byte-order mark.
QByteArray utf16(const QString& text, bool bigEndian, bool mark)
{
    QByteArray out;
    // The mark is put in front as an ordinary character, so it goes through the same byte order as
    // the text: FF FE for little endian, FE FF for big endian.
    for (const QChar c : (mark ? QString(QChar::ByteOrderMark) : QString()) + text) {
        const char hi = char(c.unicode() >> 8), lo = char(c.unicode() & 0xFF);
        // The two bytes of a code unit are written by hand rather than by copying memory, so the
        // result does not depend on the machine's own byte order. The character 6 (U+0036) becomes
        // 36 00 in little endian and 00 36 in big endian.
        out.append(bigEndian ? hi : lo);
        out.append(bigEndian ? lo : hi);
    }
    return out;
}

// A device that yields count lines, as much as `total` bytes, and counts
// what was taken from it.
class CountStream : public QIODevice {
public:
    // Opened unbuffered so that QIODevice does not read ahead in blocks of its own. With
    // buffering, given_ would count bytes the reader never asked for, and the check on the bytes
    // taken in sizeBound() would measure the buffer instead of the reader.
    explicit CountStream(qint64 total) : total_(total) { open(QIODevice::ReadOnly | QIODevice::Unbuffered); }
    bool isSequential() const override { return true; }
    // The base class adds what sits in its own buffer, for instance after a peek: such bytes have
    // already left readData() but are still to be handed to the reader. atEnd() tests the same two
    // parts, so both answers agree.
    qint64 bytesAvailable() const override { return total_ - given_ + QIODevice::bytesAvailable(); }
    bool atEnd() const override { return given_ >= total_ && QIODevice::bytesAvailable() == 0; }
    qint64 given() const { return given_; }

protected:
    qint64 readData(char* data, qint64 max) override
    {
        static const QByteArray line("6901,1\n");
        const qint64 n = std::min(max, total_ - given_);
        // The position in the repeated text comes from the stream's total offset, not from the
        // start of this call, so lines stay whole however the reader sizes its requests. With 7
        // bytes to a line, a call starting at offset 10 goes on with index 3, the last digit of
        // 6901.
        for (qint64 i = 0; i < n; ++i)
            data[i] = line[(given_ + i) % line.size()];
        // Advanced after the loop, because the loop needs the old value as its starting offset.
        given_ += n;
        return n;
    }
    // QIODevice declares this pure virtual, so it has to exist; -1 reports an error for a device
    // that is opened for reading.
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    qint64 total_;
    qint64 given_ = 0;
};

} // namespace

// Qt Test pairs read() with read_data() by name and runs read() once for each table row.
// sizeBound() stands apart because its inputs are too large for a table and it also checks time
// and the bytes consumed.
class CountFileReaderTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void read_data();
    void read();
    void sizeBound();
};

void CountFileReaderTest::read_data()
{
    // The values of a row below are streamed in the order of these columns, and read() fetches
    // them by name with exactly these types. A column added or moved here means changing the rows
    // as well.
    QTest::addColumn<QByteArray>("file");
    QTest::addColumn<bool>("tab");          // the separator chosen: TAB, else comma
    QTest::addColumn<QString>("format");    // the count display format
    QTest::addColumn<QList<int>>("free");   // the grid rows still free
    QTest::addColumn<QStringList>("taken"); // "row|barcode|quantity"
    QTest::addColumn<int>("notImported");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("unopenable"); // read a file that is not there

    // With the free rows being 1 to 1000, line n of a file lands on row n, which keeps the
    // expected lists below easy to read.
    const QList<int> grid = rowsFrom(1, 1000);
    const QString f2 = u"0.00"_s;

    // Splitting.
    QTest::newRow("comma") << QByteArray("6901,12\n6902,3.5\n") << false << f2 << grid
                           << QStringList{u"1|6901|12.00"_s, u"2|6902|3.50"_s} << 0 << QString() << false;
    QTest::newRow("TAB file, TAB chosen") << QByteArray("6901\t12\n6902\t3.5\n") << true << f2 << grid
                                          << QStringList{u"1|6901|12.00"_s, u"2|6902|3.50"_s} << 0 << QString() << false;
    // Choosing the comma does not make it the sole separator: a TAB, and in the next row a run of
    // blanks, divides the fields too. Blanks before the barcode are not taken as an empty first
    // field.
    QTest::newRow("TAB file, comma chosen") << QByteArray("6901\t12\n") << false << f2 << grid
                                            << QStringList{u"1|6901|12.00"_s} << 0 << QString() << false;
    QTest::newRow("blanks, comma chosen") << QByteArray("  6901   12  \n") << false << f2 << grid
                                          << QStringList{u"1|6901|12.00"_s} << 0 << QString() << false;
    // The control character after the quantity is dropped along with the blanks, so 12 followed by
    // the byte 01 still reads as 12.
    QTest::newRow("blanks, TAB chosen") << QByteArray("  6901 \t 12\x01\n") << true << f2 << grid
                                        << QStringList{u"1|6901|12.00"_s} << 0 << QString() << false;
    // The reverse does not hold: with TAB chosen a comma is part of the field, so the whole of
    // 6901,12 is the barcode and the quantity is missing.
    QTest::newRow("comma file read as TAB stops at its first line")
        << QByteArray("6901,12\n6902,3\n") << true << f2 << grid << QStringList{} << 0 << lineError(1, kMissing) << false;
    // A comma with blanks on both sides is one separator. If the blanks divided on their own here,
    // the second field would be empty and the line would be refused.
    QTest::newRow("blanks around the comma") << QByteArray("6901 , 12\n") << false << f2 << grid
                                             << QStringList{u"1|6901|12.00"_s} << 0 << QString() << false;
    // Inside quotes the comma and the blank belong to the barcode, and a doubled quote stands for
    // one, giving 69 01,"A". The quotes round the quantity go as well.
    QTest::newRow("quoted field with separator, blank and quotes")
        << QByteArray("\"69 01,\"\"A\"\"\",\"5\"\n") << false << f2 << grid
        << QStringList{u"1|69 01,\"A\"|5.00"_s} << 0 << QString() << false;
    // Neighbouring commas are not merged as blanks are: the second field is the empty one between
    // them, and the 5 is a third field that does not move up.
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
    QTest::newRow("lone CR") << QByteArray("6901,1\r6902,2\r6903,3\r") << false << f2 << grid
                             << QStringList{u"1|6901|1.00"_s, u"2|6902|2.00"_s, u"3|6903|3.00"_s} << 0 << QString()
                             << false;
    QTest::newRow("lone CR, CRLF and LF mixed, bad line named")
        << QByteArray("6901,1\r\n6902,2\r6903\n6904,4") << false << f2 << grid
        << QStringList{u"1|6901|1.00"_s, u"2|6902|2.00"_s} << 0 << lineError(3, kMissing) << false;
    QTest::newRow("CR then CRLF: an empty line between") << QByteArray("6901,1\r\r\n6902,2") << false << f2 << grid
                                                         << QStringList{u"1|6901|1.00"_s} << 0 << lineError(2, kMissing)
                                                         << false;
    // Blank lines at the end are neither an error nor counted as left over: with one free row,
    // only 6902,2 remains, so notImported is 1. Between two counts, a blank line is an error, as
    // the rows below show.
    QTest::newRow("blank lines after the last count") << QByteArray("6901,1\r\n6902,2\r\n\r\n \t\r\n\r") << false
                                                      << f2 << QList<int>{1} << QStringList{u"1|6901|1.00"_s} << 1
                                                      << QString() << false;

    // Bad lines: the lines before stay, nothing of the bad one is taken.
    QTest::newRow("empty line") << QByteArray("6901,1\n\n6902,2\n") << false << f2 << grid
                                << QStringList{u"1|6901|1.00"_s} << 0 << lineError(2, kMissing) << false;
    QTest::newRow("blank line") << QByteArray("6901,1\r\n \t\r\n6902,2\r\n") << false << f2 << grid
                                << QStringList{u"1|6901|1.00"_s} << 0 << lineError(2, kMissing) << false;
    QTest::newRow("barcode only") << QByteArray("6901,1\n6902,2\n6903\n6904,4\n") << false << f2 << grid
                                  << QStringList{u"1|6901|1.00"_s, u"2|6902|2.00"_s} << 0 << lineError(3, kMissing) << false;
    // Quotes are taken off before the barcode is tested, so a quoted empty or blank field counts
    // as missing just like an unquoted one.
    QTest::newRow("empty quoted barcode") << QByteArray("\"\",5\n") << false << f2 << grid << QStringList{} << 0
                                          << lineError(1, kMissing) << false;
    QTest::newRow("blank quoted barcode") << QByteArray("\" \",5\n") << false << f2 << grid << QStringList{} << 0
                                          << lineError(1, kMissing) << false;
    QTest::newRow("quantity not a number") << QByteArray("6901,1\n6902,abc\n6903,3\n") << false << f2 << grid
                                           << QStringList{u"1|6901|1.00"_s} << 0 << lineError(2, kNotNumber) << false;
    QTest::newRow("comma in the quantity is no number") << QByteArray("6901\t1,5.5\n") << true << f2 << grid
                                                << QStringList{} << 0 << lineError(1, kNotNumber) << false;
    // A number too large to hold gets the same message as text that is no number; it is not cut
    // down to the largest value.
    QTest::newRow("quantity beyond range") << QByteArray("6901,99999999999999999999\n") << false << f2 << grid
                                           << QStringList{} << 0 << lineError(1, kNotNumber) << false;
    // Exactly kCountLineMaxBytes long: two bytes less of X, then the two bytes of ",1".
    const QByteArray longest = QByteArray(kCountLineMaxBytes - 2, 'X') + ",1";
    // The line end does not count towards the limit, for the first line has CRLF on top of the
    // full length. chopped(2) takes ",1" off again to get the barcode expected.
    QTest::newRow("line at the limit, CRLF") << longest + "\r\n" + longest << false << u"0."_s << rowsFrom(1, 2)
                                             << QStringList{u"1|%1|1"_s.arg(QString(longest.chopped(2))),
                                                            u"2|%1|1"_s.arg(QString(longest.chopped(2)))}
                                             << 0 << QString() << false;
    // One X more than the longest line permitted, which pins the limit to the byte.
    QTest::newRow("line over the limit") << QByteArray("6901,1\n") + "X" + longest + "\n6903,3\n" << false << f2
                                         << grid << QStringList{u"1|6901|1.00"_s} << 0 << lineError(2, u"太长"_s) << false;
    // No line end ever comes here, so the length has to be checked without waiting for one.
    QTest::newRow("last line over the limit, no newline")
        << QByteArray("6901,1\n") + QByteArray(3 * kCountLineMaxBytes, '9') << false << f2 << grid
        << QStringList{u"1|6901|1.00"_s} << 0 << lineError(2, u"太长"_s) << false;

    // Encodings, line by line.
    QTest::newRow("GBK") << EncodeGbk(u"条码一,2\n条码二,3\n"_s) << false << f2 << grid
                         << QStringList{u"1|条码一|2.00"_s, u"2|条码二|3.00"_s} << 0 << QString() << false;
    // The literal is split after the mark because a hex escape takes in as many hex digits as
    // follow: written in one piece, \xBF and 6901 would merge into a single escape.
    QTest::newRow("UTF-8 with BOM") << QByteArray("\xEF\xBB\xBF" "6901,2\n") + u"条码,3\n"_s.toUtf8() << false
                                    << f2 << grid << QStringList{u"1|6901|2.00"_s, u"2|条码|3.00"_s} << 0
                                    << QString() << false;
    // Two encodings in one file: a decision made once from the first line would garble the second
    // barcode.
    QTest::newRow("UTF-8 line then GBK line") << u"甲,1\n"_s.toUtf8() + EncodeGbk(u"乙,2\n"_s) << false << f2
                                              << grid << QStringList{u"1|甲|1.00"_s, u"2|乙|2.00"_s} << 0
                                              << QString() << false;

    // UTF-16 ("Unicode"), with and without its mark: every character a
    // pair of bytes, the NULs among them no field dividers.
    const QString counted = u"6901,12\r\n条码,3.5\r\n6\t9\r\n"_s;
    const QStringList countedRows{u"1|6901|12.00"_s, u"2|条码|3.50"_s, u"3|6|9.00"_s};
    QTest::newRow("UTF-16 LE with mark") << utf16(counted, false, true) << false << f2 << grid << countedRows << 0
                                         << QString() << false;
    QTest::newRow("UTF-16 BE with mark") << utf16(counted, true, true) << false << f2 << grid << countedRows << 0
                                         << QString() << false;
    // Without a mark, the encoding and the byte order have to be told from the bytes themselves,
    // yet the rows must come out the same as with it.
    QTest::newRow("UTF-16 LE without mark") << utf16(counted, false, false) << false << f2 << grid << countedRows
                                            << 0 << QString() << false;
    QTest::newRow("UTF-16 BE without mark") << utf16(counted, true, false) << false << f2 << grid << countedRows
                                            << 0 << QString() << false;
    // 一 is U+4E00, so in little endian its NUL comes first, whereas a digit or a comma has its NUL
    // second. 二 and 丁 hold no NUL at all. Detection must cope with this mixture.
    QTest::newRow("UTF-16 barcodes with a NUL-less character")
        << utf16(u"一二,1\n丁,2\n"_s, false, false) << false << f2 << grid
        << QStringList{u"1|一二|1.00"_s, u"2|丁|2.00"_s} << 0 << QString() << false;
    QTest::newRow("UTF-16, TAB chosen, a bad line") << utf16(u"6901\t1\n6902\n"_s, false, false) << true << f2
                                                    << grid << QStringList{u"1|6901|1.00"_s} << 0
                                                    << lineError(2, kMissing) << false;
    // Any other NUL: the file is refused, nothing of it taken.
    QTest::newRow("run of NULs in a text file") << QByteArray("6901,1\n6902,2\n\0\0\0\0\n", 19) << false << f2
                                                << grid << QStringList{} << 0 << CountFileNulText(3) << false;
    QTest::newRow("NUL late in a text file") << QByteArray(600, 'X').replace(0, 7, "6901,1\n").replace(590, 1, "\n") +
                                                    QByteArray("69\0" "1,2\n", 7)
                                             << false << f2 << grid << QStringList{} << 0 << CountFileNulText(3) << false;
    QTest::newRow("NUL in a UTF-16 file") << utf16(u"6901,1\n69"_s + QChar(0) + u"2,2\n"_s, false, true) << false
                                          << f2 << grid << QStringList{} << 0 << CountFileNulText(2) << false;
    // The literal is split after \0, since the digits behind it would otherwise be read as part of
    // an octal escape.
    QTest::newRow("one NUL early in a text file") << QByteArray("6901,1\r6902,2\r\n69\0" "03,3\r\n", 24) << false
                                                  << f2 << grid << QStringList{} << 0 << CountFileNulText(3) << false;
    // Both NULs stand at odd offsets, 9 and 17, and the length is even, as it would be in little
    // endian UTF-16. The file must still be refused as text, naming the line of the first NUL.
    QTest::newRow("two NULs early in a text file")
        << QByteArray("6901,12\n6\0" "02,22\n6\0" "03,3\r\n", 24) << false << f2 << grid << QStringList{} << 0
        << CountFileNulText(2) << false;
    QTest::newRow("NUL in the lines a full grid leaves")
        << QByteArray("6901,1\n6902,\0\0\n", 15) << false << f2 << QList<int>{1} << QStringList{} << 0
        << CountFileNulText(2) << false;

    // The quantity in the count format.
    QTest::newRow("format 0.: 12.4 shows as 12") << QByteArray("6901,12.4\n6902,2.6\n") << false << u"0."_s << grid
                                                 << QStringList{u"1|6901|12"_s, u"2|6902|3"_s} << 0 << QString() << false;
    // A small negative that shows as zero must lose its minus sign, and 1.23456 is rounded, not
    // cut, to 1.2346.
    QTest::newRow("four places") << QByteArray("6901,-0.00005\n6902,1.23456\n") << false << u"0.0000"_s << grid
                                 << QStringList{u"1|6901|0.0000"_s, u"2|6902|1.2346"_s} << 0 << QString() << false;

    // Free rows.
    QByteArray many;
    QStringList first1000;
    for (int i = 1; i <= 1200; ++i) {
        many += QByteArray::number(690000 + i) + "," + QByteArray::number(i) + "\n";
        // The expected list stops at the number of free rows; the other 200 lines are what
        // notImported must give.
        if (i <= 1000)
            first1000 << u"%1|%2|%3"_s.arg(i).arg(690000 + i).arg(i);
    }
    QTest::newRow("1200 lines into an empty grid") << many << false << u"0."_s << grid << first1000 << 200
                                                   << QString() << false;
    // The free rows need not be adjacent. Lines take them in list order: 6911 goes to row 2, 6912
    // to row 5, and 6913 is left over.
    QTest::newRow("second file fills the cleared rows")
        << QByteArray("6911,1\n6912,2\n6913,3\n") << false << u"0."_s << QList<int>{2, 5}
        << QStringList{u"2|6911|1"_s, u"5|6912|2"_s} << 1 << QString() << false;
    // Once row 7 is filled, the remaining lines are counted but not judged: a barcode alone, an
    // empty line and one over the length limit make 3 without an error. The empty line counts
    // because a line with text follows it.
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
    // Closing writes out what is buffered, so the reader finds the whole content when it opens the
    // path itself.
    f.close();

    const TCountSeparator sep = tab ? TCountSeparator::Tab : TCountSeparator::Comma;
    // The second path is never created, so opening it fails although the directory exists.
    const TCountReadResult r = ReadCountFile(unopenable ? dir.filePath(u"没有.txt"_s) : path, sep, format, free);
    QStringList got;
    // Barcode and quantity are filled in by one call to arg, so a percent sign followed by a digit
    // inside a barcode would not be taken for a place marker.
    for (const TCountEntry& e : r.entries)
        got << u"%1|%2|%3"_s.arg(e.row).arg(e.barcode, e.qty);
    QCOMPARE(got, taken);
    QCOMPARE(r.notImported, notImported);
    QCOMPARE(r.error, error);
    QCOMPARE(r.ok(), error.isEmpty());
    // A line number is set exactly when the message starts the way lineError's do. A good read and
    // a failed opening must leave errorLine at zero or below.
    QCOMPARE(r.errorLine > 0, error.startsWith(u"文件第"_s));
}

// A file too large is refused by its stated size, before it is read; from
// a device that states none, no more than one byte past the limit is read.
void CountFileReaderTest::sizeBound()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(u"大文件.txt"_s);
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write("6901,1\n");
    QVERIFY(f.resize(200 * 1024 * 1024)); // sparse: no time to write it
    f.close();
    QElapsedTimer t;
    t.start();
    // The file begins with a good line, so the empty list of entries shows that a refusal for size
    // leaves nothing behind.
    TCountReadResult r = ReadCountFile(path, TCountSeparator::Comma, u"0."_s, rowsFrom(1, 1000));
    QCOMPARE(r.error, CountFileTooLargeText());
    QCOMPARE(r.error, u"文件太大（超过16 MB），不是盘点机导出的数据文件，没有导入。"_s);
    QVERIFY(r.entries.isEmpty());
    // The time limit guards the order of steps: a reader that went through 200 MB before looking
    // at the size would give the same message, only later.
    QVERIFY2(t.elapsed() < 1000, qPrintable(QString::number(t.elapsed())));

    // Four times the limit leaves plenty to read on, so the count of bytes taken shows that the
    // reader stopped by itself and not at the end of the data.
    CountStream endless(kCountFileMaxBytes * 4);
    r = ReadCountLines(endless, TCountSeparator::Comma, u"0."_s, rowsFrom(1, 1000));
    QCOMPARE(r.error, CountFileTooLargeText());
    QVERIFY(r.entries.isEmpty());
    QVERIFY2(endless.given() <= kCountFileMaxBytes + 1, qPrintable(QString::number(endless.given())));

    // At the limit the file is read.
    CountStream atLimit(kCountFileMaxBytes - kCountFileMaxBytes % 7);
    // The stream length is the limit rounded down to whole lines of 7 bytes, as 100 would become
    // 98, so no cut-off last line disturbs the result. Two lines go to the free rows and the rest
    // are counted.
    r = ReadCountLines(atLimit, TCountSeparator::Comma, u"0."_s, rowsFrom(1, 2));
    QVERIFY2(r.ok(), qPrintable(r.error));
    QCOMPARE(r.entries.size(), 2);
    QCOMPARE(r.notImported, int(kCountFileMaxBytes / 7) - 2);
}

JXC_TEST(CountFileReaderTest)

} // namespace tst_CountFileReaderTest
#include "tst_CountFileReaderTest.moc"
