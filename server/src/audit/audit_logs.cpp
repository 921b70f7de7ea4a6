/*
 * Serves the audit log of the caller's establishment as a paged, filterable JSON list with French
 * wording. A request passes through the permission check, then query parameters are validated,
 * then one WHERE text and one set of bound values drive both the count and the page, so the total
 * always describes the list it accompanies. Stored codes, entity names and detail keys are turned
 * into labels on the way out, while the raw action code stays beside its label because the action
 * filter compares codes. The answer also carries the people and actions that can be filtered on.
 */
#include "audit/audit_logs.h"

#include "common/mode_paiement_libelle.h"
#include "http/router.h"
#include "store/colonnes.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QJsonDocument>

#include <algorithm>
#include <limits>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// Page size when the client sends no limit. A larger request is refused rather than trimmed:
// limit=200 passes, limit=201 is answered with a bad request.
constexpr int kLimiteParDefaut = 50;
constexpr int kLimiteMax = 200;

// Falls back to the code itself, so an entity missing from the table still shows, as its raw code.
// The table is built on the first call and shared by later ones.
QString libelleEntite(const QString &entite)
{
    static const QHash<QString, QString> libelles {
        { u"paiement"_s, u"Paiement"_s },
        { u"cloture_caisse"_s, u"Clôture de caisse"_s },
        { u"eleve"_s, u"Élève"_s },
        { u"inscription"_s, u"Inscription"_s },
        { u"classe"_s, u"Classe"_s },
        { u"ligne_facturation"_s, u"Ligne de frais"_s },
        { u"annee"_s, u"Année scolaire"_s },
        { u"souscription_frais"_s, u"Souscription"_s },
        { u"utilisateur"_s, u"Compte"_s },
        { u"session"_s, u"Session"_s },
        { u"etablissement"_s, u"Établissement"_s },
    };
    return libelles.value(entite, entite);
}

// Details as a person reads them: French keys, payment modes by their label.
QJsonObject detailsLisibles(const QJsonObject &details)
{
    // Keys are the names found in the stored details, values the wording shown. A key without an
    // entry keeps its own name, so new details appear without a change here, only less polished.
    static const QHash<QString, QString> cles {
        { u"numero_recu"_s, u"reçu"_s },
        { u"libelle"_s, u"libellé"_s },
        { u"hors_ligne"_s, u"hors ligne"_s },
        { u"role"_s, u"rôle"_s },
        { u"ancien_nom"_s, u"ancien nom"_s },
        { u"telephone"_s, u"téléphone"_s },
        { u"logo_url"_s, u"logo"_s },
        { u"statut_abonnement"_s, u"statut d’abonnement"_s },
        { u"annee"_s, u"année"_s },
        { u"numero"_s, u"numéro"_s },
        { u"attendu_especes"_s, u"espèces attendues"_s },
        { u"especes_comptees"_s, u"espèces comptées"_s },
        { u"ecart"_s, u"écart"_s },
    };
    QJsonObject out;
    // Works on the top level only: nested objects and arrays are copied as they are. For example
    // {"hors_ligne": true, "ecart": 500} becomes {"hors ligne": "oui", "écart": 500}. Numbers stay
    // numbers, so the client can still format them.
    for (auto it = details.begin(); it != details.end(); ++it) {
        QJsonValue valeur = it.value();
        if (it.key() == u"mode"_s && valeur.isString())
            valeur = libelleModePaiement(valeur.toString());
        else if (valeur.isBool())
            valeur = valeur.toBool() ? u"oui"_s : u"non"_s;
        // Insertion replaces an existing key, so two source keys must not share one label, or the
        // later one would erase the earlier.
        out.insert(cles.value(it.key(), it.key()), valeur);
    }
    return out;
}

// Reads an integer within [min, max], both ends included. An absent parameter gives the default,
// but a present one that is empty, not a number, too large for an int or out of range raises a bad
// request instead of silently falling back.
int entierQuery(const RequestContext &ctx, const QString &cle, int defaut, int min, int max)
{
    if (!ctx.req.hasQuery(cle))
        return defaut;
    bool ok = false;
    const int v = ctx.req.queryValue(cle).toInt(&ok);
    if (!ok || v < min || v > max)
        throw ApiException::badRequest(u"Paramètre «\u202F%1\u202F» invalide."_s.arg(cle));
    return v;
}

// An instant given as a filter, in the stored form (ISO-8601 UTC with milliseconds) so that the
// text comparison in SQL orders like time.
QString instantQuery(const RequestContext &ctx, const QString &cle)
{
    const QString texte = ctx.req.queryValue(cle);
    QDateTime instant = QDateTime::fromString(texte, Qt::ISODateWithMs);
    if (!instant.isValid())
        instant = QDateTime::fromString(texte, Qt::ISODate);
    if (!instant.isValid())
        throw ApiException::badRequest(u"Paramètre « %1 » invalide."_s.arg(cle));
    // The conversion to UTC is what makes instants with different offsets comparable as text:
    // 2024-05-01T10:00:00+01:00 becomes 2024-05-01T09:00:00.000Z. Changing this format without
    // changing the stored one would break the ordering the SQL filters depend on.
    return instant.toUTC().toString(Qt::ISODateWithMs);
}

