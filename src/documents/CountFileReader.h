#pragma once
// The text files a hand-held stock counter exports: one count per line, the
// barcode and the counted quantity. Read into the free rows of the count
// dialog's grid. The files come from outside the program, so nothing in them
// may crash the reading or leave half a line behind.
//
// Depends on Qt Core, AnsiText and Money only.
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

// The separator the operator picks between barcode and quantity ("逗号",
// "TAB制表符"). Blanks and control characters divide fields either way.
enum class TCountSeparator { Comma, Tab };

QChar CountSeparatorChar(TCountSeparator sep);

// Lines longer than this many bytes (without their line end) are refused.
constexpr int kCountLineMaxBytes = 4096;
// A file larger than this is refused before it is read: a counter's export
// of even a hundred thousand counts is a fraction of it.
constexpr qint64 kCountFileMaxBytes = 16 * 1024 * 1024;

// The bytes of a count file as its lines are read: a file saved as UTF-16
// (little or big endian, told by its byte-order mark or by the pattern of
// NULs at the even or odd offsets of its first bytes) turned into UTF-8 without the mark, any other as it is.
QByteArray CountFileText(const QByteArray& bytes);

// The refusals of a whole file: too large, and holding a NUL (first on line
// `line`) when it is no UTF-16 text.
QString CountFileTooLargeText();
QString CountFileNulText(int line);

// Splits one line into fields: leading blanks and control characters are
// skipped; a field ends at the separator or at a blank or control
// character, and blanks after it are skipped; a field that begins with a
// double quote runs to the closing quote ("" inside stands for one) and may
// hold separators and blanks; two separators in a row give an empty field
// between them, a separator at the end an empty field after it.
QStringList SplitCountLine(const QString& line, TCountSeparator sep);

// One line taken: the grid row it went to, its barcode and its quantity
// written in the count display format.
struct TCountEntry {
    int row = 0;
    QString barcode;
    QString qty;
};

struct TCountReadResult {
    QList<TCountEntry> entries; // the lines taken, in file order
    int notImported = 0;        // lines read after every free row was filled
    int errorLine = 0;          // 1-based line that stopped the reading; 0 when none
    QString error;              // the message to show; empty when read to the end
    bool ok() const { return error.isEmpty(); }
};

// Reads the lines of `in` into `freeRows` (grid row numbers, in the order
// they are to be filled). A line ends at LF, CR LF or a lone CR; blank
// lines after the last count are no lines, a blank line before it is a bad
// line. A file saved as UTF-16 (little or big endian,
// with or without its byte-order mark) is read as such; otherwise each line
// is UTF-8 when its bytes are valid UTF-8 (a byte-order mark before the
// first line skipped), else GBK. A file over kCountFileMaxBytes (at most
// one byte more is read) or one that holds a NUL other than UTF-16's is
// refused: nothing of it is taken. The quantity
// is read with "." as the decimal point and no thousands separators, and
// written in `countFormat` (the display format for counts, e.g. "0."). A bad
// line stops the reading and leaves nothing of itself; the lines before it
// stay taken. Once the free rows are all filled the remaining lines are
// counted, not read.
TCountReadResult ReadCountLines(QIODevice& in, TCountSeparator sep, const QString& countFormat,
                                const QList<int>& freeRows);
// As ReadCountLines, from the bytes of a file.
TCountReadResult ReadCountBytes(const QByteArray& bytes, TCountSeparator sep, const QString& countFormat,
                                const QList<int>& freeRows);
// As ReadCountLines, from a file; a file that cannot be opened gives
// "文件打开失败：" and the reason, one whose size is over the limit is
// refused before anything of it is read.
TCountReadResult ReadCountFile(const QString& path, TCountSeparator sep, const QString& countFormat,
                               const QList<int>& freeRows);

// The information shown when lines were left over because the grid was full.
QString CountNotImportedText(int lines);
