#pragma once

#include <QByteArray>
#include <QString>

namespace velaro::server {

namespace crypto {

// Hashes made before Argon2id: PBKDF2-SHA256 at this count, still verified, replaced at sign-in.
constexpr int kPbkdf2Iterations = 120000;

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length = 32);
QByteArray randomBytes(int count);
// 32 random bytes as unpadded base64url: the opaque access and refresh tokens.
QString newToken();
// Hex SHA-256: tokens are stored only in this form.
QString sha256Hex(const QString &text);
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// Argon2id through libsodium at its interactive limits, in libsodium's own encoded form
// ("$argon2id$v=19$m=65536,t=2,p=1$<salt>$<hash>").
QString hashPassword(const QString &password);
// Checks a password against an Argon2id hash or a former "pbkdf2_sha256$<iterations>$<salt b64>$<hash
// b64>" one; anything else never matches.
bool verifyPassword(const QString &password, const QString &stored);
// True when a stored hash is not Argon2id at today's limits: the next successful sign-in, which
// holds the password, replaces it.
bool needsRehash(const QString &stored);

} // namespace crypto

} // namespace velaro::server
