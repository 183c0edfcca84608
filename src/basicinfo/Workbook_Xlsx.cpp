// ".xlsx" workbooks: a zip package (unzipped by minizip) of XML parts read
// with QXmlStreamReader. The package relations lead to the workbook part, the
// workbook part names the sheets in order and the date system (date1904),
// its relations lead to the sheet parts, the shared strings and the styles.
// A number cell is a date when its style's number format is one: a built-in
// date or time format, or a custom format code with date or time letters
// outside quoted text and brackets.
//
// A sheet part of plain XML (as spreadsheet programs write it) is read by a
// pass of our own that gives QXmlStreamReader's tokens; any other sheet
// part, and one where that pass meets what it leaves alone, is read by
// QXmlStreamReader.
//
// A sheet part is inflated while it is parsed, never held whole, and the
// shared strings are read after the sheet, only those its cells name: a
// sheet past the bound of cells is refused having cost no more than those
// cells.
#include "basicinfo/Workbook.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>
#include <algorithm>
#include <charconv>
#include <cstdlib>

#include <minizip/unzip.h>

using namespace Qt::StringLiterals;

namespace {

struct Relation {
    QString type;   // the last part of the relation type ("worksheet", "sharedStrings")
    QString target; // the part's path inside the package
};

// "AB12" -> column 27 (0-based: 27); -1 without letters.
int columnOfReference(QStringView ref)
{
    int col = 0;
    int i = 0;
    for (; i < ref.size() && ref[i].isLetter(); ++i)
        col = col * 26 + (ref[i].toUpper().unicode() - 'A' + 1);
    return i == 0 ? -1 : col - 1;
}

bool isTrue(QStringView v) { return v == u"1" || v.compare(u"true", Qt::CaseInsensitive) == 0; }

// The integer of a text as QStringView::toInt reads it; the digits alone,
// as the sheets write their numbers of rows, styles and strings, without
// the locale's machinery.
int toInt(QStringView t, bool* ok = nullptr)
{
    if (t.size() > 0 && t.size() <= 9) {
        int n = 0;
        qsizetype i = 0;
        for (; i < t.size() && t[i].unicode() >= u'0' && t[i].unicode() <= u'9'; ++i)
            n = n * 10 + (t[i].unicode() - u'0');
        if (i == t.size()) {
            if (ok)
                *ok = true;
            return n;
        }
    }
    return t.toInt(ok);
}

// The number of a text as QStringView::toDouble reads it. The plain
// decimal forms ("-12", "0.5", "1.5E-3") are read straight from their
// characters, rounded to the nearest double as toDouble rounds them; any
// other form (a sign "+", "inf", a number out of range ...) goes through
// toDouble.
double toDouble(QStringView t, bool* ok)
{
    char buf[64];
    const qsizetype n = t.size();
    if (n > 0 && n < qsizetype(sizeof buf)) {
        qsizetype i = 0;
        const auto digits = [&] {
            const qsizetype from = i;
            while (i < n && t[i].unicode() >= u'0' && t[i].unicode() <= u'9')
                ++i;
            return i - from;
        };
        if (t[i] == u'-')
            ++i;
        qsizetype mantissa = digits();
        if (i < n && t[i] == u'.') {
            ++i;
            mantissa += digits();
        }
        bool plain = mantissa > 0;
        if (plain && i < n && (t[i] == u'e' || t[i] == u'E')) {
            ++i;
            if (i < n && (t[i] == u'+' || t[i] == u'-'))
                ++i;
            plain = digits() > 0;
        }
        if (plain && i == n) {
            for (qsizetype k = 0; k < n; ++k)
                buf[k] = char(t[k].unicode());
            double d = 0;
            const auto [end, ec] = std::from_chars(buf, buf + n, d);
            if (ec == std::errc() && end == buf + n) {
                *ok = true;
                return d;
            }
        }
    }
    return t.toDouble(ok);
}

// The text of the element just started, as readElementText gives it (its
// character data; comments and processing instructions passed over; an
// element inside it is an error), into a buffer kept from cell to cell.
template <class Reader>
void elementText(Reader& x, QString& into)
{
    into.resize(0);
    for (;;) {
        switch (x.readNext()) {
        case QXmlStreamReader::Characters:
        case QXmlStreamReader::EntityReference:
            into.append(x.text());
            break;
        case QXmlStreamReader::Comment:
        case QXmlStreamReader::ProcessingInstruction:
            break;
        case QXmlStreamReader::EndElement:
            return;
        default:
            if (!x.hasError())
                x.raiseError(QCoreApplication::translate("QXmlStream", "Expected character data."));
            return;
        }
    }
}

// A part's path from a relation target seen from the part `from`.
QString resolveTarget(const QString& from, const QString& target)
{
    if (target.startsWith(u'/'))
        return target.mid(1);
    QString dir = from.contains(u'/') ? from.left(from.lastIndexOf(u'/') + 1) : QString();
    QStringList parts = (dir + target).split(u'/', Qt::SkipEmptyParts);
    QStringList out;
    for (const QString& p : parts) {
        if (p == u"..") {
            if (!out.isEmpty())
                out.removeLast();
        } else if (p != u".") {
            out << p;
        }
    }
    return out.join(u'/');
}

// The relations part of a part: "xl/workbook.xml" -> "xl/_rels/workbook.xml.rels".
QString relsOf(const QString& part)
{
    const int slash = part.lastIndexOf(u'/');
    return part.left(slash + 1) + u"_rels/"_s + part.mid(slash + 1) + u".rels"_s;
}

// One part of the package, inflated as it is read. The part is the zip's
// current entry from construction until Finish.
class PartReader final : public QIODevice {
public:
    PartReader(unzFile zip, quint64 limit) : zip_(zip), limit_(limit)
    {
        open(QIODevice::ReadOnly);
    }
    ~PartReader() override
    {
        if (!finished_)
            unzCloseCurrentFile(zip_);
    }
    bool isSequential() const override { return true; }
    bool atEnd() const override { return ended_ && QIODevice::atEnd(); }
    qint64 bytesAvailable() const override { return QIODevice::bytesAvailable() + (ended_ ? 0 : 65536); }
    // The inflated bytes ran past the limit.
    bool TooLarge() const { return tooLarge_; }
    // True when every byte read inflated cleanly and matched the entry's
    // check sum (known only once the whole part was read).
    bool Finish()
    {
        finished_ = true;
        const int closed = unzCloseCurrentFile(zip_); // UNZ_CRCERROR for damaged data
        return !failed_ && !tooLarge_ && closed == UNZ_OK;
    }

protected:
    qint64 readData(char* data, qint64 maxSize) override
    {
        if (ended_ || failed_ || tooLarge_)
            return ended_ ? 0 : -1;
        if (maxSize <= 0) // asked for nothing: not the end
            return 0;
        const int n = unzReadCurrentFile(zip_, data, unsigned(qMin<qint64>(maxSize, 1 << 20)));
        if (n < 0) {
            failed_ = true;
            return -1;
        }
        if (n == 0)
            ended_ = true;
        read_ += quint64(n);
        if (read_ > limit_) {
            tooLarge_ = true;
            return -1;
        }
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    unzFile zip_;
    quint64 limit_;
    quint64 read_ = 0;
    bool ended_ = false;
    bool failed_ = false;
    bool tooLarge_ = false;
    bool finished_ = false;
};

// A faster pass over a sheet part for the plain XML that spreadsheet
// programs write: ASCII only, no entity or character references, comments,
// processing instructions, CDATA sections or document type, line ends
// without carriage returns, namespace prefixes declared. It gives the
// tokens QXmlStreamReader gives for such XML (start and end elements with
// their local names and attributes by qualified name, character data), and
// raises NotPlain at the first thing it leaves to QXmlStreamReader: the
// sheet is then read again by QXmlStreamReader, whose reading and
// messages stay the only ones the operator sees.
struct NotPlain {};

class PlainXmlReader {
public:
    explicit PlainXmlReader(QIODevice* in) : in_(in) {}

