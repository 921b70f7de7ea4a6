#pragma once

#include <QByteArray>
#include <QString>

namespace velaro::server {

namespace crypto {

constexpr int kPbkdf2Iterations = 120000;

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length = 32);
QByteArray randomBytes(int count);
// 32 random bytes as unpadded base64url: the opaque access and refresh tokens.
QString newToken();
// Hex SHA-256: tokens are stored only in this form.
QString sha256Hex(const QString &text);
bool constantTimeEquals(const QByteArray &a, const QByteArray &b);

// "pbkdf2_sha256$<iterations>$<salt b64>$<hash b64>"
QString hashPassword(const QString &password);
bool verifyPassword(const QString &password, const QString &stored);

} // namespace crypto

} // namespace velaro::server
