#include "documents/CountFileReader.h"

#include "core/AnsiText.h"
#include "core/db/Money.h"

#include <QBuffer>
#include <QFile>
#include <QStringDecoder>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Blanks and control characters divide fields whatever the separator.
bool isBlank(QChar c) { return c == u' ' || c.category() == QChar::Other_Control; }

enum class LineRead { Line, TooLong, End, Failed };

// The next line of `in` without its line end (LF, a CR before it dropped).
// A line longer than the limit is read to its end and dropped.
LineRead nextLine(QIODevice& in, QByteArray& out)
{
    out.clear();
    if (in.atEnd())
        return LineRead::End;
    // Room for the longest line allowed with its CR LF, and a little more.
    QByteArray chunk = in.readLine(kCountLineMaxBytes + 8);
    if (chunk.isEmpty())
        return in.atEnd() ? LineRead::End : LineRead::Failed;
    bool complete = chunk.endsWith('\n');
    if (!complete && !in.atEnd()) {
        // Longer than the limit: skip to the end of the line.
        while (!in.atEnd()) {
            const QByteArray rest = in.readLine(64 * 1024);
            if (rest.isEmpty())
                return in.atEnd() ? LineRead::TooLong : LineRead::Failed;
            if (rest.endsWith('\n'))
                break;
        }
        return LineRead::TooLong;
    }
    if (complete)
        chunk.chop(1);
    if (complete && chunk.endsWith('\r'))
        chunk.chop(1);
    if (chunk.size() > kCountLineMaxBytes)
        return LineRead::TooLong;
    out = chunk;
    return LineRead::Line;
}

QString lineError(int line, const char* what)
{
    return u"文件第%1行%2，读取到此停止。"_s.arg(line).arg(QString::fromUtf8(what));
}

// The 1-based line of the byte at `at`.
int lineOfByte(const QByteArray& bytes, qsizetype at)
{
    return int(std::count(bytes.cbegin(), bytes.cbegin() + at, '\n')) + 1;
}

TCountReadResult refused(int line, const QString& error)
{
    TCountReadResult r;
    r.errorLine = line;
    r.error = error;
    return r;
}

enum class TextKind { Bytes, Utf16LE, Utf16BE };

// Text saved as "Unicode" is UTF-16: its byte-order mark tells the byte
// order. Without a mark its first bytes tell it: taken in pairs, every
// digit, separator and line end is a pair with one NUL, on the low side of
// the pair in little endian and on the high side in big endian (a Chinese
// character mostly has none), and no pair is two NULs (no text holds the
// character 0; a damaged file's run of NULs does). Any other text holds no
// NUL at all.
TextKind textKind(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return TextKind::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TextKind::Utf16BE;
    const qsizetype n = std::min<qsizetype>(bytes.size(), 512) & ~qsizetype(1);
    int little = 0, big = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        const bool first = bytes[i] == '\0', second = bytes[i + 1] == '\0';
        if (first && second)
            return TextKind::Bytes;
        little += second && !first;
        big += first && !second;
    }
    if (little > big)
        return TextKind::Utf16LE;
    if (big > little)
        return TextKind::Utf16BE;
    return TextKind::Bytes;
}

} // namespace

QByteArray CountFileText(const QByteArray& bytes)
{
    const TextKind kind = textKind(bytes);
    if (kind == TextKind::Bytes)
        return bytes;
    // The decoder drops the byte-order mark.
    QStringDecoder decode(kind == TextKind::Utf16LE ? QStringConverter::Utf16LE : QStringConverter::Utf16BE);
    return QString(decode(bytes)).toUtf8();
}

QString CountFileTooLargeText()
{
    return u"文件太大（超过%1 MB），不是盘点机导出的数据文件，没有导入。"_s.arg(kCountFileMaxBytes / (1024 * 1024));
}

QString CountFileNulText(int line)
{
    return u"文件第%1行含有空字符，不是文本文件，没有导入。"_s.arg(line);
}

QChar CountSeparatorChar(TCountSeparator sep) { return sep == TCountSeparator::Comma ? u',' : u'\t'; }

