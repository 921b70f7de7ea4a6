/*
 * Translates operations on staff accounts into REST calls under /utilisateurs, and the answers of
 * the list and creation calls into domain objects. Each operation wraps its request in a coroutine
 * lambda and awaits it through OfflineFirst::serveur. The lambdas capture by reference, which
 * holds because the outer coroutine keeps its locals alive while it awaits them. The ApiClient is
 * held by reference too and must outlive the requests.
 */
#include "features/utilisateurs/data/utilisateurs_repository.h"

#include "core/network/api_client.h"
#include "core/network/api_path.h"
#include "core/network/json_reader.h"
#include "core/offline/offline_first.h"

#include <QJsonObject>

using namespace Qt::StringLiterals;

namespace {

QString cheminUtilisateur(const QString &id, const QString &suite = {})
{
    // Where cheminSegment() gives "7", the suffix "/desactiver" makes
    // "/utilisateurs/7/desactiver"; without a suffix the path is the account itself.
    return u"/utilisateurs/"_s + cheminSegment(id) + suite;
}

// Outside the coroutines: GCC 12 rejects initializer lists inside them.
QJsonObject corpsCreation(const std::optional<QString> &email, const QString &nomComplet, UserRole role)
{
    QJsonObject body { { u"nom_complet"_s, nomComplet } };
    // A missing e-mail and an empty one are sent alike: the key is left out, not set to null or to
    // an empty text.
    if (email && !email->isEmpty())
        body.insert(u"email"_s, *email);
    body.insert(u"role"_s, userRoleWire(role));
    return body;
}

QJsonObject corpsReactivation()
{
    return QJsonObject { { u"actif"_s, true } };
}

} // namespace

UtilisateursRepository::UtilisateursRepository(ApiClient &api)
    : m_api(api)
{ }

QCoro::Task<QList<User>> UtilisateursRepository::lister()
{
    const auto appel = [&]() -> QCoro::Task<QList<User>> {
        const ApiResponse reponse = co_await m_api.get(u"/utilisateurs"_s);
        co_return JsonReader::readList(JsonReader::asArray(reponse.body.json(), u"Utilisateurs"_s),
            &User::fromJson, u"Utilisateur"_s);
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<UtilisateurCree> UtilisateursRepository::creer(
    std::optional<QString> email, QString nomComplet, UserRole role)
{
    const QJsonObject body = corpsCreation(email, nomComplet, role);
    const auto appel = [&]() -> QCoro::Task<UtilisateurCree> {
        const ApiResponse reponse = co_await m_api.post(u"/utilisateurs"_s, body);
        co_return UtilisateurCree::fromJson(JsonReader::asObject(reponse.body.json(), u"Utilisateur"_s));
    };
    co_return co_await OfflineFirst::serveur(appel);
}

QCoro::Task<> UtilisateursRepository::desactiver(QString id)
{
    const QString chemin = cheminUtilisateur(id, u"/desactiver"_s);
    const auto appel = [&]() -> QCoro::Task<> { co_await m_api.post(chemin); };
    co_await OfflineFirst::serveur(appel);
}

QCoro::Task<> UtilisateursRepository::reactiver(QString id)
{
    // Not the mirror of desactiver(), which posts to a path of its own: here the account itself is
    // patched with "actif" set to true.
    const QString chemin = cheminUtilisateur(id);
    const QJsonObject body = corpsReactivation();
    const auto appel = [&]() -> QCoro::Task<> { co_await m_api.patch(chemin, body); };
    co_await OfflineFirst::serveur(appel);
}

QCoro::Task<> UtilisateursRepository::supprimer(QString id)
{
    const QString chemin = cheminUtilisateur(id);
    const auto appel = [&]() -> QCoro::Task<> { co_await m_api.del(chemin); };
    co_await OfflineFirst::serveur(appel);
}