    class Attributes {
    public:
        explicit Attributes(const PlainXmlReader& r) : r_(r) {}
        QStringView value(QLatin1String qualifiedName) const
        {
            for (qsizetype i = 0; i < r_.attrCount_; ++i)
                if (QStringView(r_.attrs_[i].first) == qualifiedName)
                    return r_.attrs_[i].second;
            return {};
        }

    private:
        const PlainXmlReader& r_;
    };

    bool atEnd() const { return token_ == QXmlStreamReader::EndDocument; }
    bool hasError() const { return false; }
    QString errorString() const { return {}; }
    bool isStartElement() const { return token_ == QXmlStreamReader::StartElement; }
    bool isEndElement() const { return token_ == QXmlStreamReader::EndElement; }
    QStringView name() const { return QStringView(name_).mid(localFrom_); }
    QStringView text() const { return text_; }
    Attributes attributes() const { return Attributes(*this); }
    [[noreturn]] void raiseError(const QString&) { throw NotPlain(); }

    // As QXmlStreamReader's, an element inside being an error.
    QString readElementText()
    {
        QString out;
        for (;;) {
            switch (readNext()) {
            case QXmlStreamReader::Characters:
                out.append(text_);
                break;
            case QXmlStreamReader::EndElement:
                return out;
            default:
                throw NotPlain();
            }
        }
    }