QStringList SplitCountLine(const QString& line, TCountSeparator sep)
{
    const QChar sepChar = CountSeparatorChar(sep);
    const qsizetype n = line.size();
    qsizetype i = 0;
    auto skipBlanks = [&] {
        while (i < n && isBlank(line[i]))
            ++i;
    };
    QStringList fields;
    skipBlanks();
    while (i < n) {
        QString field;
        if (line[i] == u'"') {
            ++i;
            while (i < n) {
                if (line[i] == u'"') {
                    if (i + 1 < n && line[i + 1] == u'"') {
                        field += u'"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                field += line[i++];
            }
        } else {
            const qsizetype start = i;
            while (i < n && !isBlank(line[i]) && line[i] != sepChar)
                ++i;
            field = line.mid(start, i - start);
        }
        fields << field;
        skipBlanks();
        if (i < n && line[i] == sepChar) {
            ++i;
            skipBlanks();
            if (i >= n)
                fields << QString(); // a separator at the end: an empty last field
        }
    }
    return fields;
}

namespace {

TCountReadResult readLines(QIODevice& in, TCountSeparator sep, const QString& countFormat, const QList<int>& freeRows)
{
    TCountReadResult r;
    QByteArray bytes;
    for (int lineNo = 1;; ++lineNo) {
        const LineRead got = nextLine(in, bytes);
        if (got == LineRead::End)
            break;
        if (got == LineRead::Failed) {
            r.errorLine = lineNo;
            r.error = u"文件读取失败：%1"_s.arg(in.errorString());
            break;
        }
        if (r.entries.size() >= freeRows.size()) {
            ++r.notImported; // the grid is full: counted, not read
            continue;
        }
        if (got == LineRead::TooLong) {
            r.errorLine = lineNo;
            r.error = lineError(lineNo, "太长");
            break;
        }
        if (lineNo == 1 && bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        const QStringList fields = SplitCountLine(DecodeUtf8OrGbk(bytes), sep);
        if (fields.size() < 2 || fields[0].trimmed().isEmpty() || fields[1].trimmed().isEmpty()) {
            r.errorLine = lineNo;
            r.error = lineError(lineNo, "缺少条码或数量");
            break;
        }
        // No thousands separators: a counter writing "1,5" for one and a half
        // must not give 15.
        const std::optional<Money> qty =
            fields[1].contains(u',') ? std::nullopt : Money::Parse(fields[1]);
        const QString shown = qty ? qty->Format(countFormat) : QString();
        // The shown text is what travels on, so it must read as a number too.
        if (!qty || !Money::Parse(shown)) {
            r.errorLine = lineNo;
            r.error = lineError(lineNo, "的数量不是合法的数字");
            break;
        }
        r.entries << TCountEntry{freeRows[r.entries.size()], fields[0], shown};
    }
    return r;
}

} // namespace

TCountReadResult ReadCountLines(QIODevice& in, TCountSeparator sep, const QString& countFormat,
                                const QList<int>& freeRows)
{
    // At most one byte past the limit is read, whatever the device holds.
    const QByteArray bytes = in.read(kCountFileMaxBytes + 1);
    if (bytes.size() > kCountFileMaxBytes)
        return refused(0, CountFileTooLargeText());
    if (bytes.isEmpty() && !in.atEnd())
        return refused(1, u"文件读取失败：%1"_s.arg(in.errorString()));
    return ReadCountBytes(bytes, sep, countFormat, freeRows);
}

TCountReadResult ReadCountBytes(const QByteArray& bytes, TCountSeparator sep, const QString& countFormat,
                                const QList<int>& freeRows)
{
    if (bytes.size() > kCountFileMaxBytes)
        return refused(0, CountFileTooLargeText());
    QByteArray text = CountFileText(bytes);
    if (const qsizetype nul = text.indexOf('\0'); nul >= 0)
        return refused(lineOfByte(text, nul), CountFileNulText(lineOfByte(text, nul)));
    QBuffer buf(&text);
    buf.open(QIODevice::ReadOnly);
    return readLines(buf, sep, countFormat, freeRows);
}

TCountReadResult ReadCountFile(const QString& path, TCountSeparator sep, const QString& countFormat,
                               const QList<int>& freeRows)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) {
        TCountReadResult r;
        r.error = u"文件打开失败："_s + f.errorString();
        return r;
    }
    // A file too large is refused by its size before anything is read.
    if (f.size() > kCountFileMaxBytes)
        return refused(0, CountFileTooLargeText());
    return ReadCountLines(f, sep, countFormat, freeRows);
}

QString CountNotImportedText(int lines)
{
    return u"表格已满，文件中还有%1行没有导入。"_s.arg(lines);
}
