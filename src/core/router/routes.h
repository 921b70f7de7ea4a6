#pragma once

#include "common/role_wire.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <stdexcept>

// The route table, the access table and the one redirect function. Pure functions of the path and
// of what the session says; the session itself lives in the auth feature, which fills a
// SessionRoutage for every published state.

// The access table names roles by their wire form.
namespace routes = roleWire;

// What the redirect and the refresh trigger read of the session.
struct SessionRoutage {
    enum class Statut { inconnu, authentifie, nonAuthentifie };

    Statut statut = Statut::inconnu;
    bool aUtilisateur = false;
    // The user's fields; meaningless without a user.
    QString role; // wire form
    bool doitChangerMdp = false;
    bool utilisateurDoitChoisirEtablissement = false;
    std::optional<QString> etablissementId;
    // The session's derived flag: an administrator who must choose, or who has no establishment.
    bool doitChoisirEtablissement = false;

    // The four values whose change re-runs the redirect: status, doitChangerMdp, the derived
    // doitChoisirEtablissement and the establishment id (the user's fields count as absent
    // without a user). A new access token or establishment list alone changes none of them.
    bool memesRoutes(const SessionRoutage &autre) const;
};

// One entry of the route table.
struct Route {
    QString motif; // "/eleves/:id"
    QString ecran; // the QML screen's name, "EleveDetailPage"
    bool dansShell = false;
};

// A redirect chain longer than the limit: a fault of the rules, never of the user.
class BoucleRedirection : public std::logic_error {
public:
    explicit BoucleRedirection(const QString &chemin);
};

class Routes {
public:
    static constexpr int maxRedirections = 5;

    static const QList<Route> &table();
    // The path without its query ("?…") and fragment.
    static QString cheminSeul(const QString &location);
    // The route whose pattern matches the path (":id" takes one non-empty segment), if any;
    // `parametre` receives the segment's decoded value when the pattern has one.
    static std::optional<Route> trouver(const QString &chemin, QString *parametre = nullptr);

    // One step of the redirect: the new path, or nothing to stay.
    static std::optional<QString> redirect(const SessionRoutage &session, const QString &chemin);
    // Where a requested location ends: the redirect applied until it stays (query kept when the
    // location stays as asked). Throws BoucleRedirection after maxRedirections steps.
    static QString resoudre(const SessionRoutage &session, const QString &location);

private:
    // Exactly "/", "/login" and "/inscription".
    static bool _isPublicRoute(const QString &chemin);
    // The first prefix of the access table that the path starts with decides; none: allowed.
    static bool _roleAutorisePour(const QString &chemin, const QString &role);
};