    QXmlStreamReader::TokenType readNext()
    {
        if (token_ == QXmlStreamReader::EndDocument)
            return token_;
        if (pendingEnd_) { // the end of an empty element <c/>
            pendingEnd_ = false;
            return token_ = endElement();
        }
        if (!started_) {
            started_ = true;
            prolog();
        }
        if (!more(1)) {
            if (!stack_.isEmpty() || !rootSeen_)
                throw NotPlain();
            return token_ = QXmlStreamReader::EndDocument;
        }
        if (buf_[pos_] != '<')
            return token_ = characters();
        ++pos_;
        if (!more(1))
            throw NotPlain();
        if (buf_[pos_] == '/') {
            ++pos_;
            const QByteArray n = qname();
            skipSpace();
            expect('>');
            if (stack_.isEmpty() || stack_.last() != n)
                throw NotPlain();
            setName(n);
            return token_ = endElement();
        }
        if (buf_[pos_] == '!' || buf_[pos_] == '?')
            throw NotPlain();
        if (stack_.isEmpty() && rootSeen_)
            throw NotPlain(); // a second root
        rootSeen_ = true;
        const QByteArray n = qname();
        stack_.append(n);
        attrCount_ = 0;
        QList<QByteArray> attrNames;
        for (;;) {
            const bool space = skipSpace();
            if (!more(1))
                throw NotPlain();
            const char c = buf_[pos_];
            if (c == '>') {
                ++pos_;
                break;
            }
            if (c == '/') {
                ++pos_;
                expect('>');
                pendingEnd_ = true;
                break;
            }
            if (!space)
                throw NotPlain();
            const QByteArray an = qname();
            skipSpace();
            expect('=');
            skipSpace();
            if (!more(1) || (buf_[pos_] != '"' && buf_[pos_] != '\''))
                throw NotPlain();
            const char quote = buf_[pos_++];
            const qsizetype from = pos_;
            for (;;) {
                if (!more(1)) // a refill appends: `from` stays
                    throw NotPlain();
                const uchar b = uchar(buf_[pos_]);
                if (b == uchar(quote))
                    break;
                if (b < 0x20 || b >= 0x7F || b == '<' || b == '&')
                    throw NotPlain();
                ++pos_;
            }
            const QByteArray value = buf_.mid(from, pos_ - from);
            ++pos_;
            for (const QByteArray& seen : std::as_const(attrNames))
                if (localOf(seen) == localOf(an))
                    throw NotPlain();
            attrNames << an;
            if (an.startsWith("xmlns:")) {
                if (value.isEmpty() || an == "xmlns:xml" || an == "xmlns:xmlns")
                    throw NotPlain();
                prefixes_.append({an.mid(6), stack_.size()});
            }
            if (attrCount_ == attrs_.size())
                attrs_.resize(attrCount_ + 1);
            toUtf16(an, attrs_[attrCount_].first);
            toUtf16(value, attrs_[attrCount_].second);
            ++attrCount_;
        }
        // The prefixes, those declared on the element itself included.
        checkPrefix(n);
        for (const QByteArray& an : std::as_const(attrNames))
            if (!an.startsWith("xmlns:") && an != "xmlns")
                checkPrefix(an);
        setName(n);
        return token_ = QXmlStreamReader::StartElement;
    }

private:
    // At least `n` bytes from pos_ in the buffer; false at the part's end.
    // Bytes are only appended here: positions in the buffer stay.
    bool more(qsizetype n)
    {
        while (buf_.size() - pos_ < n) {
            if (ended_)
                return false;
            char chunk[1 << 16];
            const qint64 got = in_->read(chunk, sizeof chunk);
            if (got < 0)
                throw NotPlain(); // the part is damaged: QXmlStreamReader says so
            if (got == 0) {
                ended_ = true;
                return false;
            }
            buf_.append(chunk, got);
        }
        return true;
    }
    // Where a token starts: what lies before it, once it is much, goes.
    void markToken()
    {
        if (pos_ > (1 << 16)) {
            buf_.remove(0, pos_);
            pos_ = 0;
        }
    }
    bool skipSpace()
    {
        bool any = false;
        while (more(1) && (buf_[pos_] == ' ' || buf_[pos_] == '\t' || buf_[pos_] == '\n')) {
            ++pos_;
            any = true;
        }
        if (more(1) && buf_[pos_] == '\r')
            throw NotPlain();
        return any;
    }
    void expect(char c)
    {
        if (!more(1) || buf_[pos_] != c)
            throw NotPlain();
        ++pos_;
    }
    static bool nameStart(uchar b) { return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || b == '_'; }
    static bool nameChar(uchar b) { return nameStart(b) || (b >= '0' && b <= '9') || b == '-' || b == '.'; }
    // A name, with at most one prefix.
    QByteArray qname()
    {
        QByteArray n;
        bool colon = false;
        for (;;) {
            if (!more(1))
                throw NotPlain();
            const uchar b = uchar(buf_[pos_]);
            if (n.isEmpty() || n.endsWith(':') ? nameStart(b) : nameChar(b)) {
                n += char(b);
            } else if (b == ':' && !colon && !n.isEmpty()) {
                colon = true;
                n += ':';
            } else {
                break;
            }
            ++pos_;
        }
        if (n.isEmpty() || n.endsWith(':'))
            throw NotPlain();
        return n;
    }
    static QByteArrayView localOf(QByteArrayView qn)
    {
        const qsizetype colon = qn.indexOf(':');
        return colon < 0 ? qn : qn.sliced(colon + 1);
    }
    void checkPrefix(const QByteArray& qn)
    {
        const qsizetype colon = qn.indexOf(':');
        if (colon < 0)
            return;
        const QByteArrayView prefix = QByteArrayView(qn).first(colon);
        if (prefix == "xml")
            return;
        for (const auto& [p, depth] : std::as_const(prefixes_))
            if (p == prefix)
                return;
        throw NotPlain();
    }
    static void toUtf16(QByteArrayView a, QString& into)
    {
        into.resize(a.size());
        char16_t* d = reinterpret_cast<char16_t*>(into.data());
        for (qsizetype i = 0; i < a.size(); ++i)
            d[i] = char16_t(uchar(a[i]));
    }
    void setName(const QByteArray& qn)
    {
        toUtf16(qn, name_);
        const qsizetype colon = qn.indexOf(':');
        localFrom_ = colon < 0 ? 0 : colon + 1;
    }
    QXmlStreamReader::TokenType endElement()
    {
        const QByteArray n = stack_.takeLast();
        setName(n);
        while (!prefixes_.isEmpty() && prefixes_.last().second > stack_.size())
            prefixes_.removeLast();
        markToken();
        return QXmlStreamReader::EndElement;
    }
    // Character data up to the next tag; outside the root element only
    // white space.
    QXmlStreamReader::TokenType characters()
    {
        markToken();
        const qsizetype from = pos_;
        bool blank = true;
        bool ascii = true;
        qsizetype brackets = 0;
        while (more(1)) {
            const uchar b = uchar(buf_[pos_]);
            if (b == '<')
                break;
            if (b == '&' || b == '\r' || b == 0x7F || (b < 0x20 && b != '\t' && b != '\n'))
                throw NotPlain();
            ascii = ascii && b < 0x80;
            if (b == '>' && brackets >= 2)
                throw NotPlain(); // "]]>"
            brackets = b == ']' ? brackets + 1 : 0;
            blank = blank && (b == ' ' || b == '\t' || b == '\n');
            ++pos_;
        }
        if (!blank && stack_.isEmpty())
            throw NotPlain();
        if (ascii)
            toUtf16(QByteArrayView(buf_).sliced(from, pos_ - from), text_);
        else
            fromUtf8(QByteArrayView(buf_).sliced(from, pos_ - from), text_);
        return QXmlStreamReader::Characters;
    }
    // UTF-8 text; anything but well-formed UTF-8 of the characters XML
    // allows (controls, U+FFFE and U+FFFF left out) is left to
    // QXmlStreamReader.
    static void fromUtf8(QByteArrayView a, QString& into)
    {
        into.resize(a.size()); // never more units than bytes
        char16_t* d = reinterpret_cast<char16_t*>(into.data());
        qsizetype out = 0;
        const auto next = [&](qsizetype& i, uchar lo, uchar hi) {
            if (i >= a.size() || uchar(a[i]) < lo || uchar(a[i]) > hi)
                throw NotPlain();
            return char32_t(uchar(a[i++]) & 0x3F);
        };
        for (qsizetype i = 0; i < a.size();) {
            const uchar b = uchar(a[i++]);
            char32_t c;
            if (b < 0x80) {
                c = b;
            } else if (b >= 0xC2 && b <= 0xDF) {
                c = (char32_t(b & 0x1F) << 6) | next(i, 0x80, 0xBF);
            } else if (b >= 0xE0 && b <= 0xEF) {
                const char32_t c1 = next(i, b == 0xE0 ? 0xA0 : 0x80, b == 0xED ? 0x9F : 0xBF);
                c = (char32_t(b & 0x0F) << 12) | (c1 << 6) | next(i, 0x80, 0xBF);
            } else if (b >= 0xF0 && b <= 0xF4) {
                const char32_t c1 = next(i, b == 0xF0 ? 0x90 : 0x80, b == 0xF4 ? 0x8F : 0xBF);
                const char32_t c2 = next(i, 0x80, 0xBF);
                c = (char32_t(b & 0x07) << 18) | (c1 << 12) | (c2 << 6) | next(i, 0x80, 0xBF);
            } else {
                throw NotPlain();
            }
            if ((c >= 0x7F && c <= 0x9F) || c == 0xFFFE || c == 0xFFFF)
                throw NotPlain();
            if (c >= 0x10000) {
                d[out++] = QChar::highSurrogate(c);
                d[out++] = QChar::lowSurrogate(c);
            } else {
                d[out++] = char16_t(c);
            }
        }
        into.truncate(out);
    }
    // What the XML declaration may say: version 1.0, UTF-8, standalone.
    void prolog()
    {
        if (!more(5) || !buf_.startsWith("<?xml"))
            return;
        const qsizetype end = [&] {
            for (qsizetype n = 64;; n *= 2) {
                const bool whole = more(n);
                const qsizetype at = buf_.indexOf("?>");
                if (at >= 0)
                    return at;
                if (!whole || n > 4096)
                    throw NotPlain();
            }
        }();
        static const QRegularExpression declaration(
            uR"(^<\?xml[ \t\n]+version[ \t\n]*=[ \t\n]*(["'])1\.0\1)"
            uR"(([ \t\n]+encoding[ \t\n]*=[ \t\n]*(["'])[Uu][Tt][Ff]-8\3)?)"
            uR"(([ \t\n]+standalone[ \t\n]*=[ \t\n]*(["'])(yes|no)\5)?[ \t\n]*$)"_s);
        if (!declaration.match(QString::fromLatin1(buf_.left(end))).hasMatch())
            throw NotPlain();
        pos_ = end + 2;
    }

    QIODevice* in_;
    QByteArray buf_;
    qsizetype pos_ = 0;
    bool ended_ = false;
    bool started_ = false;
    bool rootSeen_ = false;
    bool pendingEnd_ = false;
    QXmlStreamReader::TokenType token_ = QXmlStreamReader::NoToken;
    QList<QByteArray> stack_;                        // the open elements' qualified names
    QList<std::pair<QByteArray, qsizetype>> prefixes_; // declared prefixes, the depth they hold from
    QString name_;
    qsizetype localFrom_ = 0;
    QString text_;
    QList<std::pair<QString, QString>> attrs_;
    qsizetype attrCount_ = 0;
};

class XlsxWorkbook final : public TWorkbook {
public:
    explicit XlsxWorkbook(const QString& path) : name_(QFileInfo(path).fileName())
    {
        zip_.p = unzOpen64(QFile::encodeName(path).constData());
        if (!zip_.p)
            throw EWorkbookError(u"文件“%1”已损坏或不是EXCEL工作簿，不能读取。"_s.arg(name_));
        QString workbookPart = u"xl/workbook.xml"_s;
        if (hasPart(u"_rels/.rels"_s)) {
            const QHash<QString, Relation> package = relations(u"_rels/.rels"_s, QString());
            for (const Relation& rel : package)
                if (rel.type == u"officeDocument")
                    workbookPart = rel.target;
        }
        if (!hasPart(workbookPart))
            throw EWorkbookError(u"文件“%1”不是EXCEL工作簿，不能读取。"_s.arg(name_));
        const QHash<QString, Relation> rels = relations(relsOf(workbookPart), workbookPart);
        readWorkbook(workbookPart, rels);
        for (const Relation& r : rels) {
            if (r.type == u"sharedStrings")
                stringsPart_ = r.target;
            else if (r.type == u"styles")
                readStyles(r.target);
        }
        if (sheets_.isEmpty())
            throw EWorkbookError(u"工作簿“%1”中没有工作表。"_s.arg(name_));
    }

