/*
 * Turns a password into one line of text for the settings and back. ProtectSecret seals it under
 * the key file, which it creates at first use; TryUnprotectSecret tells the three stored forms
 * apart by their markers, and UnprotectSecret reduces its failures to the empty text. Key file
 * trouble raises EFileWriteError on the way in but becomes nullopt on the way out.
 */
#include "core/Secrets.h"

#include "core/AnsiText.h"
#include "core/IniFile.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

void initSodiumForSecrets()
{
    // sodium_init returns 1 when the library was already set up, which is no failure; the static
    // makes the call happen once.
    static const bool ok = sodium_init() >= 0;
    if (!ok)
        throw EFileWriteError(QStringLiteral("加密库初始化失败。"));
}

QString errnoText(int e) { return QString::fromLocal8Bit(std::strerror(e)); }

// The key file's bytes; nullopt when there is no file. A file that is not a
// key raises.
std::optional<QByteArray> readKey(const QString& path)
{
    QFile f(path);
    // Only an absent file gives nullopt, which lets ProtectSecret create a key. An unreadable or
    // damaged file raises instead, so it is not taken for a missing one and replaced.
    if (!f.exists())
        return std::nullopt;
    if (!f.open(QIODevice::ReadOnly))
        throw EFileWriteError(QStringLiteral("无法读取密钥文件“%1”：%2").arg(path, f.errorString()));
    // Asks for one byte more than a key has, so a file that is too long shows up as 33 bytes
    // instead of passing as 32.
    QByteArray key = f.read(crypto_secretbox_KEYBYTES + 1);
    if (key.size() != qsizetype(crypto_secretbox_KEYBYTES))
        throw EFileWriteError(QStringLiteral("密钥文件“%1”已损坏。").arg(path));
    return key;
}

bool writeAll(int fd, const QByteArray& bytes)
{
    // write may take only part of the bytes, so the loop goes on from where it stopped. A signal
    // just repeats the call; a result of 0 counts as failure, or the loop might not end.
    qsizetype done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// Creates the key file with a fresh random key. The key is written to a
// temporary file first and linked into place, so that no other process ever
// reads a half-written key; when another process created the file first,
// its key is the one used.
QByteArray createKey(const QString& path)
{
    QByteArray key(crypto_secretbox_KEYBYTES, Qt::Uninitialized);
    randombytes_buf(key.data(), size_t(key.size()));

    // Builds the exception without throwing it; the callers throw.
    auto fail = [&](int e) {
        return EFileWriteError(QStringLiteral("无法创建密钥文件“%1”：%2").arg(path, errnoText(e)));
    };
    QByteArray target = QFile::encodeName(path);
    // The temporary file lies beside the target because link and rename work only within one file
    // system. mkstemp puts the real name in place of the X's in tmp.
    QByteArray tmp = target + ".XXXXXX";
    int fd = ::mkstemp(tmp.data());
    if (fd < 0) {
        // Folders whose files cannot be linked: create the file directly.
        fd = ::open(target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            int e = errno;
            // O_EXCL refuses an existing file, so a key made by another process meanwhile is read,
            // not overwritten.
            if (e == EEXIST)
                if (auto k = readKey(path))
                    return *k;
            throw fail(e);
        }
        bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, key) && ::fsync(fd) == 0;
        int e = errno;
        ::close(fd);
        if (!ok) {
            ::unlink(target.constData());
            throw fail(e);
        }
        return key;
    }
    // The key's bytes are flushed to disk before the file gets its final name below.
    bool ok = ::fchmod(fd, 0600) == 0 && writeAll(fd, key) && ::fsync(fd) == 0;
    // Saved now, since close and unlink may change errno.
    int e = errno;
    ::close(fd);
    if (!ok) {
        ::unlink(tmp.constData());
        throw fail(e);
    }
    // link fails with EEXIST when the target exists, where rename would silently replace a key
    // that may already have sealed something.
    if (::link(tmp.constData(), target.constData()) != 0) {
        e = errno;
        if (e == EEXIST) {
            ::unlink(tmp.constData());
            if (auto k = readKey(path))
                return *k;
            throw fail(e);
        }
        // No hard links on this file system: a rename does the same, at the
        // cost of the race with a second creator.
        if (::rename(tmp.constData(), target.constData()) != 0) {
            e = errno;
            ::unlink(tmp.constData());
            throw fail(e);
        }
        // The rename used up the temporary name, so nothing is left to unlink.
        return key;
    }
    ::unlink(tmp.constData());
    return key;
}

} // namespace

