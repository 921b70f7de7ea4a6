/*
 * Stores the fee scale of a class, that is its dated instalments, on billing lines found by school
 * year and fee type. The PUT handler checks the caller's right, the class and the shape of the
 * body, then passes the list on. The replacement splits it by type, finds or creates one line per
 * type, writes each group there, and afterwards prunes what the class still has on other active
 * per-class lines. Entry types are checked before the first write, and pruning must come last
 * because it needs the set of lines just filled.
 */
#include "classes/bareme.h"

#include "classes/classes.h"
#include "facturation/lignes_facturation.h"
#include "http/router.h"
#include "store/changes.h"

#include <QHash>
#include <QSet>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// Serves both to check incoming types and to fix the order in which groups are written, so a
// missing INSCRIPTION line is created before a SCOLARITE one.
const QStringList kTypes { u"INSCRIPTION"_s, u"SCOLARITE"_s, u"AUTRE"_s };

// The label is also a search key: ligneBaremeClasse prefers the line bearing exactly this text, so
// changing a label changes which existing line is picked.
QString libelleBareme(const QString &type)
{
    return type == u"INSCRIPTION"_s ? u"INSCRIPTION"_s
        : type == u"SCOLARITE"_s    ? u"SCOLARITE"_s
                                    : u"AUTRES FRAIS"_s;
}

// The class's instalments on the year's active per-class lines, by type then order.
QJsonArray baremeDeClasse(RequestContext &ctx, const QString &classeId)
{
    // Within a type, e.ordre comes before the line's display order: if two lines share a type,
    // both first instalments precede both second ones.
    Statement st = ctx.db.prepare(
        u"SELECT e.id FROM echeances e JOIN lignes_facturation l ON l.id = e.ligne_facturation_id "
        "WHERE e.classe_id = ? AND l.differencie_par_classe = 1 AND l.actif = 1 "
        "ORDER BY CASE l.type WHEN 'INSCRIPTION' THEN 0 WHEN 'SCOLARITE' THEN 1 ELSE 2 END, e.ordre, "
        "l.ordre_affichage"_s);
    st.bind(1, classeId);
    QJsonArray out;
    while (st.step())
        out.append(echeanceJson(ctx.db, st.columnText(0)));
    return out;
}

Response definirBareme(RequestContext &ctx)
{
    ctx.exiger(droits::Action::ecrireFrais);
    const QString classeId = ctx.req.param(u"id"_s);
    exigerClasse(ctx, classeId);
    const QJsonObject body = ctx.req.jsonBody();
    // An absent key is refused here, but an empty list passes: it clears the scale, apart from
    // instalments that received payments.
    if (!body.value(u"echeances"_s).isArray())
        throw ApiException::validation(u"La liste des échéances est obligatoire."_s,
            { { u"champs"_s, QJsonObject { { u"echeances"_s, u"Liste attendue."_s } } } });
    return Response::json(remplacerBaremeClasse(ctx, classeId, body.value(u"echeances"_s).toArray()));
}

} // namespace

QString ligneBaremeClasse(RequestContext &ctx, const QString &anneeId, const QString &type)
{
    // A type outside the list is treated as AUTRE instead of failing.
    const QString typeLigne = kTypes.contains(type) ? type : u"AUTRE"_s;
    const QString libelle = libelleBareme(typeLigne);
    // In SQLite the comparison libelle = ? gives 1 or 0, so DESC puts the exact label first. The
    // final rowid settles ties, which makes repeated calls pick the same line.
    const QVariant existante = ctx.db.scalar(
        u"SELECT id FROM lignes_facturation WHERE annee_id = ? AND etablissement_id = ? AND type = ? "
        "AND differencie_par_classe = 1 AND actif = 1 "
        "ORDER BY libelle = ? DESC, ordre_affichage, created_at, rowid LIMIT 1"_s,
        { anneeId, ctx.etablissementId(), typeLigne, libelle });
    if (existante.isValid())
        return existante.toString();
    if (!ctx.db.exists(u"SELECT 1 FROM annees WHERE id = ? AND etablissement_id = ?"_s,
            { anneeId, ctx.etablissementId() }))
        throw ApiException::introuvable(u"Année scolaire introuvable."_s);
    // An active line of the fees screen may already bear the label: active labels stay unique.
    QString libelleLibre = libelle;
    // The bare label is tried first. If INSCRIPTION is taken the loop tries "INSCRIPTION (classes
    // 2)", then "INSCRIPTION (classes 3)", and stops at the first free one.
    for (int n = 2;
         ctx.db.exists(u"SELECT 1 FROM lignes_facturation WHERE annee_id = ? AND libelle = ? AND actif = 1"_s,
             { anneeId, libelleLibre });
         ++n)
        libelleLibre = libelle + u" (classes "_s + QString::number(n) + u')';
    // One rank fills both ordre_imputation and ordre_affichage: 1 for INSCRIPTION, 2 for
    // SCOLARITE, 3 for the rest.
    const int rang = typeLigne == u"INSCRIPTION"_s ? 1 : typeLigne == u"SCOLARITE"_s ? 2 : 3;
    const QString id = nouvelId();
    const Stamp s = tamponner(ctx);
    ctx.db.exec(
        u"INSERT INTO lignes_facturation(id, etablissement_id, annee_id, libelle, type, portee, "
        "differencie_par_classe, obligatoire, recurrence, ordre_imputation, ordre_affichage, actif, seq, "
        "created_at, updated_at) VALUES (?, ?, ?, ?, ?, 'ETABLISSEMENT', 1, 1, 'AUCUNE', ?, ?, 1, ?, ?, ?)"_s,
        { id, ctx.etablissementId(), anneeId, libelleLibre, typeLigne, rang, rang, s.seq, s.at, s.at });
    journaliser(ctx, u"LIGNE_CREEE"_s, u"ligne_facturation"_s, id, { { u"libelle"_s, libelleLibre } });
    return id;
}