    QStringList SheetNames() const override
    {
        QStringList names;
        for (const auto& s : sheets_)
            names << s.first;
        return names;
    }

protected:
    TWorkbookSheet readSheet(int index) override
    {
        try {
            return readSheet<PlainXmlReader>(index);
        } catch (const NotPlain&) {
            return readSheet<QXmlStreamReader>(index);
        }
    }

private:
    // The sheet read through `Reader` (PlainXmlReader or QXmlStreamReader).
    template <class Reader>
    TWorkbookSheet readSheet(int index)
    {
        TWorkbookSheet sheet = NewSheet(sheets_[index].first);
        sharedCells_.clear();
        {
            std::unique_ptr<PartReader> in = openPart(sheets_[index].second);
            Reader x(in.get());
            int rowIndex = -1;
            while (!x.atEnd() && !x.hasError()) {
                x.readNext();
                if (!x.isStartElement())
                    continue;
                // A sheet's <dimension> is not read: the size it states
                // may be anything, and the cells present are counted.
                if (x.name() == u"row") {
                    bool ok = false;
                    const int n = toInt(x.attributes().value("r"_L1), &ok);
                    rowIndex = ok && n > 0 ? n - 1 : rowIndex + 1;
                    readRow(x, sheet, rowIndex);
                }
            }
            finishPart(*in, x, sheets_[index].first);
        }
        resolveSharedStrings(sheet);
        sheet.Finish();
        return sheet;
    }

