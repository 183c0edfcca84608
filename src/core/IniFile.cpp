#include "core/IniFile.h"

#include "core/AnsiText.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>
#include <cerrno>
#include <climits>
#include <cstring>
#include <sys/stat.h>

EFileWriteError::EFileWriteError(QString message) : msg_(std::move(message)), utf8_(msg_.toUtf8()) {}

namespace {

bool sameName(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) == 0; }

// A damaged UTF-16 file can hold halves of surrogate pairs, which UTF-8
// cannot store: a write would turn them into other characters, and the key
// or section read before could no longer be found. They read as U+FFFD, which
// every write keeps.
QString withoutLoneSurrogates(QString text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        else if (text[i].isSurrogate())
            text[i] = QChar::ReplacementCharacter;
    }
    return text;
}

// Byte-order marks before the first line (an editor that added its own to
// a file that had one already) are no part of the text: left in, they would
// hide the first section from the reader and from every write back.
QString withoutLeadingMarks(QString text)
{
    qsizetype n = 0;
    while (n < text.size() && text[n] == QChar(0xFEFF))
        ++n;
    text.remove(0, n);
    return text;
}

QString decodeText(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.mid(3));
    if (bytes.startsWith("\xFF\xFE"))
        return withoutLoneSurrogates(QStringDecoder(QStringDecoder::Utf16LE)(bytes.mid(2)));
    if (bytes.startsWith("\xFE\xFF"))
        return withoutLoneSurrogates(QStringDecoder(QStringDecoder::Utf16BE)(bytes.mid(2)));
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    if (auto gbk = DecodeGbk(bytes))
        return *gbk;
    return QString::fromLatin1(bytes);
}

QString decodeFile(const QByteArray& bytes) { return withoutLeadingMarks(decodeText(bytes)); }

// The whole text must be the integer: [blanks] [sign] digits, or hex after
// "0x"/"$" (the class library's reading of integer keys). Blanks around the
// value are already gone: the profile reader trims values.
bool parseInteger(const QString& text, int& out)
{
    QStringView s(text);
    if (s.isEmpty())
        return false;
    bool negative = false;
    if (s.front() == u'+' || s.front() == u'-') {
        negative = s.front() == u'-';
        s = s.mid(1);
    }
    int base = 10;
    if (s.startsWith(u'$')) {
        base = 16;
        s = s.mid(1);
    } else if (s.size() > 2 && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')) {
        base = 16;
        s = s.mid(2);
    }
    if (s.isEmpty())
        return false;
    qint64 v = 0;
    for (QChar c : s) {
        int d;
        if (c >= u'0' && c <= u'9')
            d = c.unicode() - u'0';
        else if (base == 16 && c >= u'a' && c <= u'f')
            d = c.unicode() - u'a' + 10;
        else if (base == 16 && c >= u'A' && c <= u'F')
            d = c.unicode() - u'A' + 10;
        else
            return false;
        v = v * base + d;
        if (v > qint64(0xFFFFFFFFLL))
            return false;
    }
    if (base == 10) {
        if (negative)
            v = -v;
        if (v < INT_MIN || v > INT_MAX)
            return false;
        out = int(v);
    } else {
        // Hexadecimal covers the 32 bits ("$FFFFFFFF" is -1); a sign negates
        // within them ("-$80000000" is the smallest integer, "-$FFFFFFFF" 1).
        const quint32 bits = quint32(v);
        out = int(negative ? 0u - bits : bits);
    }
    return true;
}

} // namespace

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName) {}

TIniFile::~TIniFile() = default;

TIniFile::FileStamp TIniFile::stampOf() const
{
    FileStamp st;
    struct stat sb;
    if (::stat(QFile::encodeName(fileName_).constData(), &sb) != 0)
        return st;
    st.exists = true;
    st.dev = qint64(sb.st_dev);
    st.ino = qint64(sb.st_ino);
    st.size = qint64(sb.st_size);
    st.mtimeSec = qint64(sb.st_mtim.tv_sec);
    st.mtimeNsec = qint64(sb.st_mtim.tv_nsec);
    return st;
}

