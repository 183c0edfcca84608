#include "documents/CountFileReader.h"

#include "core/AnsiText.h"
#include "core/db/Money.h"

#include <QFile>
#include <QStringDecoder>
#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Blanks and control characters divide fields whatever the separator.
bool isBlank(QChar c) { return c == u' ' || c.category() == QChar::Other_Control; }

// The line of `text` that begins at `pos`, without its line end: a line
// ends at LF, at CR LF or at a lone CR (as some counters write), the last
// one at the end of the text. `pos` moves to the start of the next line.
QByteArrayView nextLine(const QByteArray& text, qsizetype& pos)
{
    const qsizetype from = pos, n = text.size();
    qsizetype i = from;
    while (i < n && text[i] != '\n' && text[i] != '\r')
        ++i;
    pos = i;
    if (pos < n && text[pos] == '\r')
        ++pos;
    if (pos < n && text[pos] == '\n' && (pos == i || text[i] == '\r'))
        ++pos;
    return QByteArrayView(text).sliced(from, i - from);
}

// Blanks and control characters, as bytes: a line of nothing else is blank.
bool isBlankByte(char c) { return c == ' ' || (uchar(c) < 0x20) || c == 0x7F; }

QString lineError(int line, const char* what)
{
    return u"文件第%1行%2，读取到此停止。"_s.arg(line).arg(QString::fromUtf8(what));
}

// The 1-based line of the byte at `at`, the lines ended as nextLine ends them.
int lineOfByte(const QByteArray& text, qsizetype at)
{
    int line = 1;
    qsizetype pos = 0;
    while (true) {
        nextLine(text, pos);
        if (pos > at)
            return line;
        ++line;
    }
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
// order. Without a mark the NULs of its first bytes tell it: taken in
// pairs, every digit, separator and line end is a pair with one NUL, on the
// low side of the pair in little endian and on the high side in big endian,
// while a Chinese character mostly has none. So UTF-16 shows as NULs on one
// side of many pairs (at least a third, and at least two), few on the other
// side, never a pair of two NULs (no text holds the character 0; a damaged
// file's run of NULs does) and an even size. A stray NUL or two in other
// text is no such pattern: that text holds a NUL and is refused as such.
TextKind textKind(const QByteArray& bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return TextKind::Utf16LE;
    if (bytes.startsWith("\xFE\xFF"))
        return TextKind::Utf16BE;
    if (bytes.size() % 2)
        return TextKind::Bytes;
    const qsizetype n = std::min<qsizetype>(bytes.size(), 512);
    int little = 0, big = 0;
    for (qsizetype i = 0; i < n; i += 2) {
        const bool first = bytes[i] == '\0', second = bytes[i + 1] == '\0';
        if (first && second)
            return TextKind::Bytes;
        little += second;
        big += first;
    }
    const qsizetype pairs = n / 2;
    auto pattern = [pairs](int side, int other) { return side >= 2 && 3 * side >= pairs && side >= 3 * other; };
    if (pattern(little, big))
        return TextKind::Utf16LE;
    if (pattern(big, little))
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

TCountReadResult readLines(const QByteArray& text, TCountSeparator sep, const QString& countFormat,
                           const QList<int>& freeRows)
{
    TCountReadResult r;
    // Blank lines after the last count are no lines: counters end their
    // file with an empty line, and editors leave blanks behind.
    qsizetype end = text.size();
    while (end > 0 && isBlankByte(text[end - 1]))
        --end;
    // A byte-order mark before the first line is no part of it.
    qsizetype pos = text.startsWith("\xEF\xBB\xBF") ? 3 : 0;
    for (int lineNo = 1; pos < end; ++lineNo) {
        const QByteArrayView bytes = nextLine(text, pos);
        if (r.entries.size() >= freeRows.size()) {
            ++r.notImported; // the grid is full: counted, not read
            continue;
        }
        if (bytes.size() > kCountLineMaxBytes) {
            r.errorLine = lineNo;
            r.error = lineError(lineNo, "太长");
            break;
        }
        const QStringList fields = SplitCountLine(DecodeUtf8OrGbk(bytes.toByteArray()), sep);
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
    return readLines(text, sep, countFormat, freeRows);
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