    // Part names compare without regard to letter case (2), as the
    // package format has it.
    bool hasPart(const QString& name) { return unzLocateFile(zip_.p, name.toUtf8().constData(), 2) == UNZ_OK; }

    // A whole part, read through openPart.
    QByteArray part(const QString& name)
    {
        std::unique_ptr<PartReader> in = openPart(name);
        const QByteArray bytes = in->readAll();
        finishPart(*in);
        return bytes;
    }

    // A part to parse as it inflates; `Finish` it when parsed.
    std::unique_ptr<PartReader> openPart(const QString& name)
    {
        if (!hasPart(name))
            throw EWorkbookError(u"工作簿“%1”缺少“%2”，不能读取。"_s.arg(name_, name));
        unz_file_info64 info{};
        if (unzGetCurrentFileInfo64(zip_.p, &info, nullptr, 0, nullptr, 0, nullptr, 0) != UNZ_OK)
            throw EWorkbookError(u"工作簿“%1”已损坏，不能读取。"_s.arg(name_));
        if (info.flag & 1) // an encrypted entry
            throw EWorkbookError(u"工作簿“%1”已加密，不能读取。"_s.arg(name_));
        if (info.uncompressed_size > kMaxPart)
            throw EWorkbookError(u"工作簿“%1”太大，不能读取。"_s.arg(name_));
        if (unzOpenCurrentFile(zip_.p) != UNZ_OK)
            throw EWorkbookError(u"工作簿“%1”已损坏，不能读取。"_s.arg(name_));
        return std::make_unique<PartReader>(zip_.p, kMaxPart);
    }

