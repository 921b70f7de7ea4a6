#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

class Database;

namespace velaro::server::code_verification {

// The key of the receipts' verification codes: read from the file "cle-verification-recus" of the
// server's data folder, created there (owner read/write only) when missing. Without a data folder
// (an in-memory database) a random key lives as long as the process. Called at start, before any
// request thread runs; throws std::runtime_error with a French message when the file is unusable.
void chargerCle(const QString &dossierDonnees);
// Tests only: the key as given, without a file.
void definirCle(const QByteArray &cle);

// The code of a final receipt: a keyed digest (HMAC-SHA256) of the payment's id, receipt number,
// amount and establishment, as 10 symbols without 0, O, 1, I or L, grouped "K7QF-3MZX-9T".
QString calculer(const QString &paiementId, const QString &numeroRecu, qint64 montant, const QString &etablissementId);

// What was typed or scanned, in the form compared: upper case, without dashes or spaces. The whole
// text of a receipt's QR code gives its code.
QString normaliser(QStringView saisie);
// The code with its dashes put back ("K7QF3MZX9T" → "K7QF-3MZX-9T").
QString grouper(const QString &normalise);

// The marker printed on a provisional receipt: "P-" and the first 10 characters of the client's
// payment id without dashes, upper case.
QString marqueProvisoire(const QString &paiementId);
// True when the normalised text is a provisional marker ("P" and 10 hexadecimal characters).
bool estMarqueProvisoire(const QString &normalise);

// The text of a final receipt's QR code: "VELARO|RECU|<receipt number>|<code>|<school>".
QString contenuQr(const QString &ecole, const QString &numeroRecu, const QString &code);

// Gives every payment its stored code: all of them again when the key changed since the last
// start, otherwise those without one. Runs in its own transaction.
void synchroniser(Database &db);

} // namespace velaro::server::code_verification
