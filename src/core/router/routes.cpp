/*
 * Decides which screen a path shows and whether the session may stay there. redirect applies its
 * rules in order, from sign-in through password change and role to the establishment and the
 * access table, and returns at most one move; resoudre repeats it until no rule objects. trouver
 * matches a path against the route table without looking at the session. Nothing here keeps state
 * beyond two constant tables built on first use.
 */
#include "core/router/routes.h"

#include "common/droits.h"

#include <QUrl>

using namespace Qt::StringLiterals;

namespace {

struct Section {
    QString prefixe;
    droits::Action action; // who may open it: the roles the rights table gives this action
};

// Ordered: the first prefix that matches decides.
const QList<Section> &_rolesParSection()
{
    using A = droits::Action;
    static const QList<Section> sections {
        { u"/eleves"_s, A::lireEleves },
        { u"/classes"_s, A::ecrireClasses },
        { u"/frais"_s, A::ecrireFrais },
        { u"/utilisateurs"_s, A::gererUtilisateurs },
        { u"/parametres"_s, A::modifierEtablissement },
        { u"/retards"_s, A::lireRetards },
        { u"/rapports"_s, A::exporterRapports },
        { u"/audit"_s, A::lireAudit },
        { u"/caisse"_s, A::cloturerCaisse },
        { u"/clotures"_s, A::consulterClotures },
    };
    return sections;
}

} // namespace

bool SessionRoutage::memesRoutes(const SessionRoutage &autre) const
{
    // Without a user its fields become empty, so two signed-out states that differ only in a
    // leftover establishment id compare equal and start no redirect.
    const auto cle = [](const SessionRoutage &s) {
        return std::tuple(s.statut, s.aUtilisateur ? std::optional<bool>(s.doitChangerMdp) : std::nullopt,
            s.doitChoisirEtablissement, s.aUtilisateur ? s.etablissementId : std::nullopt);
    };
    return cle(*this) == cle(autre);
}

BoucleRedirection::BoucleRedirection(const QString &chemin)
    : std::logic_error("redirect loop from " + chemin.toStdString())
{ }

const QList<Route> &Routes::table()
{
    static const QList<Route> routes {
        { u"/"_s, u"LandingPage"_s, false },
        { u"/login"_s, u"LoginPage"_s, false },
        { u"/inscription"_s, u"InscriptionPubliquePage"_s, false },
        { u"/changer-mot-de-passe"_s, u"ChangerMotDePassePage"_s, false },
        { u"/mes-etablissements"_s, u"MesEtablissementsPage"_s, false },
        { u"/plateforme"_s, u"PlateformePage"_s, false },
        { u"/dashboard"_s, u"DashboardPage"_s, true },
        { u"/eleves"_s, u"ElevesListPage"_s, true },
        { u"/eleves/:id"_s, u"EleveDetailPage"_s, true },
        { u"/classes"_s, u"ClassesPage"_s, true },
        { u"/classes/:id"_s, u"ClasseDetailPage"_s, true },
        { u"/frais"_s, u"FraisPage"_s, true },
        { u"/utilisateurs"_s, u"UtilisateursPage"_s, true },
        { u"/parametres"_s, u"ParametresPage"_s, true },
        { u"/audit"_s, u"AuditPage"_s, true },
        { u"/caisse"_s, u"CaissePage"_s, true },
        { u"/clotures"_s, u"CloturesPage"_s, true },
        { u"/retards"_s, u"RetardsPage"_s, true },
        { u"/rapports"_s, u"RapportsPage"_s, true },
        { u"/sync-conflits"_s, u"SyncConflitsPage"_s, true },
    };
    return routes;
}

QString Routes::cheminSeul(const QString &location)
{
    qsizetype fin = location.size();
    // The earlier of the two marks wins: in "/eleves?q=a#b" the ? at 7 beats the # at 11, which
    // leaves "/eleves".
    for (const QChar c : { u'?', u'#' }) {
        const qsizetype i = location.indexOf(c);
        if (i >= 0 && i < fin)
            fin = i;
    }
    return location.left(fin);
}