    // After a part was parsed to its end: the inflation's faults first (a
    // damaged entry also breaks the XML), then the XML's.
    void finishPart(PartReader& in)
    {
        const bool tooLarge = in.TooLarge();
        if (!in.Finish()) {
            if (tooLarge)
                throw EWorkbookError(u"工作簿“%1”太大，不能读取。"_s.arg(name_));
            throw EWorkbookError(u"工作簿“%1”已损坏，不能读取。"_s.arg(name_));
        }
    }
    template <class Reader>
    void finishPart(PartReader& in, const Reader& x, const QString& what)
    {
        finishPart(in);
        if (x.hasError())
            throw EWorkbookError(u"工作表“%1”已损坏，不能读取：%2"_s.arg(what, x.errorString()));
    }

    // The texts of the shared strings that the sheet's cells name, read up
    // to the last one named; the cells that name an empty text are dropped.
    void resolveSharedStrings(TWorkbookSheet& sheet)
    {
        if (sharedCells_.isEmpty())
            return;
        QList<int> wanted;
        wanted.reserve(sharedCells_.size());
        for (const auto& sc : std::as_const(sharedCells_))
            wanted << sc.second;
        std::sort(wanted.begin(), wanted.end());
        wanted.erase(std::unique(wanted.begin(), wanted.end()), wanted.end());
        QList<QString> texts; // of each wanted item, in the order of `wanted`
        texts.reserve(wanted.size());
        if (!stringsPart_.isEmpty()) {
            std::unique_ptr<PartReader> in = openPart(stringsPart_);
            QXmlStreamReader x(in.get());
            int item = -1;
            qsizetype next = 0; // in `wanted`
            while (next < wanted.size() && !x.atEnd() && !x.hasError()) {
                x.readNext();
                if (!x.isStartElement() || x.name() != u"si")
                    continue;
                if (++item == wanted[next]) {
                    texts << stringItem(x);
                    ++next;
                } else {
                    x.skipCurrentElement();
                }
            }
            if (next < wanted.size())
                throw EWorkbookError(u"工作簿“%1”的文字表已损坏，不能读取。"_s.arg(name_));
            // Parsed only as far as needed: the XML up to there counts.
            if (x.hasError())
                throw EWorkbookError(u"工作簿“%1”的“%2”已损坏，不能读取：%3"_s.arg(name_, stringsPart_, x.errorString()));
        } else {
            throw EWorkbookError(u"工作簿“%1”的文字表已损坏，不能读取。"_s.arg(name_));
        }
        bool emptyText = false;
        for (const auto& [at, item] : std::as_const(sharedCells_)) {
            QString& text = sheet.cells[at].value.text;
            text = texts[std::lower_bound(wanted.cbegin(), wanted.cend(), item) - wanted.cbegin()];
            emptyText = emptyText || text.isEmpty();
        }
        if (emptyText)
            sheet.cells.removeIf([](const TWorkbookSheet::Cell& c) { return c.value.IsEmpty(); });
        sharedCells_.clear();
    }

