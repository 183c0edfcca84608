#include "core/AnsiText.h"

#include <QStringDecoder>
#include <QSysInfo>
#include <cerrno>
#include <iconv.h>

namespace {

std::optional<QByteArray> convert(const char* to, const char* from, const QByteArray& in)
{
    iconv_t cd = iconv_open(to, from);
    if (cd == (iconv_t)-1)
        return std::nullopt;
    QByteArray out;
    out.resize(in.size() * 4 + 16);
    char* src = const_cast<char*>(in.constData());
    size_t srcLeft = size_t(in.size());
    char* dst = out.data();
    size_t dstLeft = size_t(out.size());
    bool ok = true;
    while (srcLeft > 0) {
        if (iconv(cd, &src, &srcLeft, &dst, &dstLeft) == size_t(-1)) {
            if (errno == E2BIG) {
                qsizetype used = dst - out.data();
                out.resize(out.size() * 2);
                dst = out.data() + used;
                dstLeft = size_t(out.size() - used);
                continue;
            }
            ok = false;
            break;
        }
    }
    iconv_close(cd);
    if (!ok)
        return std::nullopt;
    out.resize(dst - out.data());
    return out;
}

} // namespace

std::optional<QString> DecodeGbk(const QByteArray& bytes)
{
    // GB18030 is the superset Windows' code page 936 files fit in.
    auto u = convert("UTF-8", "GB18030", bytes);
    if (!u)
        return std::nullopt;
    return QString::fromUtf8(*u);
}

QByteArray EncodeGbk(const QString& text)
{
    // The whole text in one conversion from UTF-16: a character GBK lacks
    // (and each half of a surrogate pair, as GBK has nothing beyond the
    // basic plane) becomes one "?" and the conversion goes on after it.
    QByteArray out;
    if (text.isEmpty())
        return out;
    out.resize(text.size() * 2 + 16); // GBK: one or two bytes a UTF-16 unit
    qsizetype used = 0;
    // One converter a thread, set back to its initial state for each text.
    struct Converter {
        iconv_t cd = iconv_open("GBK", QSysInfo::ByteOrder == QSysInfo::LittleEndian ? "UTF-16LE" : "UTF-16BE");
        ~Converter()
        {
            if (cd != (iconv_t)-1)
                iconv_close(cd);
        }
    };
    thread_local const Converter converter;
    const iconv_t cd = converter.cd;
    if (cd != (iconv_t)-1)
        iconv(cd, nullptr, nullptr, nullptr, nullptr);
    const auto unknown = [&] {
        if (used == out.size())
            out.resize(out.size() * 2);
        out[used++] = '?';
    };
    const char16_t* at = reinterpret_cast<const char16_t*>(text.constData());
    const char16_t* const end = at + text.size();
    while (at < end) {
        // The run up to the next surrogate converts in one call.
        const char16_t* runEnd = at;
        while (runEnd < end && !QChar::isSurrogate(*runEnd))
            ++runEnd;
        char* src = reinterpret_cast<char*>(const_cast<char16_t*>(at));
        size_t srcLeft = size_t(runEnd - at) * sizeof(char16_t);
        while (srcLeft > 0) {
            if (cd == (iconv_t)-1) {
                unknown();
                src += sizeof(char16_t);
                srcLeft -= sizeof(char16_t);
                continue;
            }
            char* dst = out.data() + used;
            size_t dstLeft = size_t(out.size() - used);
            const size_t rc = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
            const int err = errno;
            used = dst - out.data();
            if (rc != size_t(-1))
                continue;
            if (err == E2BIG) {
                out.resize(out.size() * 2);
                continue;
            }
            // A unit GBK lacks (EILSEQ; nothing else when no surrogate is
            // in the run).
            iconv(cd, nullptr, nullptr, nullptr, nullptr);
            unknown();
            src += sizeof(char16_t);
            srcLeft -= sizeof(char16_t);
        }
        for (at = runEnd; at < end && QChar::isSurrogate(*at); ++at)
            unknown();
    }
    out.truncate(used);
    return out;
}

bool IsValidUtf8(const QByteArray& bytes)
{
    QStringDecoder dec(QStringDecoder::Utf8);
    const QString decoded = dec(bytes);
    Q_UNUSED(decoded);
    return !dec.hasError();
}

QString DecodeUtf8OrGbk(const QByteArray& bytes)
{
    if (IsValidUtf8(bytes))
        return QString::fromUtf8(bytes);
    if (auto g = DecodeGbk(bytes))
        return *g;
    return QString::fromLatin1(bytes);
}