std::optional<Route> Routes::trouver(const QString &chemin, QString *parametre)
{
    // The leading slash yields an empty first segment on both sides. "/eleves/12" gives three
    // segments and fits "/eleves/:id" with 12, while "/eleves/" also gives three but its empty
    // last one is refused.
    const QStringList segments = chemin.split(u'/');
    for (const Route &route : table()) {
        const QStringList motif = route.motif.split(u'/');
        if (motif.size() != segments.size())
            continue;
        bool ok = true;
        QString valeur;
        for (qsizetype i = 0; ok && i < motif.size(); ++i) {
            if (motif[i].startsWith(u':')) {
                ok = !segments[i].isEmpty();
                // Decoded after the split, so an encoded slash stays inside its segment: "a%2Fb"
                // gives "a/b".
                valeur = QUrl::fromPercentEncoding(segments[i].toUtf8());
            } else {
                ok = motif[i] == segments[i];
            }
        }
        if (!ok)
            continue;
        if (parametre)
            *parametre = valeur;
        return route;
    }
    return std::nullopt;
}

bool Routes::_isPublicRoute(const QString &chemin)
{
    return chemin == u"/"_s || chemin == u"/login"_s || chemin == u"/inscription"_s;
}

bool Routes::_roleAutorisePour(const QString &chemin, const QString &role)
{
    for (const Section &section : _rolesParSection()) {
        // A detail path falls under its section's prefix, so "/eleves/12" needs the same right as
        // "/eleves".
        if (chemin.startsWith(section.prefixe))
            return droits::autorise(role, section.action);
    }
    return true;
}

std::optional<QString> Routes::redirect(const SessionRoutage &session, const QString &location)
{
    const QString chemin = cheminSeul(location);
    // A rule that points at the current path means stay; without this test resoudre would follow
    // the same target up to its limit and throw.
    const auto aller = [&chemin](const QString &cible) -> std::optional<QString> {
        if (cible == chemin)
            return std::nullopt;
        return cible;
    };

    if (session.statut != SessionRoutage::Statut::authentifie || !session.aUtilisateur)
        return _isPublicRoute(chemin) ? std::nullopt : aller(u"/login"_s);
    // Tested before role and establishment, so that neither can lead away from the password screen
    // while the change is due.
    if (session.doitChangerMdp)
        return aller(u"/changer-mot-de-passe"_s);
    if (chemin == u"/changer-mot-de-passe"_s) {
        const bool choisir = session.role == routes::admin
            && (session.utilisateurDoitChoisirEtablissement || !session.etablissementId);
        return choisir ? u"/mes-etablissements"_s : u"/dashboard"_s;
    }
    // Returns in both cases, so a super administrator never reaches the establishment rules or the
    // access table below.
    if (session.role == routes::superAdmin)
        return chemin.startsWith(u"/plateforme"_s) ? std::nullopt : aller(u"/plateforme"_s);
    if (session.doitChoisirEtablissement)
        return aller(u"/mes-etablissements"_s);
    if (chemin == u"/mes-etablissements"_s)
        return session.role == routes::admin ? std::nullopt : std::optional(u"/dashboard"_s);
    if (chemin.startsWith(u"/plateforme"_s) || _isPublicRoute(chemin))
        return u"/dashboard"_s;
    if (!_roleAutorisePour(chemin, session.role))
        return u"/dashboard"_s;
    return std::nullopt;
}

QString Routes::resoudre(const SessionRoutage &session, const QString &location)
{
    QString courant = location;
    // Five moves are accepted, and a sixth call may only confirm the last. A signed-in super
    // administrator on "/changer-mot-de-passe" with no change due goes to "/dashboard", then to
    // "/plateforme", and the third call stays.
    for (int pas = 0; pas <= maxRedirections; ++pas) {
        const std::optional<QString> suivant = redirect(session, courant);
        if (!suivant)
            return courant;
        if (pas == maxRedirections)
            break;
        courant = *suivant;
    }
    throw BoucleRedirection(location);
}