    void checkXml(const QXmlStreamReader& x, const QString& partName)
    {
        if (x.hasError())
            throw EWorkbookError(u"工作簿“%1”的“%2”已损坏，不能读取：%3"_s.arg(name_, partName, x.errorString()));
    }

    QHash<QString, Relation> relations(const QString& relsPart, const QString& from)
    {
        QHash<QString, Relation> out;
        if (!hasPart(relsPart))
            return out;
        QXmlStreamReader x(part(relsPart));
        while (!x.atEnd() && !x.hasError()) {
            x.readNext();
            if (x.isStartElement() && x.name() == u"Relationship") {
                const auto a = x.attributes();
                if (a.value("TargetMode"_L1) == u"External")
                    continue;
                const QString type = a.value("Type"_L1).toString();
                out.insert(a.value("Id"_L1).toString(),
                           {type.mid(type.lastIndexOf(u'/') + 1), resolveTarget(from, a.value("Target"_L1).toString())});
            }
        }
        checkXml(x, relsPart);
        return out;
    }

    void readWorkbook(const QString& partName, const QHash<QString, Relation>& rels)
    {
        QXmlStreamReader x(part(partName));
        while (!x.atEnd() && !x.hasError()) {
            x.readNext();
            if (!x.isStartElement())
                continue;
            if (x.name() == u"workbookPr") {
                date1904_ = isTrue(x.attributes().value("date1904"_L1));
            } else if (x.name() == u"sheet") {
                const auto a = x.attributes();
                QString rid;
                for (const auto& attr : a)
                    if (attr.name() == u"id")
                        rid = attr.value().toString();
                const auto it = rels.constFind(rid);
                if (it != rels.cend() && it->type == u"worksheet")
                    sheets_.append(std::pair<QString, QString>(a.value("name"_L1).toString(), it->target));
            }
        }
        checkXml(x, partName);
    }

    // The text of a string item (<si> or <is>): its <t> elements, those of
    // phonetic guides (<rPh>) left out.
    template <class Reader>
    static QString stringItem(Reader& x)
    {
        const QString end = x.name().toString();
        QString text;
        int phonetic = 0;
        while (!x.atEnd() && !x.hasError()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == u"rPh")
                    ++phonetic;
                else if (x.name() == u"t" && phonetic == 0)
                    text += x.readElementText();
            } else if (x.isEndElement()) {
                if (x.name() == u"rPh")
                    --phonetic;
                else if (x.name() == end)
                    break;
            }
        }
        return text;
    }

    void readStyles(const QString& partName)
    {
        QXmlStreamReader x(part(partName));
        QHash<int, QString> codes;
        bool inCellXfs = false;
        while (!x.atEnd() && !x.hasError()) {
            x.readNext();
            if (x.isStartElement()) {
                if (x.name() == u"numFmt") {
                    const auto a = x.attributes();
                    codes.insert(a.value("numFmtId"_L1).toInt(), a.value("formatCode"_L1).toString());
                } else if (x.name() == u"cellXfs") {
                    inCellXfs = true;
                } else if (inCellXfs && x.name() == u"xf") {
                    const int id = x.attributes().value("numFmtId"_L1).toInt();
                    const auto code = codes.constFind(id);
                    xfIsDate_ << WorkbookFormatIsDate(id, code == codes.cend() ? nullptr : &*code);
                }
            } else if (x.isEndElement() && x.name() == u"cellXfs") {
                inCellXfs = false;
            }
        }
        checkXml(x, partName);
    }

    // The kinds of cell a sheet's "t" attribute names.
    enum class CellKind { Number, Shared, Inline, Formula, Error, Date, Boolean, Other };
    static CellKind cellKind(QStringView t)
    {
        if (t.isEmpty() || t == u"n")
            return CellKind::Number;
        if (t == u"s")
            return CellKind::Shared;
        if (t == u"inlineStr")
            return CellKind::Inline;
        if (t == u"str")
            return CellKind::Formula;
        if (t == u"e")
            return CellKind::Error;
        if (t == u"d")
            return CellKind::Date;
        if (t == u"b")
            return CellKind::Boolean;
        return CellKind::Other; // read as a number, as before
    }

