// Build-time generator of the pinyin table behind GetIMCode.
//
//   jxc_mkpinyin <Unihan_Readings.txt[.bz2]> <data folder> <output .cpp>
//
// The data folder (tools/pinyin) holds the syllable list, the reading blocks
// of the GB2312 level-1 characters and a few fixed readings. The level-1
// characters take the reading of the block their code falls in; every other
// GBK character takes the first kMandarin reading of the character database.
// The output defines the syllable names and the 126 x 191 table of syllable
// numbers (lead bytes 0x81-0xFE, trail bytes 0x40-0xFE; 0 = no reading).
#include "core/AnsiText.h"

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QSaveFile>
#include <QString>
#include <QStringList>
#include <bzlib.h>
#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 126;    // lead bytes 0x81..0xFE
constexpr int kCols = 191;    // trail bytes 0x40..0xFE
constexpr int kSyllables = 405;

[[noreturn]] void fail(const QString& message)
{
    std::fprintf(stderr, "mkpinyin: %s\n", qPrintable(message));
    std::exit(1);
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read %1").arg(path));
    return f.readAll();
}

QByteArray bunzip(const QByteArray& packed, const QString& path)
{
    bz_stream s{};
    if (BZ2_bzDecompressInit(&s, 0, 0) != BZ_OK)
        fail(QStringLiteral("cannot unpack %1").arg(path));
    QByteArray out;
    out.resize(packed.size() * 8);
    s.next_in = const_cast<char*>(packed.constData());
    s.avail_in = unsigned(packed.size());
    int rc = BZ_OK;
    while (rc == BZ_OK) {
        qsizetype used = qsizetype(s.total_out_lo32) | (qsizetype(s.total_out_hi32) << 32);
        if (used == out.size())
            out.resize(out.size() * 2);
        s.next_out = out.data() + used;
        s.avail_out = unsigned(out.size() - used);
        rc = BZ2_bzDecompress(&s);
    }
    qsizetype total = qsizetype(s.total_out_lo32) | (qsizetype(s.total_out_hi32) << 32);
    BZ2_bzDecompressEnd(&s);
    if (rc != BZ_STREAM_END)
        fail(QStringLiteral("%1 is not a valid bzip2 file").arg(path));
    out.resize(total);
    return out;
}

// Data lines of a text file: trimmed, without blank lines and "#" comments.
QStringList dataLines(const QString& path)
{
    QStringList lines;
    for (const QString& raw : QString::fromUtf8(readFile(path)).split(u'\n')) {
        QString line = raw.trimmed();
        if (!line.isEmpty() && !line.startsWith(u'#'))
            lines << line;
    }
    return lines;
}

// "nǚ" -> "nv", "Zhōng" -> "zhong".
QString plainSyllable(const QString& marked)
{
    QString nfd = marked.normalized(QString::NormalizationForm_D);
    nfd.replace(QStringLiteral("u\u0308"), QStringLiteral("v"));
    nfd.replace(QStringLiteral("U\u0308"), QStringLiteral("v"));
    QString out;
    for (QChar c : nfd)
        if (c.category() != QChar::Mark_NonSpacing)
            out += c.toLower();
    return out;
}

struct Syllables {
    QStringList names;               // index = number, names[0] unused
    QHash<QString, int> numbers;

    // The number of a reading, or 0. The list writes the level-1 blocks of
    // lüe and nüe with a plain u, has no fo (佛 stands under fu) and no gei
    // (给 stands under its other reading ji).
    int of(const QString& reading) const
    {
        static const QHash<QString, QString> alias = {
            {QStringLiteral("lve"), QStringLiteral("lue")},
            {QStringLiteral("nve"), QStringLiteral("nue")},
            {QStringLiteral("fo"), QStringLiteral("fu")},
            {QStringLiteral("gei"), QStringLiteral("ji")},
        };
        if (int n = numbers.value(reading))
            return n;
        return numbers.value(alias.value(reading));
    }
};

Syllables readSyllables(const QString& path)
{
    Syllables s;
    s.names.resize(kSyllables + 1);
    int expected = 1;
    for (const QString& line : dataLines(path)) {
        QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        bool ok = false;
        int n = f.value(0).toInt(&ok);
        if (!ok || n != expected || f.size() > 2)
            fail(QStringLiteral("%1: bad line \"%2\"").arg(path, line));
        QString name = f.value(1);
        if (name.size() > 6)
            fail(QStringLiteral("%1: syllable longer than 6 letters: %2").arg(path, name));
        s.names[n] = name;
        if (!name.isEmpty())
            s.numbers.insert(name, n);
        ++expected;
    }
    if (expected != kSyllables + 1)
        fail(QStringLiteral("%1: %2 syllables, expected %3").arg(path).arg(expected - 1).arg(kSyllables));
    return s;
}

// The character of a two-byte GBK code, or 0 when the code is unassigned.
char32_t decodeCode(int code)
{
    QByteArray bytes;
    bytes += char(code >> 8);
    bytes += char(code & 0xFF);
    auto text = DecodeGbk(bytes);
    if (!text || text->isEmpty())
        return 0;
    auto ucs = text->toUcs4();
    return ucs.size() == 1 ? ucs.front() : 0;
}

int codeOf(const QString& ch)
{
    QByteArray g = EncodeGbk(ch);
    if (g.size() != 2 || ch == u"?")
        return 0;
    return (uchar(g[0]) << 8) | uchar(g[1]);
}

