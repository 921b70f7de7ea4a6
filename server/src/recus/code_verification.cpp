/*
 * Derives a receipt's verification code from a keyed digest of its payment, and keeps the codes
 * stored in the database in step with the key. The key is shared by the whole process behind
 * g_mutex. At start chargerCle must run before synchroniser: otherwise cle() would draw a random
 * key and every stored code would be rewritten with it.
 */
#include "recus/code_verification.h"

#include "auth/crypto.h"
#include "common/code_recu.h"
#include "common/database.h"
#include "store/changes.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QMessageAuthenticationCode>

#include <mutex>
#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velaro::server::code_verification {

namespace {

constexpr int kTailleCle = 32;
const QString kNomFichier = u"cle-verification-recus"_s;

std::mutex g_mutex;
QByteArray g_cle;

// Draws a key on first use if none was set. It returns a copy, so callers compute without holding
// the lock.
QByteArray cle()
{
    const std::lock_guard verrou(g_mutex);
    if (g_cle.isEmpty())
        g_cle = crypto::randomBytes(kTailleCle);
    return g_cle;
}

QByteArray hmac(const QByteArray &message)
{
    return QMessageAuthenticationCode::hash(message, cle(), QCryptographicHash::Sha256);
}

// Tells the key apart without revealing it: the stored codes follow the key they were made with.
QString empreinte()
{
    return QString::fromLatin1(hmac("empreinte de la cle des recus").toHex());
}

} // namespace

void definirCle(const QByteArray &nouvelle)
{
    const std::lock_guard verrou(g_mutex);
    g_cle = nouvelle;
}

void chargerCle(const QString &dossierDonnees)
{
    if (dossierDonnees.isEmpty()) {
        definirCle(crypto::randomBytes(kTailleCle));
        return;
    }
    const QString chemin = QDir(dossierDonnees).filePath(kNomFichier);
    const auto refus = [&](const QString &raison) {
        return std::runtime_error(
            u"Clé de vérification des reçus «\u202F%1\u202F» inutilisable\u202F: %2"_s.arg(chemin, raison)
                .toStdString());
    };
    QFile f(chemin);
    const QFileDevice::Permissions proprietaire = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    // NewOnly makes the opening fail if the file has appeared since the check, rather than
    // overwrite a key.
    if (!f.exists()) {
        // Created with its permissions in one step: the key is never readable by others, even briefly.
        if (!f.open(QIODevice::WriteOnly | QIODevice::NewOnly, proprietaire))
            throw refus(f.errorString());
        const QByteArray nouvelle = crypto::randomBytes(kTailleCle);
        if (f.write(nouvelle) != nouvelle.size() || !f.flush())
            throw refus(f.errorString());
        f.close();
        // Adopted only after the write succeeded, so that no code is made with a key the next
        // start couldn't read back.
        definirCle(nouvelle);
        return;
    }
    if (f.permissions() & ~(proprietaire | QFileDevice::ReadUser | QFileDevice::WriteUser))
        f.setPermissions(proprietaire);
    if (!f.open(QIODevice::ReadOnly))
        throw refus(f.errorString());
    // Asks for one byte more than a key holds: a file that is too long gives 33 bytes and is
    // refused like a short one.
    const QByteArray lue = f.read(kTailleCle + 1);
    // A damaged key is not replaced: every printed receipt would stop verifying.
    if (lue.size() != kTailleCle)
        throw refus(u"taille inattendue"_s);
    definirCle(lue);
}

QString calculer(
    const QString &paiementId, const QString &numeroRecu, qint64 montant, const QString &etablissementId)
{
    // The line breaks keep neighbouring fields apart: number "12" with amount 3 and number "1"
    // with amount 23 would otherwise read alike. Changing this layout changes every code, yet
    // synchroniser wouldn't notice, as it compares only the key's fingerprint.
    const QByteArray message = "v1\n" + paiementId.toUtf8() + '\n' + numeroRecu.toUtf8() + '\n'
        + QByteArray::number(montant) + '\n' + etablissementId.toUtf8();
    const QByteArray d = hmac(message);
    quint64 n = 0;
    for (int i = 0; i < 8; ++i)
        n = (n << 8) | quint8(d.at(i));
    // 10 symbols of 31 hold about 49 bits of the digest.
    QString brut(code_recu::kLongueurCode, u' ');
    const auto base = quint64(code_recu::kAlphabet.size());
    // Writes the number from its last symbol backwards, always at full length: in base 31, 32
    // gives index 1 in the last two places and 0 before them. What is left of n is dropped.
    for (int i = code_recu::kLongueurCode - 1; i >= 0; --i) {
        brut[i] = code_recu::kAlphabet.at(qsizetype(n % base));
        n /= base;
    }
    return code_recu::grouper(brut);
}

void synchroniser(Database &db)
{
    Transaction tx(db);
    const QString actuelle = empreinte();
    const QString stockee
        = db.scalar(u"SELECT valeur FROM reglages_serveur WHERE cle = 'empreinte_cle_recus'"_s).toString();
    // With no fingerprint stored yet the two differ, so a first run covers every payment.
    const QString filtre = stockee == actuelle ? u" WHERE code_verification IS NULL"_s : QString();
    struct Ligne {
        QString id, numero, etablissement;
        qint64 montant;
    };
    // Read in full before any update, so that the query isn't still walking the table being
    // changed.
    QList<Ligne> lignes;
    {
        Statement st
            = db.prepare(u"SELECT id, numero_recu, montant, etablissement_id FROM paiements"_s + filtre);
        while (st.step())
            lignes.append({ st.columnText(0), st.columnText(1), st.columnText(3), st.columnInt64(2) });
    }
    // A new change sequence value, so that the devices' next pull brings the code to their copies.
    const QString maintenant = QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs);
    for (const Ligne &l : std::as_const(lignes)) {
        const Stamp s = tamponner(db, l.etablissement, maintenant);
        db.exec(u"UPDATE paiements SET code_verification = ?, seq = ?, updated_at = ? WHERE id = ?"_s,
            { calculer(l.id, l.numero, l.montant, l.etablissement), s.seq, s.at, l.id });
    }
    // Saved in the same transaction as the codes, so the new fingerprint is never recorded without
    // them.
    db.exec(u"INSERT INTO reglages_serveur(cle, valeur) VALUES ('empreinte_cle_recus', ?) "
            "ON CONFLICT(cle) DO UPDATE SET valeur = excluded.valeur"_s,
        { actuelle });
    tx.commit();
}

} // namespace velaro::server::code_verification