    template <class Reader>
    void readRow(Reader& x, TWorkbookSheet& sheet, int rowIndex)
    {
        int col = -1;
        while (!x.atEnd() && !x.hasError()) {
            x.readNext();
            if (x.isEndElement() && x.name() == u"row")
                break;
            if (!x.isStartElement() || x.name() != u"c")
                continue;
            CellKind kind;
            int style;
            {
                // Read and let go before the next token: attributes kept
                // meanwhile make the reader copy its own for every element.
                const auto a = x.attributes();
                const int c = columnOfReference(a.value("r"_L1));
                col = c >= 0 ? c : col + 1;
                kind = cellKind(a.value("t"_L1));
                style = toInt(a.value("s"_L1));
            }
            QString& v = value_;
            v.resize(0);
            bool hasV = false;
            QString inline_;
            bool hasInline = false;
            while (!x.atEnd() && !x.hasError()) {
                x.readNext();
                if (x.isEndElement() && x.name() == u"c")
                    break;
                if (!x.isStartElement())
                    continue;
                if (x.name() == u"v") {
                    elementText(x, v);
                    hasV = true;
                } else if (x.name() == u"is") {
                    inline_ = stringItem(x);
                    hasInline = true;
                }
            }
            TWorkbookCell cell;
            int shared = -1; // the shared string the cell names
            switch (kind) {
            case CellKind::Shared: {
                bool ok = false;
                shared = toInt(QStringView(v).trimmed(), &ok);
                if (!hasV || !ok || shared < 0)
                    throw EWorkbookError(u"工作簿“%1”的文字表已损坏，不能读取。"_s.arg(name_));
                // Its text comes once the sheet is read.
                static const QString pending = u"\x01"_s;
                cell = TWorkbookCell::Text(pending);
                break;
            }
            case CellKind::Inline:
                cell = TWorkbookCell::Text(hasInline ? inline_ : v);
                break;
            case CellKind::Formula:
                cell = TWorkbookCell::Text(v);
                break;
            case CellKind::Error:
                // An error value (#N/A, #DIV/0!) has no value to import.
                break;
            case CellKind::Date: {
                const QString t = v.trimmed();
                QDateTime d = QDateTime::fromString(t.left(19), Qt::ISODate);
                if (!d.isValid())
                    d = QDateTime(QDate::fromString(t.left(10), Qt::ISODate), QTime(0, 0));
                if (d.isValid())
                    cell = TWorkbookCell::Date(d);
                break;
            }
            case CellKind::Number:
            case CellKind::Boolean:
            case CellKind::Other: {
                if (!hasV)
                    break;
                bool ok = false;
                const double d = toDouble(QStringView(v).trimmed(), &ok);
                if (!ok)
                    throw EWorkbookError(u"工作簿“%1”中有无法识别的数值“%2”，不能读取。"_s.arg(name_, v));
                if (kind != CellKind::Boolean && style >= 0 && style < xfIsDate_.size() && xfIsDate_[style]) {
                    const QDateTime dt = WorkbookSerialToDateTime(d, date1904_);
                    cell = dt.isValid() ? TWorkbookCell::Date(dt) : TWorkbookCell::Number(d);
                } else {
                    cell = TWorkbookCell::Number(d);
                }
                break;
            }
            }
            if (col < 0 || col > 16383 || rowIndex < 0 || rowIndex > 1048575)
                continue;
            sheet.Add(rowIndex, col, std::move(cell));
            if (shared >= 0)
                sharedCells_.append({sheet.cells.size() - 1, shared});
        }
    }

    static constexpr quint64 kMaxPart = quint64(1) << 30; // one part of at most 1 GiB

    // Closed also when the constructor gives up half way.
    struct Zip {
        unzFile p = nullptr;
        ~Zip()
        {
            if (p)
                unzClose(p);
        }
    };

    QString name_;
    Zip zip_;
    bool date1904_ = false;
    QList<std::pair<QString, QString>> sheets_; // name, part
    QString stringsPart_;                       // the shared strings; "" when the workbook has none
    // While a sheet is read: its cells that name a shared string (their
    // place in the sheet's cells, the string's number).
    QList<std::pair<qsizetype, int>> sharedCells_;
    QList<bool> xfIsDate_;
    QString value_; // the text of the cell being read, its buffer kept
};

} // namespace

std::unique_ptr<TWorkbook> OpenXlsxWorkbook(const QString& path) { return std::make_unique<XlsxWorkbook>(path); }