// First kMandarin reading of every character that has one.
QHash<char32_t, QString> readMandarin(const QString& path)
{
    QByteArray raw = readFile(path);
    if (path.endsWith(QStringLiteral(".bz2")))
        raw = bunzip(raw, path);
    QHash<char32_t, QString> readings;
    for (const QByteArray& line : raw.split('\n')) {
        if (!line.startsWith("U+"))
            continue;
        QList<QByteArray> f = line.trimmed().split('\t');
        if (f.size() < 3 || f[1] != "kMandarin")
            continue;
        bool ok = false;
        char32_t cp = f[0].mid(2).toUInt(&ok, 16);
        QString first = QString::fromUtf8(f[2]).split(u' ', Qt::SkipEmptyParts).value(0);
        if (ok && !first.isEmpty())
            readings.insert(cp, plainSyllable(first));
    }
    if (readings.isEmpty())
        fail(QStringLiteral("%1 holds no kMandarin readings").arg(path));
    return readings;
}

bool isLevel1(int lead, int trail)
{
    return lead >= 0xB0 && lead <= 0xD7 && trail >= 0xA1 && trail <= 0xFE
        && !(lead == 0xD7 && trail > 0xF9);
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
        fail(QStringLiteral("usage: jxc_mkpinyin <Unihan_Readings.txt[.bz2]> <data folder> <output.cpp>"));
    const QString readingsPath = QString::fromLocal8Bit(argv[1]);
    const QString dataDir = QString::fromLocal8Bit(argv[2]);
    const QString outPath = QString::fromLocal8Bit(argv[3]);

    const Syllables syl = readSyllables(dataDir + QStringLiteral("/syllables.txt"));

    // Level-1 reading blocks: (first code, syllable number), ascending codes.
    std::vector<std::pair<int, int>> blocks;
    for (const QString& line : dataLines(dataDir + QStringLiteral("/gb2312-level1.txt"))) {
        QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        bool ok = false;
        int code = f.value(0).toInt(&ok, 16);
        int n = syl.of(f.value(2));
        if (f.size() != 3 || !ok || !isLevel1(code >> 8, code & 0xFF) || n == 0)
            fail(QStringLiteral("gb2312-level1.txt: bad line \"%1\"").arg(line));
        if (codeOf(f[1]) != code)
            fail(QStringLiteral("gb2312-level1.txt: %1 is not the character at %2").arg(f[1], f[0]));
        if (!blocks.empty() && blocks.back().first >= code)
            fail(QStringLiteral("gb2312-level1.txt: codes out of order at %1").arg(f[0]));
        blocks.emplace_back(code, n);
    }
    if (blocks.empty() || blocks.front().first != 0xB0A1)
        fail(QStringLiteral("gb2312-level1.txt must open with B0A1"));

    const QHash<char32_t, QString> mandarin = readMandarin(readingsPath);

    std::vector<quint16> table(kRows * kCols, 0);
    auto at = [&](int lead, int trail) -> quint16& { return table[(lead - 0x81) * kCols + (trail - 0x40)]; };
    std::size_t block = 0;
    for (int lead = 0x81; lead <= 0xFE; ++lead) {
        // Symbol rows and the last row carry no readings.
        if ((lead >= 0xA1 && lead <= 0xA9) || lead == 0xFE)
            continue;
        for (int trail = 0x40; trail <= 0xFE; ++trail) {
            if (trail == 0x7F)
                continue;
            const int code = (lead << 8) | trail;
            if (isLevel1(lead, trail)) {
                while (block + 1 < blocks.size() && blocks[block + 1].first <= code)
                    ++block;
                at(lead, trail) = quint16(blocks[block].second);
                continue;
            }
            if (char32_t cp = decodeCode(code))
                at(lead, trail) = quint16(syl.of(mandarin.value(cp)));
        }
    }

    for (const QString& line : dataLines(dataDir + QStringLiteral("/overrides.txt"))) {
        QStringList f = line.split(u' ', Qt::SkipEmptyParts);
        int code = f.size() == 2 ? codeOf(f[0]) : 0;
        int n = f.size() == 2 ? syl.of(f[1]) : 0;
        if (code == 0 || n == 0)
            fail(QStringLiteral("overrides.txt: bad line \"%1\"").arg(line));
        at(code >> 8, code & 0xFF) = quint16(n);
    }

    int nonZero = 0;
    QByteArray out;
    out += "// Generated by jxc_mkpinyin from tools/pinyin and the character database.\n"
           "// Do not edit.\n\n"
           "namespace pinyin_data {\n\n"
           "extern const char kSyllableNames[406][7];\n"
           "extern const unsigned short kSyllableTable[126][191];\n\n"
           "const char kSyllableNames[406][7] = {\n  \"\",";
    for (int n = 1; n <= kSyllables; ++n)
        out += (n % 12 == 0 ? "\n  \"" : " \"") + syl.names[n].toLatin1() + "\",";
    out += "\n};\n\nconst unsigned short kSyllableTable[126][191] = {\n";
    for (int r = 0; r < kRows; ++r) {
        out += "  { // " + QByteArray::number(0x81 + r, 16).toUpper() + "\n   ";
        for (int c = 0; c < kCols; ++c) {
            quint16 v = table[r * kCols + c];
            nonZero += v != 0;
            out += ' ' + QByteArray::number(v) + ',';
            if (c % 24 == 23)
                out += "\n   ";
        }
        out += "\n  },\n";
    }
    out += "};\n\n} // namespace pinyin_data\n";

    QSaveFile f(outPath);
    if (!f.open(QIODevice::WriteOnly) || f.write(out) != out.size() || !f.commit())
        fail(QStringLiteral("cannot write %1").arg(outPath));
    std::printf("mkpinyin: %d characters with a reading\n", nonZero);
    return 0;
}