TIniFile::Line TIniFile::parseLine(const QString& text)
{
    Line l;
    l.text = text;
    QString t = text.trimmed();
    if (t.startsWith(u'[')) {
        qsizetype close = t.lastIndexOf(u']');
        if (close > 0) {
            l.kind = Line::Section;
            l.name = t.mid(1, close - 1).trimmed();
            return l;
        }
    }
    if (t.startsWith(u';'))
        return l;
    qsizetype eq = t.indexOf(u'=');
    if (eq <= 0)
        return l;
    QString name = t.left(eq).trimmed();
    if (name.isEmpty())
        return l;
    l.kind = Line::Key;
    l.name = name;
    l.value = t.mid(eq + 1).trimmed();
    return l;
}

void TIniFile::refresh() const
{
    // Writes waiting for EndUpdate live only here; do not lose them.
    if (pending_)
        return;
    FileStamp now = stampOf();
    if (loaded_ && now == stamp_)
        return;
    lines_.clear();
    eol_ = QStringLiteral("\n");
    stamp_ = now;
    loaded_ = true;
    if (!now.exists)
        return;
    QFile f(fileName_);
    if (!f.open(QIODevice::ReadOnly)) {
        // Unreadable: reads give their defaults, as for a missing file.
        stamp_ = FileStamp{};
        return;
    }
    QString text = decodeFile(f.readAll());
    if (text.contains(QStringLiteral("\r\n")))
        eol_ = QStringLiteral("\r\n");
    QStringList raw = text.split(u'\n');
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast(); // the final line break
    lines_.reserve(size_t(raw.size()));
    for (QString& s : raw) {
        if (s.endsWith(u'\r'))
            s.chop(1);
        lines_.push_back(parseLine(s));
    }
}

int TIniFile::findSection(const QString& section) const
{
    for (size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Section && sameName(lines_[i].name, section))
            return int(i);
    return -1;
}

int TIniFile::sectionEnd(int header) const
{
    size_t i = size_t(header) + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Section)
        ++i;
    return int(i);
}

int TIniFile::findKey(int header, const QString& key) const
{
    int end = sectionEnd(header);
    for (int i = header + 1; i < end; ++i)
        if (lines_[size_t(i)].kind == Line::Key && sameName(lines_[size_t(i)].name, key))
            return i;
    return -1;
}

QString TIniFile::ReadString(const QString& section, const QString& key, const QString& def) const
{
    refresh();
    int h = findSection(section);
    if (h < 0)
        return def;
    int k = findKey(h, key);
    return k < 0 ? def : lines_[size_t(k)].value;
}

int TIniFile::ReadInteger(const QString& section, const QString& key, int def) const
{
    int v;
    return parseInteger(ReadString(section, key, QString()), v) ? v : def;
}

bool TIniFile::ReadBool(const QString& section, const QString& key, bool def) const
{
    return ReadInteger(section, key, def ? 1 : 0) != 0;
}

bool TIniFile::SectionExists(const QString& section) const
{
    refresh();
    return findSection(section) >= 0;
}

bool TIniFile::ValueExists(const QString& section, const QString& key) const
{
    refresh();
    int h = findSection(section);
    return h >= 0 && findKey(h, key) >= 0;
}

QStringList TIniFile::ReadSections() const
{
    refresh();
    QStringList out;
    for (const Line& l : lines_)
        if (l.kind == Line::Section)
            out << l.name;
    return out;
}

std::vector<const TIniFile::Line*> TIniFile::keysOf(const QString& section) const
{
    refresh();
    std::vector<const Line*> keys;
    const int h = findSection(section);
    if (h < 0)
        return keys;
    const int end = sectionEnd(h);
    for (int i = h + 1; i < end; ++i)
        if (lines_[size_t(i)].kind == Line::Key)
            keys.push_back(&lines_[size_t(i)]);
    return keys;
}

