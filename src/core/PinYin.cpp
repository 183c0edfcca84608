#include "core/PinYin.h"

#include "core/AnsiText.h"

namespace pinyin_data {
// Generated at build time by tools/mkpinyin.cpp.
extern const char kSyllableNames[406][7];
extern const unsigned short kSyllableTable[126][191];
} // namespace pinyin_data

namespace {

// Row A2, trail bytes A1..FE: the numbered symbols as their numbers.
const char* const kRowA2[94] = {
    // A1-AA: small Roman numerals i..x; AB-B0 unassigned
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "", "", "", "", "", "",
    // B1-C4: digits with a full stop 1..20
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    // C5-D8: parenthesised digits 1..20
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10",
    "11", "12", "13", "14", "15", "16", "17", "18", "19", "20",
    // D9-E2: circled digits 1..10; E3-E4 unassigned
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "", "",
    // E5-EE: parenthesised ideographic numbers 1..10; EF-F0 unassigned
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "", "",
    // F1-FC: Roman numerals I..XII; FD-FE unassigned
    "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "", "",
};

// Row A6: the Greek letters in alphabet order, capitals at A1..B8, small
// letters at C1..D8.
const char* const kGreek[24] = {
    "a", "b", "g", "d", "e", "z", "e", "th", "i", "k", "l", "m",
    "n", "x", "o", "p", "r", "s", "t", "u", "ph", "kh", "ps", "o",
};

bool isAsciiAlnum(uchar c)
{
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

QString upper(const char* s)
{
    return QString::fromLatin1(s).toUpper();
}

} // namespace

int PinyinSyllableNumber(unsigned char lead, unsigned char trail)
{
    if (lead < 0x81 || lead > 0xFE || trail < 0x40 || trail > 0xFE)
        return 0;
    return pinyin_data::kSyllableTable[lead - 0x81][trail - 0x40];
}

QString PinyinSyllableName(int number)
{
    if (number < 1 || number > 405)
        return QString();
    return QString::fromLatin1(pinyin_data::kSyllableNames[number]);
}

QString GetIMCodeFromGbk(const QByteArray& AGbk, int AFlags, int AMaxLen)
{
    if (AFlags < 0)
        return QString();
    const bool full = AFlags & imFullSyllables;
    const bool mark = AFlags & imMarkUnreadable;
    const bool keepAll = AFlags & imKeepAllSingleByte;
    const QString unreadable = mark ? QStringLiteral("?") : QString();

    QString out;
    const qsizetype n = AGbk.size();
    qsizetype i = 0;
    while (i < n) {
        const uchar b = uchar(AGbk[i]);
        const bool pair = b >= 0x81 && i + 1 < n && uchar(AGbk[i + 1]) >= 0x40;
        if (!pair) {
            // A byte of 0x80 or more kept under flag 4 stays as its Latin-1 character.
            if (keepAll || isAsciiAlnum(b))
                out += b >= 'a' && b <= 'z' ? QChar(b - 'a' + 'A') : QChar::fromLatin1(char(b));
            ++i;
            continue;
        }
        const uchar t = uchar(AGbk[i + 1]);
        switch (b) {
        case 0xA2:
            // Trail bytes run A1..FE; FF is none (bytes that are not GBK).
            out += t >= 0xA1 && t <= 0xFE ? QString::fromLatin1(kRowA2[t - 0xA1]) : unreadable;
            break;
        case 0xA3: {
            // Full-width ASCII: its single-byte twin, case kept.
            const uchar c = uchar(t - 0x80);
            if (keepAll || isAsciiAlnum(c))
                out += QChar::fromLatin1(char(c));
            break;
        }
        case 0xA6:
            if (t >= 0xA1 && t <= 0xB8)
                out += upper(kGreek[t - 0xA1]);
            else if (t >= 0xC1 && t <= 0xD8)
                out += upper(kGreek[t - 0xC1]);
            else
                out += unreadable;
            break;
        default:
            if (const int s = PinyinSyllableNumber(b, t)) {
                const QString syllable = PinyinSyllableName(s).toUpper();
                out += full ? syllable : syllable.left(1);
            } else {
                out += unreadable;
            }
            break;
        }
        i += 2;
    }
    return out.left(qMax(AMaxLen, 0));
}

QString GetIMCode(const QString& AText, int AFlags, int AMaxLen)
{
    if (AFlags < 0)
        return QString();
    return GetIMCodeFromGbk(EncodeGbk(AText), AFlags, AMaxLen);
}