QJsonArray remplacerBaremeClasse(RequestContext &ctx, const QString &classeId, const QJsonArray &echeances)
{
    // Checked again because this function is also declared for callers other than the route; it
    // ensures that the year read next comes from an existing class.
    exigerClasse(ctx, classeId);
    const QString anneeId
        = ctx.db.scalar(u"SELECT annee_id FROM classes WHERE id = ?"_s, { classeId }).toString();

    // Grouped by fee type, each group renumbered from 1 in list order.
    QHash<QString, QJsonArray> groupes;
    // Keyed by position in the list sent, so a bad third entry is reported under "2". All bad
    // entries are gathered before the error is thrown.
    QJsonObject typesInvalides;
    for (qsizetype i = 0; i < echeances.size(); ++i) {
        // An entry that is not an object becomes an empty one here, so it has no type and is
        // rejected below.
        QJsonObject e = echeances.at(i).toObject();
        const QString type = e.value(u"type"_s).toString();
        if (!kTypes.contains(type)) {
            typesInvalides.insert(QString::number(i),
                QJsonObject { { u"type"_s, u"Valeur non reconnue\u202F: INSCRIPTION, SCOLARITE ou AUTRE."_s } });
            continue;
        }
        QJsonArray &groupe = groupes[type];
        // Any order sent by the caller is overwritten. The list SCOLARITE, INSCRIPTION, SCOLARITE
        // gets orders 1, 1 and 2.
        e.insert(u"ordre"_s, groupe.size() + 1);
        e.remove(u"type"_s);
        groupe.append(e);
    }
    if (!typesInvalides.isEmpty())
        throw ApiException::validation(
            u"Certaines échéances sont invalides."_s, { { u"echeances"_s, typesInvalides } });

    QSet<QString> lignesRetenues;
    for (const QString &type : kTypes) {
        // A type absent from the list creates no line, and its line is not retained, so the
        // pruning below removes the class's unpaid instalments of that type.
        if (!groupes.contains(type))
            continue;
        const QString ligneId = ligneBaremeClasse(ctx, anneeId, type);
        lignesRetenues.insert(ligneId);
        remplacerEcheances(ctx, ligneId, classeId, groupes.value(type));
    }

    // What the class had elsewhere goes, so the stored scale is the one sent; instalments that
    // received payments stay, as subscriptions keep what was billed.
    Statement autres
        = ctx.db.prepare(u"SELECT e.id, e.ligne_facturation_id FROM echeances e "
                         "JOIN lignes_facturation l ON l.id = e.ligne_facturation_id "
                         "WHERE e.classe_id = ? AND l.differencie_par_classe = 1 AND l.actif = 1 "
                         "AND NOT EXISTS (SELECT 1 FROM imputations i WHERE i.echeance_id = e.id)"_s);
    autres.bind(1, classeId);
    // Ids are collected first and deleted once the loop is over, since SQLite leaves it undefined
    // whether a running SELECT sees changes made to its own table.
    QList<std::pair<QString, QString>> aRetirer;
    while (autres.step()) {
        if (!lignesRetenues.contains(autres.columnText(1)))
            aRetirer.append({ autres.columnText(0), autres.columnText(1) });
    }
    // A set, so a line that loses several instalments is stamped once.
    QSet<QString> lignesTouchees;
    for (const auto &[id, ligneId] : aRetirer) {
        ctx.db.exec(u"DELETE FROM echeances WHERE id = ?"_s, { id });
        enregistrerSuppression(ctx, u"echeances"_s, id);
        lignesTouchees.insert(ligneId);
    }
    for (const QString &ligneId : lignesTouchees) {
        const Stamp s = tamponner(ctx);
        ctx.db.exec(u"UPDATE lignes_facturation SET seq = ?, updated_at = ? WHERE id = ?"_s,
            { s.seq, s.at, ligneId });
    }
    // The class's figures (total, readiness) changed with it.
    const Stamp s = tamponner(ctx);
    ctx.db.exec(u"UPDATE classes SET seq = ?, updated_at = ? WHERE id = ?"_s, { s.seq, s.at, classeId });
    // "nombre" counts the entries sent; "retirees" counts only those pruned from other lines, not
    // the ones replaced on the retained lines.
    journaliser(ctx, u"BAREME_ENREGISTRE"_s, u"classe"_s, classeId,
        { { u"nombre"_s, echeances.size() }, { u"retirees"_s, aRetirer.size() } });
    return baremeDeClasse(ctx, classeId);
}

void registerBaremeRoutes(Router &router)
{
    router.put(u"/classes/{id}/bareme"_s, definirBareme);
}

} // namespace velaro::server
