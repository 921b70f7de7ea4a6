/*
 * Hashes and checks passwords, and makes and digests random tokens. New passwords go to Argon2id;
 * verifyPassword picks the scheme from the stored prefix and falls back to PBKDF2, and needsRehash
 * reports hashes to be replaced. Each path into libsodium goes through initialiserSodium first. A
 * stored value of the wrong shape gives false, while a failing library call throws.
 */
#include "auth/crypto.h"

#include <QCryptographicHash>
#include <QRandomGenerator>
#include <QStringList>

#include <openssl/evp.h>
#include <sodium.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace crypto {

QByteArray pbkdf2Sha256(const QByteArray &password, const QByteArray &salt, int iterations, int length)
{
    // Sized beforehand because OpenSSL writes straight into this buffer.
    QByteArray out(length, '\0');
    const int ok = PKCS5_PBKDF2_HMAC(password.constData(), int(password.size()),
        reinterpret_cast<const unsigned char *>(salt.constData()), int(salt.size()), iterations, EVP_sha256(),
        length, reinterpret_cast<unsigned char *>(out.data()));
    if (ok != 1)
        throw std::runtime_error("PBKDF2 failed");
    return out;
}

QByteArray randomBytes(int count)
{
    QByteArray bytes(count, '\0');
    // system() draws on the operating system's random source, on which the tokens rely to be
    // unguessable; bounded(256) gives 0 to 255.
    auto *gen = QRandomGenerator::system();
    for (int i = 0; i < count; ++i)
        bytes[i] = char(gen->bounded(256));
    return bytes;
}

// 32 bytes make 43 characters once the padding is dropped, with nothing to escape in a URL.
QString newToken()
{
    return QString::fromLatin1(
        randomBytes(32).toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

QString sha256Hex(const QString &text)
{
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256).toHex());
}

bool constantTimeEquals(const QByteArray &a, const QByteArray &b)
{
    if (a.size() != b.size())
        return false;
    // Differences are gathered with OR and the loop has no early exit, so its duration does not
    // tell where the first differing byte lies.
    unsigned char diff = 0;
    for (int i = 0; i < a.size(); ++i)
        diff |= static_cast<unsigned char>(a[i] ^ b[i]);
    return diff == 0;
}

namespace {

void initialiserSodium()
{
    // sodium_init is safe to call again; once is enough.
    static const bool pret = sodium_init() >= 0;
    if (!pret)
        throw std::runtime_error("libsodium initialisation failed");
}

constexpr QLatin1StringView kPrefixeArgon2id("$argon2id$");

bool verifyPbkdf2(const QString &password, const QString &stored)
{
    const QStringList parts = stored.split(u'$');
    if (parts.size() != 4 || parts.at(0) != u"pbkdf2_sha256"_s)
        return false;
    bool ok = false;
    const int iterations = parts.at(1).toInt(&ok);
    // Zero or negative counts are refused here, before they reach OpenSSL.
    if (!ok || iterations < 1)
        return false;
    const QByteArray salt = QByteArray::fromBase64(parts.at(2).toLatin1());
    const QByteArray expected = QByteArray::fromBase64(parts.at(3).toLatin1());
    const QByteArray actual = pbkdf2Sha256(password.toUtf8(), salt, iterations, int(expected.size()));
    return constantTimeEquals(actual, expected);
}

} // namespace

QString hashPassword(const QString &password)
{
    initialiserSodium();
    const QByteArray clair = password.toUtf8();
    // STRBYTES includes the final NUL, so the buffer can be read back as a C string.
    char sortie[crypto_pwhash_STRBYTES];
    if (crypto_pwhash_str_alg(sortie, clair.constData(), quint64(clair.size()),
            crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE,
            crypto_pwhash_ALG_ARGON2ID13)
        != 0)
        throw std::runtime_error("Argon2id hashing failed (out of memory)");
    return QString::fromLatin1(sortie);
}

bool verifyPassword(const QString &password, const QString &stored)
{
    if (stored.startsWith(kPrefixeArgon2id)) {
        initialiserSodium();
        const QByteArray encode = stored.toLatin1();
        // A string this long leaves no room for the NUL, so libsodium cannot have produced it.
        if (encode.size() >= crypto_pwhash_STRBYTES)
            return false;
        const QByteArray clair = password.toUtf8();
        return crypto_pwhash_str_verify(encode.constData(), clair.constData(), quint64(clair.size())) == 0;
    }
    return verifyPbkdf2(password, stored);
}

bool needsRehash(const QString &stored)
{
    if (!stored.startsWith(kPrefixeArgon2id))
        return true;
    initialiserSodium();
    const QByteArray encode = stored.toLatin1();
    // Gives 1 for other limits and -1 for an unreadable hash; both count as needing a new one.
    return crypto_pwhash_str_needs_rehash(
               encode.constData(), crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE)
        != 0;
}

} // namespace crypto

} // namespace velaro::server
