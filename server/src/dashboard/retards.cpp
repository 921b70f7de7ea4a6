#include "dashboard/retards.h"

#include "common/database.h"
#include "http/csv.h"
#include "http/router.h"

#include <QJsonArray>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velaro::server {

QList<SituationInscrit> situationsAnnee(Database &db, const QString &etablissementId, const QString &anneeId,
    const QDate &aujourdhui, const QString &classeId)
{
    QList<SituationInscrit> out;
    {
        Statement st = db.prepare(
            u"SELECT i.id, el.id, el.prenom || ' ' || el.nom, el.matricule, c.id, c.nom, el.parent_nom, "
            "el.parent_telephone FROM inscriptions i JOIN eleves el ON el.id = i.eleve_id "
            "JOIN classes c ON c.id = i.classe_id "
            "WHERE i.etablissement_id = ?1 AND i.annee_id = ?2 AND i.statut = 'INSCRIT' "
            "AND (?3 IS NULL OR i.classe_id = ?3)"_s);
        st.bindAll({ etablissementId, anneeId, classeId.isEmpty() ? QVariant() : QVariant(classeId) });
        while (st.step()) {
            SituationInscrit s;
            s.inscriptionId = st.columnText(0);
            s.eleveId = st.columnText(1);
            s.nom = st.columnText(2);
            s.matricule = st.columnText(3);
            s.classeId = st.columnText(4);
            s.classe = st.columnText(5);
            s.parentNom = st.columnText(6);
            s.parentTel = st.columnText(7);
            out.append(s);
        }
    }
    QList<InscriptionClasse> cles;
    cles.reserve(out.size());
    for (const SituationInscrit &i : std::as_const(out))
        cles.append({ i.inscriptionId, i.classeId });
    const QHash<QString, situation_compte::Entrees> entrees = entreesSituationsAnnee(db, anneeId, cles);
    for (SituationInscrit &i : out) {
        i.situation = situation_compte::situation(entrees.value(i.inscriptionId), aujourdhui);
        qint64 echu = 0;
        qint64 nonImpute = i.situation.totalPaye;
        for (const EcheanceDue &e : std::as_const(i.situation.echeances)) {
            if (e.etat(aujourdhui) == situation_compte::Etat::Echue)
                echu += e.reste();
            nonImpute -= e.paye;
        }
        // Money paid beyond the allocations (an overpayment kept for later) lowers the arrears.
        i.echu = qMax<qint64>(0, echu - qMax<qint64>(0, nonImpute));
    }
    return out;
}

QList<Retard> retardsDe(const QList<SituationInscrit> &situations)
{
    QList<Retard> out;
    for (const SituationInscrit &s : situations) {
        if (s.echu > 0)
            out.append({ s.eleveId, s.inscriptionId, s.nom, s.matricule, s.classeId, s.classe, s.parentNom,
                s.parentTel, s.echu });
    }
    std::sort(out.begin(), out.end(), [](const Retard &a, const Retard &b) {
        if (a.montant != b.montant)
            return a.montant > b.montant;
        if (a.nom != b.nom)
            return a.nom < b.nom;
        return a.inscriptionId < b.inscriptionId;
    });
    return out;
}

namespace {

int entierQuery(const Request &req, const QString &cle, int defaut, int min, int max, const QString &message)
{
    if (!req.hasQuery(cle))
        return defaut;
    bool ok = false;
    const int v = req.queryValue(cle).toInt(&ok);
    if (!ok || v < min || v > max)
        throw ApiException::badRequest(message);
    return v;
}

// The year's arrears for the caller (of one class when the query names one).
QList<Retard> retardsDemandes(RequestContext &ctx)
{
    ctx.exiger(droits::Action::lireRetards);
    const QString anneeId = ctx.caller.anneeId;
    if (anneeId.isEmpty())
        return {};
    return retardsDe(situationsAnnee(ctx.db, ctx.etablissementId(), anneeId, ctx.services.aujourdhui(),
        ctx.req.queryValue(u"classe_id"_s).trimmed()));
}

Response lister(RequestContext &ctx)
{
    const int page = entierQuery(ctx.req, u"page"_s, 1, 1, 1'000'000,
        u"Le numéro de page doit être un entier supérieur ou égal à 1."_s);
    const int pageSize = entierQuery(
        ctx.req, u"page_size"_s, 20, 1, 100, u"La taille de page doit être comprise entre 1 et 100."_s);
    const QList<Retard> retards = retardsDemandes(ctx);
    QJsonArray items;
    const qsizetype debut = qsizetype(page - 1) * pageSize;
    for (qsizetype i = debut; i < retards.size() && i < debut + pageSize; ++i) {
        const Retard &r = retards.at(i);
        items.append(QJsonObject { { u"eleve_id"_s, r.eleveId }, { u"inscription_id"_s, r.inscriptionId },
            { u"nom"_s, r.nom }, { u"classe"_s, r.classe }, { u"reste"_s, r.montant },
            { u"parent_nom"_s, r.parentNom }, { u"parent_tel"_s, r.parentTel },
            { u"matricule"_s,
                r.matricule.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(r.matricule) } });
    }
    return Response::json(QJsonObject { { u"items"_s, items }, { u"total"_s, retards.size() },
        { u"page"_s, page }, { u"page_size"_s, pageSize } });
}

Response exporterCsv(RequestContext &ctx)
{
    const QList<Retard> retards = retardsDemandes(ctx);
    CsvFrancais csv(
        { u"Matricule"_s, u"Élève"_s, u"Classe"_s, u"Parent"_s, u"Téléphone"_s, u"Reste dû échu"_s });
    for (const Retard &r : retards)
        csv.ajouter({ r.matricule, r.nom, r.classe, r.parentNom, r.parentTel, r.montant });
    return Response::bytes(csv.octets(), "text/csv; charset=utf-8", u"retards.csv"_s);
}

} // namespace

void registerRetardsRoutes(Router &router)
{
    router.get(u"/retards"_s, lister);
    router.get(u"/rapports/retards.csv"_s, exporterCsv);
}

} // namespace velaro::server