// The filters the screen offers: the people and actions present in this establishment's log.
QJsonObject filtresDisponibles(RequestContext &ctx)
{
    // The inner join leaves out entries without a matching user, as there would be no name to
    // offer. Those entries still appear in the list itself, which uses a left join.
    Statement personnes = ctx.db.prepare(uR"SQL(
        SELECT DISTINCT a.utilisateur_id, u.nom_complet
        FROM audit_logs a JOIN utilisateurs u ON u.id = a.utilisateur_id
        WHERE a.etablissement_id = ?1
        ORDER BY u.nom_complet
    )SQL"_s);
    personnes.bindAll({ ctx.etablissementId() });
    QJsonArray utilisateurs;
    while (personnes.step())
        utilisateurs.append(QJsonObject { { u"id"_s, personnes.columnText(0) }, { u"nom"_s, personnes.columnText(1) } });

    Statement codes = ctx.db.prepare(
        u"SELECT DISTINCT action FROM audit_logs WHERE etablissement_id = ?1"_s);
    codes.bindAll({ ctx.etablissementId() });
    QList<QPair<QString, QString>> liste;
    while (codes.step()) {
        const QString code = codes.columnText(0);
        liste.append({ libelleActionAudit(code), code });
    }
    // Sorting waits until the codes are translated, since SQL knows only the codes. The
    // locale-aware comparison matters for accents: by plain character value, "Élève inscrit" would
    // come after words starting with Z.
    std::sort(liste.begin(), liste.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a.first, b.first) < 0;
    });
    QJsonArray actions;
    for (const auto &[libelle, code] : std::as_const(liste))
        actions.append(QJsonObject { { u"code"_s, code }, { u"libelle"_s, libelle } });
    return QJsonObject { { u"utilisateurs"_s, utilisateurs }, { u"actions"_s, actions } };
}

// Handles GET /audit-logs. The right is demanded before parameters are read or queries run, and
// the establishment comes from the session context, not from a query parameter, so a caller cannot
// ask for another one's log.
Response lister(RequestContext &ctx)
{
    ctx.exiger(droits::Action::lireAudit);
    const int limit = entierQuery(ctx, u"limit"_s, kLimiteParDefaut, 1, kLimiteMax);
    const int offset = entierQuery(ctx, u"offset"_s, 0, 0, std::numeric_limits<int>::max());
    const QString etab = ctx.etablissementId();

    // Optional filters, each a bound parameter: an absent one matches everything.
    const QVariant utilisateur
        = ctx.req.hasQuery(u"utilisateur_id"_s) ? QVariant(ctx.req.queryValue(u"utilisateur_id"_s)) : QVariant();
    const QVariant action = ctx.req.hasQuery(u"action"_s) ? QVariant(ctx.req.queryValue(u"action"_s)) : QVariant();
    const QVariant depuis
        = ctx.req.hasQuery(u"depuis"_s) ? QVariant(instantQuery(ctx, u"depuis"_s)) : QVariant();
    const QVariant jusqua
        = ctx.req.hasQuery(u"jusqu_a"_s) ? QVariant(instantQuery(ctx, u"jusqu_a"_s)) : QVariant();
    // Shared by the count and the page, which must both name the table a and bind ?1 to ?5 in this
    // order. The period includes its start and excludes its end, so two consecutive periods
    // sharing a boundary never return the same entry twice.
    const QString filtre = uR"SQL(
        a.etablissement_id = ?1
        AND (?2 IS NULL OR a.utilisateur_id = ?2)
        AND (?3 IS NULL OR a.action = ?3)
        AND (?4 IS NULL OR a.created_at >= ?4)
        AND (?5 IS NULL OR a.created_at < ?5)
    )SQL"_s;

    // Counts without LIMIT or OFFSET: with 120 matching entries and a limit of 50, total is 120 on
    // each page.
    Statement compte = ctx.db.prepare(u"SELECT count(*) FROM audit_logs a WHERE "_s + filtre);
    compte.bindAll({ etab, utilisateur, action, depuis, jusqua });
    const qint64 total = compte.step() ? compte.columnInt64(0) : 0;
    // The row number is the entry's stable number; it also orders entries written in the same millisecond.
    Statement st = ctx.db.prepare(uR"SQL(
        SELECT a.rowid, a.action, a.entite, a.entite_id, a.utilisateur_id, u.nom_complet, a.details, a.created_at
        FROM audit_logs a LEFT JOIN utilisateurs u ON u.id = a.utilisateur_id
        WHERE )SQL"_s + filtre + uR"SQL(
        ORDER BY a.created_at DESC, a.rowid DESC
        LIMIT ?6 OFFSET ?7
    )SQL"_s);
    st.bindAll({ etab, utilisateur, action, depuis, jusqua, limit, offset });
    QJsonArray items;
    while (st.step()) {
        const QString code = st.columnText(1);
        // Stays null when the column is null, when the text does not parse, or when it parses to
        // something other than an object, so one unreadable entry does not fail the page.
        QJsonValue details(QJsonValue::Null);
        if (!st.isNull(6)) {
            const QJsonDocument doc = QJsonDocument::fromJson(st.columnText(6).toUtf8());
            if (doc.isObject())
                details = detailsLisibles(doc.object());
        }
        items.append(QJsonObject {
            { u"id"_s, st.columnInt64(0) },
            { u"code"_s, code },
            { u"action"_s, libelleActionAudit(code) },
            { u"entite"_s,
                st.isNull(2) ? QJsonValue(QJsonValue::Null) : QJsonValue(libelleEntite(st.columnText(2))) },
            { u"entite_id"_s, texteOuNull(st, 3) },
            { u"utilisateur_id"_s, texteOuNull(st, 4) },
            { u"utilisateur_nom"_s, texteOuNull(st, 5) },
            { u"details"_s, details },
            { u"created_at"_s, st.columnText(7) },
        });
    }
    return Response::json(
        QJsonObject { { u"items"_s, items }, { u"total"_s, total }, { u"filtres"_s, filtresDisponibles(ctx) } });
}

} // namespace

