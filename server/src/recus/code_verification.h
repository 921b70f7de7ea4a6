#pragma once

#include <QByteArray>
#include <QString>

class Database;

namespace velaro::server::code_verification {

// The key of the receipts' verification codes: read from the file "cle-verification-recus" of the
// server's data folder, created there (owner read/write only) when missing. Without a data folder
// (an in-memory database) a random key lives as long as the process. Called at start, before any
// request thread runs; throws std::runtime_error with a French message when the file is unusable.
void chargerCle(const QString &dossierDonnees);
// Tests only: the key as given, without a file.
void definirCle(const QByteArray &cle);

// The code of a final receipt (its form in common/code_recu.h): a keyed digest (HMAC-SHA256) of the
// payment's id, receipt number, amount and establishment.
QString calculer(
    const QString &paiementId, const QString &numeroRecu, qint64 montant, const QString &etablissementId);

// Gives every payment its stored code: all of them again when the key changed since the last
// start, otherwise those without one (written before codes existed). Each payment so changed takes a
// new change sequence value. Runs in its own transaction.
void synchroniser(Database &db);

} // namespace velaro::server::code_verification
