#include "core/PasswordHash.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <cstring>
#include <sodium.h>
#include <stdexcept>

namespace {

void initSodiumForHashes()
{
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error(QStringLiteral("加密库初始化失败。").toStdString());
}

TSecretHashCost& currentCost()
{
    static TSecretHashCost c = DefaultSecretHashCost();
    return c;
}

// A copy of the stored text in the fixed-size buffer libsodium reads
// (zero-padded); false when it cannot be a hash string at all.
bool toHashBuffer(const QString& stored, char (&buf)[crypto_pwhash_STRBYTES])
{
    const QByteArray s = stored.toLatin1();
    if (stored.size() >= qsizetype(crypto_pwhash_STRBYTES) || s.size() != stored.size())
        return false;
    sodium_memzero(buf, sizeof buf);
    std::memcpy(buf, s.constData(), size_t(s.size()));
    return true;
}

// Wipes the UTF-8 copy of a secret when it goes out of scope.
struct TSecretBytes {
    QByteArray bytes;
    explicit TSecretBytes(const QString& plain) : bytes(NormalizeSecret(plain).toUtf8()) {}
    ~TSecretBytes()
    {
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), size_t(bytes.size()));
    }
};

} // namespace

QString NormalizeSecret(const QString& plain) { return plain.trimmed().toLower(); }

bool IsHashedSecret(const QString& stored)
{
    if (!stored.startsWith(QLatin1StringView(crypto_pwhash_argon2id_STRPREFIX)))
        return false;
    initSodiumForHashes();
    char buf[crypto_pwhash_STRBYTES];
    if (!toHashBuffer(stored, buf))
        return false;
    // -1 marks a string that is not a valid Argon2id hash.
    const TSecretHashCost c = currentCost();
    return crypto_pwhash_str_needs_rehash(buf, c.opsLimit, c.memLimit) != -1;
}

QString HashSecret(const QString& plain)
{
    initSodiumForHashes();
    const TSecretBytes secret(plain);
    const TSecretHashCost c = currentCost();
    char out[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(out, secret.bytes.constData(), static_cast<unsigned long long>(secret.bytes.size()),
                              c.opsLimit, c.memLimit, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error(QStringLiteral("内存不足，无法生成密码的存储形式。").toStdString());
    return QString::fromLatin1(out);
}

bool SecretMatches(const QString& stored, const QString& typed, bool* needsUpgrade)
{
    if (needsUpgrade)
        *needsUpgrade = false;
    if (!IsHashedSecret(stored)) {
        const bool same = NormalizeSecret(stored) == NormalizeSecret(typed);
        if (needsUpgrade)
            *needsUpgrade = same;
        return same;
    }
    char buf[crypto_pwhash_STRBYTES];
    toHashBuffer(stored, buf); // IsHashedSecret checked that it fits
    const TSecretBytes secret(typed);
    if (crypto_pwhash_str_verify(buf, secret.bytes.constData(), static_cast<unsigned long long>(secret.bytes.size()))
        != 0)
        return false;
    if (needsUpgrade) {
        const TSecretHashCost c = currentCost();
        *needsUpgrade = crypto_pwhash_str_needs_rehash(buf, c.opsLimit, c.memLimit) != 0;
    }
    return true;
}

TSecretHashCost DefaultSecretHashCost()
{
    return {crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE};
}

TSecretHashCost SetSecretHashCost(TSecretHashCost cost)
{
    const TSecretHashCost old = currentCost();
    currentCost() = cost;
    return old;
}

QString SecretProof(const QString& challenge, const QString& typed)
{
    if (challenge.startsWith(QStringLiteral("plain$"))) {
        const QByteArray digest = QCryptographicHash::hash((challenge + u'\n' + NormalizeSecret(typed)).toUtf8(),
                                                           QCryptographicHash::Sha256);
        return challenge + u'$' + QString::fromLatin1(digest.toHex());
    }
    static const QRegularExpression form(
        QStringLiteral("^\\$argon2id\\$v=19\\$m=([0-9]{1,9}),t=([0-9]{1,9}),p=1\\$([A-Za-z0-9+/]+)$"));
    const QRegularExpressionMatch m = form.match(challenge);
    if (!m.hasMatch())
        return QString();
    initSodiumForHashes();
    const QByteArray saltText = m.captured(3).toLatin1();
    unsigned char salt[crypto_pwhash_SALTBYTES];
    size_t saltLen = 0;
    if (sodium_base642bin(salt, sizeof salt, saltText.constData(), size_t(saltText.size()), nullptr, &saltLen,
                          nullptr, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
            != 0
        || saltLen != sizeof salt)
        return QString();
    const unsigned long long ops = m.captured(2).toULongLong();
    const size_t mem = size_t(m.captured(1).toULongLong()) * 1024u;
    if (ops < crypto_pwhash_OPSLIMIT_MIN || ops > crypto_pwhash_OPSLIMIT_MAX || mem < crypto_pwhash_MEMLIMIT_MIN
        || mem > crypto_pwhash_MEMLIMIT_MAX)
        return QString();
    const TSecretBytes secret(typed);
    unsigned char hash[32];
    if (crypto_pwhash(hash, sizeof hash, secret.bytes.constData(), static_cast<unsigned long long>(secret.bytes.size()),
                      salt, ops, mem, crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error(QStringLiteral("内存不足，无法校验密码。").toStdString());
    char text[sodium_base64_ENCODED_LEN(sizeof hash, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)];
    sodium_bin2base64(text, sizeof text, hash, sizeof hash, sodium_base64_VARIANT_ORIGINAL_NO_PADDING);
    sodium_memzero(hash, sizeof hash);
    return challenge + u'$' + QString::fromLatin1(text);
}
