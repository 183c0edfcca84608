#pragma once
// The stored form of the secrets kept in the account sets: operator
// passwords (ZlUserInfo.UserPassWord), hint answers (ZlUserInfo.UserDaan)
// and account-set passwords (MultiDBTable.DBPwd).
//
// Stored form: libsodium's Argon2id password-hash string ("$argon2id$v=19$
// m=…,t=…,p=1$salt$hash", at most 127 characters, random 16-byte salt) over
// the UTF-8 of the secret trimmed and lower-cased, so that secrets compare
// without regard to letter case and the surrounding blanks, and no screen
// can show a stored one.
//
// Older account sets (and the built-in operator "admin" of a fresh one,
// whose password is empty) hold the plain value instead: any value that is
// not a well-formed Argon2id string is plain text, compared trimmed and
// without regard to case, and should be replaced by the stored form after
// its first successful check. An empty stored value is the empty secret.
#include <QString>
#include <cstddef>

// The value a stored form is made from: trimmed, lower-cased.
QString NormalizeSecret(const QString& plain);

// True when `stored` is a well-formed Argon2id hash string (of any cost).
bool IsHashedSecret(const QString& stored);

// The stored form of `plain` (the empty secret has one too). Raises
// std::runtime_error (its text UTF-8, to show) when libsodium cannot start
// or runs out of memory.
QString HashSecret(const QString& plain);

// True when `typed` is the secret of `stored` (stored form or plain text).
// On a match *needsUpgrade (when given) tells whether the caller should
// store HashSecret(typed) in its place: the value was plain, or its hash
// was made with another cost than the current one. On a mismatch it is
// false.
bool SecretMatches(const QString& stored, const QString& typed, bool* needsUpgrade = nullptr);

// The cost of new stored forms: libsodium's interactive limits (two passes
// over 64 MiB) unless changed. Checks read the cost from the stored string,
// so a change affects only hashes made afterwards. Tests lower it to keep
// fast; returns the cost that was in force before.
struct TSecretHashCost {
    unsigned long long opsLimit;
    std::size_t memLimit; // bytes
};
TSecretHashCost DefaultSecretHashCost();
TSecretHashCost SetSecretHashCost(TSecretHashCost cost);

// The server keeps a stored form derived from the whole string: its last
// part (the Argon2id key K) replaced by "sha256=" and the hex SHA-256 of K,
// so that what it keeps cannot be handed back as a proof. IsHashedSecret and
// SecretMatches take it as they take the whole string (a copy of a server
// account set on a file); DerivedSecret makes it from a whole string (any
// other value unchanged).
bool IsDerivedSecret(const QString& stored);
QString DerivedSecret(const QString& stored);

// The proof of `typed` for a server's challenge of a stored secret (the
// server checks it against what it keeps; scripts/secret_checks.sql): for
// an Argon2id challenge (the stored string without its last part, "$n="
// and the hex of the server's nonce N) "response$" and the hex of
// K xor SHA-256(SHA-256(K) || N), K the Argon2id key of `typed` with that
// cost and salt; for a challenge "plain$…" the challenge, "$" and the hex
// SHA-256 of the challenge, a line feed and the secret as compared
// (NormalizeSecret). The empty text for a challenge of neither form.
QString SecretProof(const QString& challenge, const QString& typed);
