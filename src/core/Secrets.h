#pragma once
// The stored form of the server passwords of SysSet.ini ([Servercfg] PWD
// and WanPsw).
//
// Protected form: "jxcsb1:" followed by one line of Base64 of a random nonce
// and the password (trimmed, UTF-8) sealed with libsodium's secretbox under
// the installation key. The key is a random 32-byte file beside the program
// (SecretKeyFile), created on the first protection with mode 0600, as the
// settings file itself: the program's folder is its user's alone.
//
// Older installations stored the Base64 text of the password's bytes in the
// GBK code page; any value without a marker is read that way. A text GBK
// cannot hold is kept unsealed as "jxcu8:" and the Base64 of its UTF-8.
#include <QString>
#include <optional>

// appPath + "SysSet.key" (appPath with or without its final "/").
QString SecretKeyFile(const QString& appPath);

// Marks the protected form; a Base64 text never contains ':'.
inline const QString kProtectedSecretMarker = QStringLiteral("jxcsb1:");
// Marks the unsealed form of a text that GBK cannot hold.
inline const QString kUnsealedUtf8Marker = QStringLiteral("jxcu8:");

// The stored form of `plain`, trimmed first; the empty password is stored as
// the empty text. Creates the key file when missing; raises EFileWriteError
// (core/IniFile.h) when it cannot be created or read.
QString ProtectSecret(const QString& appPath, const QString& plain);

// The password of a stored value: the protected form decrypts (to the empty
// text when it does not: another installation's key, a damaged value, no key
// file); the marked UTF-8 form decodes as UTF-8; any other value is the
// legacy Base64 of GBK bytes and decodes to
// whatever its Base64 yields; the empty value is the empty password. Never
// creates the key file.
QString UnprotectSecret(const QString& appPath, const QString& stored);

// As UnprotectSecret, but a protected form that does not open here (no key
// file, another installation's key, a damaged value) gives nullopt instead
// of the empty password.
std::optional<QString> TryUnprotectSecret(const QString& appPath, const QString& stored);

// The form that needs no key file: the older installations' Base64 of the
// GBK bytes (of the UTF-8 bytes, marked, where GBK lacks a character of
// the text), read back by UnprotectSecret. Only for a value that is no secret: the listing
// role's password of a server's workstations (it opens nothing but the
// names of the account sets and operators; core/ServerLogins.h).
QString UnsealedForm(const QString& plain);
