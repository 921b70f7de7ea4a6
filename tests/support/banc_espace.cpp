/*
 * Puts the running AppState into a chosen situation: remplir writes records to a school's local
 * store, connecter replaces the router's session.
 */
#include "support/banc_espace.h"

#include "app/app_state.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/router/app_router.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

bool BancEspace::remplir(const QString &etablissementId, const QString &table, const QString &json) const
{
    const std::shared_ptr<LocalDb> db = AppState::courant()->offlineFacade()->openNow(etablissementId);
    if (!db || !LocalDb::isPayloadTable(table))
        return false;
    QList<QJsonObject> lignes;
    // Text that is not a JSON array yields no rows, and the method still returns true.
    for (const QJsonValue &v : QJsonDocument::fromJson(json.toUtf8()).array())
        lignes.append(v.toObject());
    db->upsertRows(table, lignes);
    return true;
}

void BancEspace::connecter(const QString &etablissementId, const QString &role) const
{
    SessionRoutage session;
    // An empty role means signed out: no user, and the school's identifier is left unset.
    session.statut = role.isEmpty() ? SessionRoutage::Statut::nonAuthentifie : SessionRoutage::Statut::authentifie;
    session.aUtilisateur = !role.isEmpty();
    session.role = role;
    if (!role.isEmpty())
        session.etablissementId = etablissementId;
    AppState::courant()->appRouter()->setSession(session);
}
