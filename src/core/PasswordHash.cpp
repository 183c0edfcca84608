/*
 * Makes and checks the stored form of secrets and answers a server's challenge for them.
 * SecretMatches sorts a stored value through IsHashedSecret: plain text is compared directly, a
 * derived form has its Argon2id key recomputed by argonKey, and a whole string goes to libsodium's
 * own verifier. SecretProof uses the same argonKey, so its S is the digest DerivedSecret stores.
 * Typed text is normalized on every path, and the cost in currentCost governs new hashes and the
 * upgrade test, while checks take cost and salt from the stored text.
 */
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
    // The static runs sodium_init once, and later calls only test its result. It returns 1 when
    // the library was already started, hence >= 0 rather than == 0.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw std::runtime_error(QStringLiteral("加密库初始化失败。").toStdString());
}

TSecretHashCost& currentCost()
{
    // Returned by reference, so that SetSecretHashCost can assign through it.
    static TSecretHashCost c = DefaultSecretHashCost();
    return c;
}

// A copy of the stored text in the fixed-size buffer libsodium reads
// (zero-padded); false when it cannot be a hash string at all.
bool toHashBuffer(const QString& stored, char (&buf)[crypto_pwhash_STRBYTES])
{
    const QByteArray s = stored.toLatin1();
    // With a 128-byte buffer at most 127 characters pass, which leaves at least one zero from the
    // fill below to end the string.
    if (stored.size() >= qsizetype(crypto_pwhash_STRBYTES) || s.size() != stored.size())
        return false;
    sodium_memzero(buf, sizeof buf);
    std::memcpy(buf, s.constData(), size_t(s.size()));
    return true;
}

// Wipes the UTF-8 copy of a secret when it goes out of scope.
struct TSecretBytes {
    // Normalizing in the constructor makes " Abc" and "abc" the same bytes for hashing, checking
    // and proofs alike.
    QByteArray bytes;
    explicit TSecretBytes(const QString& plain) : bytes(NormalizeSecret(plain).toUtf8()) {}
    ~TSecretBytes()
    {
        if (!bytes.isEmpty())
            sodium_memzero(bytes.data(), size_t(bytes.size()));
    }
};

} // namespace

