// The stocktaking count file: a stock counter's text of barcodes and
// quantities read into the free rows of the count dialog's grid.
// Input: a flags byte (bit 0: TAB chosen, else comma; bits 1-2: the count
// display format), a byte giving the number of free rows, then the file.
#include "FuzzSupport.h"
#include "core/db/Money.h"
#include "documents/CountFileReader.h"

namespace {

const char* const kFormats[] = {"0.", "0.00", "0.0000", "#,##0.00"};

bool isBlank(QChar c) { return c == u' ' || c.category() == QChar::Other_Control; }

// A field as a count file holds it: quoted when it would otherwise not read
// back as itself.
QString quoted(const QString& field, QChar sep)
{
    bool quote = field.isEmpty() || field.startsWith(QChar(0xFEFF));
    for (QChar c : field)
        quote = quote || c == sep || c == u'"' || isBlank(c);
    if (!quote)
        return field;
    QString s = field;
    s.replace(u'"', QStringLiteral("\"\""));
    return u'"' + s + u'"';
}

// The text with every line end (CR LF, a lone CR, LF) written as LF.
QByteArray withLf(QByteArray text) { return text.replace("\r\n", "\n").replace('\r', '\n'); }

// The lines of a file: blank lines after the last count are none.
qsizetype lineCount(QByteArray text)
{
    if (text.startsWith("\xEF\xBB\xBF"))
        text.remove(0, 3);
    while (!text.isEmpty() && (uchar(text.back()) <= ' ' || text.back() == 0x7F))
        text.chop(1);
    return text.isEmpty() ? 0 : withLf(text).count('\n') + 1;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const TCountSeparator sep = (data[0] & 1) ? TCountSeparator::Tab : TCountSeparator::Comma;
    const QString fmt = QString::fromLatin1(kFormats[(data[0] >> 1) & 3]);
    QList<int> freeRows;
    for (int i = 0; i < data[1]; ++i)
        freeRows << 2 * i + 3; // rows with gaps, as after a first file and some clearing
    const QByteArray file(reinterpret_cast<const char*>(data) + 2, qsizetype(size - 2));

    const TCountReadResult r = ReadCountBytes(file, sep, fmt, freeRows);
    // Lines are counted in the text as read (UTF-16 turned into UTF-8).
    const QByteArray text = CountFileText(file);
    const qsizetype lines = lineCount(text);

    // Rows, or an error naming a line of the file; a NUL other than
    // UTF-16's refuses the whole file.
    FUZZ_CHECK(r.entries.size() <= freeRows.size(), "no more rows than free");
    const qsizetype nul = text.indexOf('\0');
    if (nul >= 0) {
        FUZZ_CHECK(r.error == CountFileNulText(int(withLf(text.first(nul)).count('\n')) + 1), "a NUL names its line");
        FUZZ_CHECK(r.entries.isEmpty() && r.notImported == 0, "nothing of a file with a NUL taken");
    } else if (r.ok()) {
        FUZZ_CHECK(r.errorLine == 0, "no line named without an error");
        FUZZ_CHECK(r.entries.size() + r.notImported == lines, "every line taken or counted");
    } else {
        FUZZ_CHECK(r.errorLine >= 1 && r.errorLine <= lines, "the error names a line of the file");
        FUZZ_CHECK(r.error.startsWith(QStringLiteral("文件第%1行").arg(r.errorLine)), "the message names the line");
        FUZZ_CHECK(r.entries.size() == r.errorLine - 1 && r.notImported == 0, "the lines before the bad one taken");
    }
    for (qsizetype i = 0; i < r.entries.size(); ++i) {
        const TCountEntry& e = r.entries[i];
        FUZZ_CHECK(e.row == freeRows[i], "the free rows filled in order");
        FUZZ_CHECK(!e.barcode.trimmed().isEmpty(), "a taken barcode is not blank");
        const std::optional<Money> q = Money::Parse(e.qty);
        FUZZ_CHECK(q.has_value(), "a taken quantity reads as a number");
        FUZZ_CHECK(q->Format(fmt) == e.qty, "a taken quantity is shown in the count format");
    }

    // Fewer free rows take a prefix of the same lines.
    if (!freeRows.isEmpty()) {
        const TCountReadResult fewer = ReadCountBytes(file, sep, fmt, freeRows.mid(0, freeRows.size() / 2));
        for (qsizetype i = 0; i < fewer.entries.size(); ++i)
            FUZZ_CHECK(fewer.entries[i].barcode == r.entries.value(i).barcode &&
                           fewer.entries[i].qty == r.entries.value(i).qty,
                       "fewer free rows take the same first lines");
    }

    // The rows taken, written back (quoted where needed), read back the same.
    const QChar sepChar = CountSeparatorChar(sep);
    QByteArray written;
    bool fits = true;
    for (const TCountEntry& e : r.entries) {
        const QByteArray line =
            (quoted(e.barcode, sepChar) + sepChar + quoted(Money::Parse(e.qty)->ToString(), sepChar)).toUtf8();
        fits = fits && line.size() <= kCountLineMaxBytes;
        written += line + (written.size() % 2 ? "\r\n" : "\n");
    }
    if (fits) {
        QList<int> rows;
        for (qsizetype i = 0; i < r.entries.size(); ++i)
            rows << int(i) + 1;
        const TCountReadResult back = ReadCountBytes(written, sep, fmt, rows);
        FUZZ_CHECK(back.ok(), "rows written back read without an error");
        FUZZ_CHECK(back.entries.size() == r.entries.size() && back.notImported == 0, "every row written back read");
        for (qsizetype i = 0; i < r.entries.size(); ++i) {
            FUZZ_CHECK(back.entries[i].barcode == r.entries[i].barcode, "a barcode written back reads the same");
            FUZZ_CHECK(back.entries[i].qty == r.entries[i].qty, "a quantity written back reads the same");
        }
    }
    return 0;
}