// Used for both the entries and the filter choices, so an action reads the same in the two places.
// A new action code needs an entry here, otherwise its raw code is shown to the user.
QString libelleActionAudit(const QString &code)
{
    static const QHash<QString, QString> libelles {
        { u"CONNEXION"_s, u"Connexion"_s },
        { u"MOT_DE_PASSE_CHANGE"_s, u"Mot de passe changé"_s },
        { u"PAIEMENT_ENCAISSE"_s, u"Paiement encaissé"_s },
        { u"PAIEMENT_ANNULE"_s, u"Paiement annulé"_s },
        { u"CAISSE_CLOTUREE"_s, u"Caisse clôturée"_s },
        { u"ELEVE_INSCRIT"_s, u"Élève inscrit"_s },
        { u"ELEVE_MODIFIE"_s, u"Élève modifié"_s },
        { u"ELEVE_SUPPRIME"_s, u"Élève supprimé"_s },
        { u"ELEVE_SORTI"_s, u"Élève sorti de l’année"_s },
        { u"CLASSE_CREEE"_s, u"Classe créée"_s },
        { u"CLASSE_MODIFIEE"_s, u"Classe modifiée"_s },
        { u"CLASSE_SUPPRIMEE"_s, u"Classe supprimée"_s },
        { u"LIGNE_CREEE"_s, u"Ligne de frais créée"_s },
        { u"LIGNE_MODIFIEE"_s, u"Ligne de frais modifiée"_s },
        { u"LIGNE_ARCHIVEE"_s, u"Ligne de frais archivée"_s },
        { u"ECHEANCES_DEFINIES"_s, u"Barème modifié"_s },
        { u"ANNEE_CREEE"_s, u"Année scolaire créée"_s },
        { u"ANNEE_ACTIVEE"_s, u"Année scolaire activée"_s },
        { u"SOUSCRIPTION_CREEE"_s, u"Souscription ajoutée"_s },
        { u"SOUSCRIPTION_RESILIEE"_s, u"Souscription résiliée"_s },
        { u"SOUSCRIPTION_REACTIVEE"_s, u"Souscription réactivée"_s },
        { u"CONFLIT_RESOLU"_s, u"Conflit de synchronisation réglé"_s },
        { u"UTILISATEUR_CREE"_s, u"Compte créé"_s },
        { u"UTILISATEUR_MODIFIE"_s, u"Compte modifié"_s },
        { u"UTILISATEUR_DESACTIVE"_s, u"Compte désactivé"_s },
        { u"UTILISATEUR_REACTIVE"_s, u"Compte réactivé"_s },
        { u"UTILISATEUR_SUPPRIME"_s, u"Compte supprimé"_s },
        { u"MOT_DE_PASSE_REINITIALISE"_s, u"Mot de passe réinitialisé"_s },
        { u"ETABLISSEMENT_CREE"_s, u"Établissement créé"_s },
        { u"ETABLISSEMENT_MODIFIE"_s, u"Établissement modifié"_s },
        { u"LOGO_MODIFIE"_s, u"Logo modifié"_s },
        { u"ETABLISSEMENT_SUSPENDU"_s, u"Établissement suspendu"_s },
        { u"ETABLISSEMENT_REACTIVE"_s, u"Établissement réactivé"_s },
        { u"ABONNEMENT_MODIFIE"_s, u"Abonnement modifié"_s },
    };
    return libelles.value(code, code);
}

// The route names no access level here; the specific right is demanded at the start of lister.
void registerAuditLogsRoutes(Router &router)
{
    router.get(u"/audit-logs"_s, lister);
}

} // namespace velaro::server