namespace {

// The parts of "$argon2id$v=19$m=…,t=…,p=1$SALT" at the start of a text:
// captures 1 memory (KiB), 2 passes, 3 the salt, 4 the rest.
const QRegularExpression& argonPrefix()
{
    // Nine digits at most keep both numbers, and the memory times 1024, within 64 bits. The fourth
    // capture is left open because callers test it for their own tail: "$sha256=…" in derivedKey,
    // "$n=…" in SecretProof.
    static const QRegularExpression form(
        QStringLiteral("^\\$argon2id\\$v=19\\$m=([0-9]{1,9}),t=([0-9]{1,9}),p=1\\$([A-Za-z0-9+/]+)(.*)$"));
    return form;
}

// The 32-byte Argon2id key of `typed` with the cost and salt of `m` (a match
// of argonPrefix); empty when they are out of libsodium's bounds.
QByteArray argonKey(const QRegularExpressionMatch& m, const QString& typed)
{
    initSodiumForHashes();
    const QByteArray saltText = m.captured(3).toLatin1();
    unsigned char salt[crypto_pwhash_SALTBYTES];
    size_t saltLen = 0;
    // The salt is unpadded Base64: 22 characters give the 16 bytes needed, and any other length is
    // refused.
    if (sodium_base642bin(salt, sizeof salt, saltText.constData(), size_t(saltText.size()), nullptr, &saltLen,
                          nullptr, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
            != 0
        || saltLen != sizeof salt)
        return QByteArray();
    const unsigned long long ops = m.captured(2).toULongLong();
    // The string counts memory in KiB and libsodium in bytes: m=65536 becomes 67108864, that is 64
    // MiB.
    const size_t mem = size_t(m.captured(1).toULongLong()) * 1024u;
    if (ops < crypto_pwhash_OPSLIMIT_MIN || ops > crypto_pwhash_OPSLIMIT_MAX || mem < crypto_pwhash_MEMLIMIT_MIN
        || mem > crypto_pwhash_MEMLIMIT_MAX)
        return QByteArray();
    const TSecretBytes secret(typed);
    QByteArray key(32, '\0');
    // Gives the same 32 bytes that a whole string carries after its last "$". Failure raises
    // instead of returning an empty key, so that a lack of memory is not taken for a wrong
    // password.
    if (crypto_pwhash(reinterpret_cast<unsigned char*>(key.data()), size_t(key.size()), secret.bytes.constData(),
                      static_cast<unsigned long long>(secret.bytes.size()), salt, ops, mem,
                      crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error(QStringLiteral("内存不足，无法校验密码。").toStdString());
    return key;
}

QByteArray sha256(const QByteArray& b) { return QCryptographicHash::hash(b, QCryptographicHash::Sha256); }

const QLatin1StringView kDerivedMark("$sha256=");

// The hex stored key of a derived form; empty for anything else.
QString derivedKey(const QString& stored)
{
    // Only lower-case hex is accepted, as toHex writes it, because SecretMatches compares the
    // digests as text.
    static const QRegularExpression tail(QStringLiteral("^\\$sha256=([0-9a-f]{64})$"));
    const QRegularExpressionMatch m = argonPrefix().match(stored);
    if (!m.hasMatch())
        return QString();
    const QRegularExpressionMatch t = tail.match(m.captured(4));
    return t.hasMatch() ? t.captured(1) : QString();
}

} // namespace


QString NormalizeSecret(const QString& plain) { return plain.trimmed().toLower(); }

bool IsHashedSecret(const QString& stored)
{
    // Ordinary plain values leave here without starting libsodium.
    if (!stored.startsWith(QLatin1StringView(crypto_pwhash_argon2id_STRPREFIX)))
        return false;
    // Must come before the libsodium test, which does not accept a "sha256=" tail as a hash.
    if (IsDerivedSecret(stored))
        return true;
    initSodiumForHashes();
    char buf[crypto_pwhash_STRBYTES];
    if (!toHashBuffer(stored, buf))
        return false;
    // -1 marks a string that is not a valid Argon2id hash.
    const TSecretHashCost c = currentCost();
    // Both 0 (the current cost) and 1 (another cost) count as a hash, so changing the cost does
    // not turn older strings into plain text.
    return crypto_pwhash_str_needs_rehash(buf, c.opsLimit, c.memLimit) != -1;
}

QString HashSecret(const QString& plain)
{
    initSodiumForHashes();
    const TSecretBytes secret(plain);
    const TSecretHashCost c = currentCost();
    char out[crypto_pwhash_STRBYTES];
    // A fresh random salt is drawn on each call, so hashing one secret twice gives two different
    // strings; compare them through SecretMatches, not as text.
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
        // An empty stored value matches typed text that is empty or only blanks.
        const bool same = NormalizeSecret(stored) == NormalizeSecret(typed);
        if (needsUpgrade)
            *needsUpgrade = same;
        return same;
    }
    if (const QString key = derivedKey(stored); !key.isEmpty()) {
        // An empty key means a salt or cost that argonKey refused, and counts as a mismatch.
        // needsUpgrade stays false on this path, whatever the cost.
        QByteArray k = argonKey(argonPrefix().match(stored), typed);
        const bool same = !k.isEmpty() && QString::fromLatin1(sha256(k).toHex()) == key;
        sodium_memzero(k.data(), size_t(k.size()));
        return same;
    }
    char buf[crypto_pwhash_STRBYTES];
    toHashBuffer(stored, buf); // IsHashedSecret checked that it fits
    const TSecretBytes secret(typed);
    if (crypto_pwhash_str_verify(buf, secret.bytes.constData(), static_cast<unsigned long long>(secret.bytes.size()))
        != 0)
        return false;
    // Reached only after a match. A string made with m=8192 while the current cost is 64 MiB
    // verifies and still asks for an upgrade.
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
    // The old cost is handed back so that the caller can restore it with a second call.
    const TSecretHashCost old = currentCost();
    currentCost() = cost;
    return old;
}

bool IsDerivedSecret(const QString& stored) { return !derivedKey(stored).isEmpty(); }

QString DerivedSecret(const QString& stored)
{
    // A value already derived comes back as it is, so applying this twice does not digest the
    // digest.
    if (!stored.startsWith(QLatin1StringView(crypto_pwhash_argon2id_STRPREFIX)) || IsDerivedSecret(stored))
        return stored;
    const qsizetype cut = stored.lastIndexOf(u'$');
    if (!IsHashedSecret(stored) || cut <= 0)
        return stored;
    const QByteArray key = QByteArray::fromBase64(stored.mid(cut + 1).toLatin1());
    // The cut drops the last "$" along with the key, and kDerivedMark brings its own: "…$SALT$KEY"
    // becomes "…$SALT$sha256=" and 64 hex digits. The digest is taken over the decoded 32 bytes,
    // not their Base64 text, to agree with sha256(k) in SecretMatches.
    return stored.left(cut) + kDerivedMark + QString::fromLatin1(sha256(key).toHex());
}

QString SecretProof(const QString& challenge, const QString& typed)
{
    if (challenge.startsWith(QStringLiteral("plain$"))) {
        // The challenge is part of the digest, so a proof fits only the challenge it was made for.
        const QByteArray digest = QCryptographicHash::hash((challenge + u'\n' + NormalizeSecret(typed)).toUtf8(),
                                                           QCryptographicHash::Sha256);
        return challenge + u'$' + QString::fromLatin1(digest.toHex());
    }
    static const QRegularExpression nonceTail(QStringLiteral("^\\$n=([0-9a-f]{64})$"));
    const QRegularExpressionMatch m = argonPrefix().match(challenge);
    if (!m.hasMatch())
        return QString();
    const QRegularExpressionMatch n = nonceTail.match(m.captured(4));
    if (!n.hasMatch())
        return QString();
    QByteArray key = argonKey(m, typed);
    // Unusable salt or cost gives the empty text, like an unknown challenge form; only a failed
    // key computation raises.
    if (key.isEmpty())
        return QString();
    // K xor SHA-256(S || N), S = SHA-256(K): the server, which keeps S,
    // recovers K and compares its digest.
    const QByteArray mask = sha256(sha256(key) + QByteArray::fromHex(n.captured(1).toLatin1()));
    // Key and mask are both 32 bytes, so one index serves both. The key is overwritten in place
    // and holds the masked value from here on.
    for (qsizetype i = 0; i < key.size(); ++i)
        key[i] = char(key[i] ^ mask[i]);
    const QString out = QStringLiteral("response$") + QString::fromLatin1(key.toHex());
    sodium_memzero(key.data(), size_t(key.size()));
    return out;
}
