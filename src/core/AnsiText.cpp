#include "core/AnsiText.h"

#include <QStringDecoder>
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
    QByteArray out;
    for (QChar ch : text) {
        // Per character, so that one character GBK lacks does not lose the rest.
        QByteArray u8 = QString(ch).toUtf8();
        if (ch.isSurrogate()) {
            out += '?';
            continue;
        }
        auto g = convert("GBK", "UTF-8", u8);
        out += g ? *g : QByteArray("?");
    }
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
