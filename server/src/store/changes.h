#pragma once

#include <QJsonObject>
#include <QString>

class Database;

namespace velaro::server {

class RequestContext;
struct Services;

// Next value of a per-establishment counter ("seq", "recu", "matricule", …), atomically
// inside the caller's transaction.
qint64 compteurSuivant(Database &db, const QString &etablissementId, const QString &cle);

// Every write of a synced row takes the next change sequence value and the current time:
//   const Stamp s = tamponner(ctx);
//   db.exec("UPDATE eleves SET …, seq = ?, updated_at = ? WHERE id = ?", {…, s.seq, s.at, id});
struct Stamp {
    qint64 seq;
    QString at;
};
Stamp tamponner(Database &db, const QString &etablissementId, const QString &at);
Stamp tamponner(RequestContext &ctx);

// Records that a synced row was deleted (entite = the pull key, e.g. "eleves").
void enregistrerSuppression(RequestContext &ctx, const QString &entite, const QString &id);

// One audit entry for the caller's establishment.
void journaliser(RequestContext &ctx, const QString &action, const QString &entite, const QString &entiteId,
    const QJsonObject &details = {});

// The same for a request whose caller is not set yet (a sign-in): the establishment and the user given.
void journaliser(Services &services, const QString &etablissementId, const QString &utilisateurId,
    const QString &action, const QString &entite, const QString &entiteId, const QJsonObject &details = {});

} // namespace velaro::server
