/*
 * Gives synced writes their place in an establishment's change sequence and records deletions and
 * audit entries. A stamp pairs the next "seq" counter value with a time; a deletion takes a stamp
 * of its own, whereas an audit entry takes the time and no sequence value.
 */
#include "store/changes.h"

#include "common/database.h"
#include "http/context.h"

#include <QJsonDocument>

using namespace Qt::StringLiterals;

namespace velaro::server {

// The first call for a key inserts 1 and returns it; later calls add one and return the result, so
// 1, 2, 3 for each establishment and key.
qint64 compteurSuivant(Database &db, const QString &etablissementId, const QString &cle)
{
    return db
        .scalar(u"INSERT INTO compteurs(etablissement_id, cle, valeur) VALUES (?, ?, 1) "
                "ON CONFLICT(etablissement_id, cle) DO UPDATE SET valeur = valeur + 1 RETURNING valeur"_s,
            { etablissementId, cle })
        .toLongLong();
}

Stamp tamponner(Database &db, const QString &etablissementId, const QString &at)
{
    return Stamp { compteurSuivant(db, etablissementId, u"seq"_s), at };
}

Stamp tamponner(RequestContext &ctx)
{
    return tamponner(ctx.db, ctx.etablissementId(), ctx.services.horodatage());
}

void enregistrerSuppression(RequestContext &ctx, const QString &entite, const QString &id)
{
    const Stamp s = tamponner(ctx);
    // A row deleted at seq 40, created again and deleted at 57 keeps one entry, moved to 57, so a
    // client whose cursor is at 50 still learns of it.
    ctx.db.exec(u"INSERT INTO suppressions(etablissement_id, entite, entite_id, seq, supprime_at) VALUES (?, "
                u"?, ?, ?, ?) "
                "ON CONFLICT(etablissement_id, entite, entite_id) DO UPDATE SET seq = excluded.seq, "
                "supprime_at = excluded.supprime_at"_s,
        { ctx.etablissementId(), entite, id, s.seq, s.at });
}

void journaliser(RequestContext &ctx, const QString &action, const QString &entite, const QString &entiteId,
    const QJsonObject &details)
{
    journaliser(ctx.services, ctx.etablissementId(), ctx.caller.utilisateurId, action, entite, entiteId, details);
}

void journaliser(Services &services, const QString &etablissementId, const QString &utilisateurId,
    const QString &action, const QString &entite, const QString &entiteId, const QJsonObject &details)
{
    // Empty ids are stored as NULL because both columns are foreign keys, and an empty string
    // would have to match a row.
    services.db.exec(
        u"INSERT INTO audit_logs(id, etablissement_id, utilisateur_id, action, entite, entite_id, details, "
        "created_at) VALUES (?, ?, ?, ?, ?, ?, ?, ?)"_s,
        { nouvelId(), etablissementId.isEmpty() ? QVariant() : QVariant(etablissementId),
            utilisateurId.isEmpty() ? QVariant() : QVariant(utilisateurId), action, entite, entiteId,
            details.isEmpty()
                ? QVariant()
                : QVariant(QString::fromUtf8(QJsonDocument(details).toJson(QJsonDocument::Compact))),
            services.horodatage() });
}

} // namespace velaro::server