QString SecretKeyFile(const QString& appPath)
{
    QString dir = appPath;
    if (!dir.isEmpty() && !dir.endsWith(u'/'))
        dir += u'/';
    return dir + QStringLiteral("SysSet.key");
}

QString ProtectSecret(const QString& appPath, const QString& plain)
{
    QByteArray msg = plain.trimmed().toUtf8();
    // A password of blanks alone also ends here, before any key file is created.
    if (msg.isEmpty())
        return QString();
    initSodiumForSecrets();
    const QString path = SecretKeyFile(appPath);
    std::optional<QByteArray> key = readKey(path);
    if (!key)
        key = createKey(path);

    // The box is nonce, then MAC, then ciphertext. Eight ASCII characters give 24 + 16 + 8 = 48
    // bytes, which is 64 characters of Base64 and 71 with the marker.
    QByteArray box(qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + msg.size(),
                   Qt::Uninitialized);
    auto* nonce = reinterpret_cast<unsigned char*>(box.data());
    // A nonce must not be used twice under one key. A new random one each time also means that the
    // same password gives a different stored text at every call.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char*>(msg.constData()),
                          quint64(msg.size()), nonce, reinterpret_cast<const unsigned char*>(key->constData()));
    sodium_memzero(msg.data(), size_t(msg.size()));
    sodium_memzero(key->data(), size_t(key->size()));
    return kProtectedSecretMarker + QString::fromLatin1(box.toBase64());
}

QString UnprotectSecret(const QString& appPath, const QString& stored)
{
    return TryUnprotectSecret(appPath, stored).value_or(QString());
}

std::optional<QString> TryUnprotectSecret(const QString& appPath, const QString& stored)
{
    const QString s = stored.trimmed();
    if (s.isEmpty())
        return QString();
    if (s.startsWith(kUnsealedUtf8Marker))
        return QString::fromUtf8(QByteArray::fromBase64(s.mid(kUnsealedUtf8Marker.size()).toLatin1()));
    if (!s.startsWith(kProtectedSecretMarker)) {
        // This decoding skips invalid characters and so cannot fail. Bytes that are not GBK are
        // read one character per byte.
        QByteArray bytes = QByteArray::fromBase64(s.toLatin1());
        if (auto t = DecodeGbk(bytes))
            return *t;
        return QString::fromLatin1(bytes);
    }

    auto decoded = QByteArray::fromBase64Encoding(s.mid(kProtectedSecretMarker.size()).toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    const qsizetype overhead = qsizetype(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // A shorter value would make the size of plain below negative.
    if (!decoded || decoded.decoded.size() < overhead)
        return std::nullopt;
    std::optional<QByteArray> key;
    try {
        initSodiumForSecrets();
        key = readKey(SecretKeyFile(appPath));
    } catch (const EFileWriteError&) {
        return std::nullopt;
    }
    if (!key)
        return std::nullopt;
    const QByteArray& box = decoded.decoded;
    const auto* nonce = reinterpret_cast<const unsigned char*>(box.constData());
    QByteArray plain(box.size() - overhead, Qt::Uninitialized);
    // The length passed leaves out the nonce but includes the MAC: 24 for a box of 48 bytes,
    // giving 8 bytes of text. A wrong key or a changed byte fails the MAC check and gives a
    // nonzero result.
    int rc = crypto_secretbox_open_easy(reinterpret_cast<unsigned char*>(plain.data()),
                                        nonce + crypto_secretbox_NONCEBYTES,
                                        quint64(box.size()) - crypto_secretbox_NONCEBYTES, nonce,
                                        reinterpret_cast<const unsigned char*>(key->constData()));
    // Wiped before the result is looked at, so that both outcomes do it.
    sodium_memzero(key->data(), size_t(key->size()));
    if (rc != 0)
        return std::nullopt;
    QString result = QString::fromUtf8(plain);
    sodium_memzero(plain.data(), size_t(plain.size()));
    return result;
}

QString UnsealedForm(const QString& plain)
{
    const QString text = plain.trimmed();
    // The older installations' form where GBK holds the text; GBK would turn
    // any other character into "?", so such a text is kept as UTF-8, marked.
    const QByteArray gbk = EncodeGbk(text);
    // Bytes that DecodeGbk cannot read compare unequal too and lead to the marked form.
    if (DecodeGbk(gbk) == text)
        return QString::fromLatin1(gbk.toBase64());
    return kUnsealedUtf8Marker + QString::fromLatin1(text.toUtf8().toBase64());
}