QStringList TIniFile::ReadSection(const QString& section) const
{
    QStringList out;
    for (const Line* l : keysOf(section))
        out << l->name;
    return out;
}

QStringList TIniFile::ReadSectionValues(const QString& section) const
{
    QStringList out;
    for (const Line* l : keysOf(section))
        out << l->name + u'=' + l->value;
    return out;
}

void TIniFile::WriteString(const QString& section, const QString& key, const QString& value)
{
    refresh();
    QString v = value;
    v.replace(QStringLiteral("\r\n"), QStringLiteral(" "));
    v.replace(u'\r', u' ');
    v.replace(u'\n', u' ');
    int h = findSection(section);
    if (h < 0) {
        lines_.push_back(parseLine(u'[' + section + u']'));
        lines_.push_back(parseLine(key + u'=' + v));
        changed();
        return;
    }
    int k = findKey(h, key);
    if (k >= 0) {
        Line& l = lines_[size_t(k)];
        // The same value needs no write (nor a writable file).
        if (l.value == v.trimmed())
            return;
        l = parseLine(l.name + u'=' + v);
        changed();
        return;
    }
    // After the last line of the section that is not blank, so that blank
    // lines separating it from the next section stay where they are.
    int at = sectionEnd(h);
    while (at - 1 > h && lines_[size_t(at - 1)].text.trimmed().isEmpty())
        --at;
    lines_.insert(lines_.begin() + at, parseLine(key + u'=' + v));
    changed();
}

void TIniFile::WriteInteger(const QString& section, const QString& key, int value)
{
    WriteString(section, key, QString::number(value));
}

void TIniFile::WriteBool(const QString& section, const QString& key, bool value)
{
    WriteInteger(section, key, value ? 1 : 0);
}

void TIniFile::EraseSection(const QString& section)
{
    refresh();
    int h = findSection(section);
    if (h < 0)
        return;
    lines_.erase(lines_.begin() + h, lines_.begin() + sectionEnd(h));
    changed();
}

void TIniFile::DeleteKey(const QString& section, const QString& key)
{
    refresh();
    int h = findSection(section);
    if (h < 0)
        return;
    int k = findKey(h, key);
    if (k < 0)
        return;
    lines_.erase(lines_.begin() + k);
    changed();
}

void TIniFile::BeginUpdate() { ++updateDepth_; }

void TIniFile::EndUpdate()
{
    if (updateDepth_ == 0)
        return;
    if (--updateDepth_ == 0 && pending_)
        save();
}

void TIniFile::changed()
{
    if (updateDepth_ > 0) {
        pending_ = true;
        return;
    }
    save();
}

void TIniFile::save()
{
    // Whatever happens below, the next read goes back to the file: a failed
    // write must not leave unwritten values that look stored.
    pending_ = false;
    loaded_ = false;
    QByteArray out;
    for (const Line& l : lines_) {
        out += l.text.toUtf8();
        out += eol_.toLatin1();
    }
    QSaveFile f(fileName_);
    QString error;
    // The owner's alone, whatever the mode of the file it replaces: it may
    // hold a server's login.
    if (!f.open(QIODevice::WriteOnly))
        error = f.errorString();
    else if (::fchmod(f.handle(), 0600) != 0)
        error = QString::fromLocal8Bit(std::strerror(errno));
    else if (f.write(out) != out.size())
        error = f.errorString();
    if (!error.isEmpty()) {
        f.cancelWriting();
        throw EFileWriteError(QStringLiteral("无法写入文件“%1”：%2").arg(fileName_, error));
    }
    if (!f.commit())
        throw EFileWriteError(QStringLiteral("无法写入文件“%1”：%2").arg(fileName_, f.errorString()));
    stamp_ = stampOf();
    loaded_ = true;
}
