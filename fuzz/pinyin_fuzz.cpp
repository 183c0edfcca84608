// GetIMCode over any text and GetIMCodeFromGbk over any bytes (the walk
// meets bytes that are not valid GBK when a peer or file sends them). Input:
// one byte of flags, one of the length limit, then the text or bytes.
#include "FuzzSupport.h"
#include "core/PinYin.h"

namespace {

bool isCodeChar(QChar c)
{
    const char16_t u = c.unicode();
    return (u >= '0' && u <= '9') || (u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || u == '?';
}

void checkCode(const QString& code, int flags, int maxLen)
{
    FUZZ_CHECK(code.size() <= qMax(maxLen, 0), "the code is cut to the length asked for");
    if (flags < 0) {
        FUZZ_CHECK(code.isEmpty(), "negative flags give nothing");
        return;
    }
    if (!(flags & imKeepAllSingleByte))
        for (QChar c : code)
            FUZZ_CHECK(isCodeChar(c), "without flag 4 the code holds letters, digits and '?' only");
    if (!(flags & imMarkUnreadable) && !(flags & imKeepAllSingleByte))
        FUZZ_CHECK(!code.contains(u'?'), "'?' only when asked for");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // Flags 0..7, and now and then a negative one; lengths -8..247.
    const int flags = data[0] == 0xFF ? -1 : data[0] & 7;
    const int maxLen = int(data[1]) - 8;
    const QByteArray rest(reinterpret_cast<const char*>(data + 2), qsizetype(size - 2));

    checkCode(GetIMCodeFromGbk(rest, flags, maxLen), flags, maxLen);

    const QString utf8 = QString::fromUtf8(rest);
    const QString code = GetIMCode(utf8, flags, maxLen);
    checkCode(code, flags, maxLen);
    // A longer limit only adds to the end.
    if (maxLen > 0)
        FUZZ_CHECK(GetIMCode(utf8, flags, maxLen + 50).startsWith(code), "a longer limit keeps the start");

    // The same bytes as UTF-16 (lone surrogates included).
    const QString utf16(reinterpret_cast<const QChar*>(rest.constData()), rest.size() / 2);
    checkCode(GetIMCode(utf16, flags, maxLen), flags, maxLen);

    for (int n = -1; n <= 406; n += 407 / 7)
        (void)PinyinSyllableName(n);
    if (rest.size() >= 2)
        FUZZ_CHECK(PinyinSyllableNumber(uchar(rest[0]), uchar(rest[1])) >= 0 &&
                       PinyinSyllableNumber(uchar(rest[0]), uchar(rest[1])) <= 405,
                   "syllable numbers lie in the table");
    return 0;
}
