#include "dashboard/retards.h"

#include "common/database.h"
#include "http/csv.h"
#include "http/router.h"

#include <QJsonArray>
#include <QMutexLocker>
#include <QSet>

#include <algorithm>
#include <memory>
#include <optional>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

// What is overdue and not paid, after any money paid beyond the allocations.
qint64 echuDe(const Situation &s, const QDate &aujourdhui)
{
    qint64 echu = 0;
    qint64 nonImpute = s.totalPaye;
    for (const EcheanceDue &e : s.echeances) {
        if (e.etat(aujourdhui) == situation_compte::Etat::Echue)
            echu += e.reste();
        nonImpute -= e.paye;
    }
    // Money paid beyond the allocations (an overpayment kept for later) lowers the arrears.
    return qMax<qint64>(0, echu - qMax<qint64>(0, nonImpute));
}

} // namespace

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
        i.echu = echuDe(i.situation, aujourdhui);
    }
    return out;
}

struct SituationsEnCache {
    QDate jour;
    qint64 seq = -1;
    QHash<QString, SituationInscrit> parInscription;
};

namespace {

// Past this many changed enrolments, computing the year again is cheaper than one by one.
constexpr qsizetype kRecalculUnParUn = 200;

// The enrolments of the year whose balance or listing changed between two values of the change
// counter; nothing when a change reaches them all (the year, a class, a line, an instalment, a
// deletion). Every write of these rows takes a counter value in its own transaction.
std::optional<QSet<QString>> inscriptionsChangees(Database &db, const QString &etab, qint64 depuis, qint64 jusqua)
{
    // Table names are literals, never outside input.
    for (const char *table : { "annees", "classes", "lignes_facturation", "lignes_facturation_classes", "echeances",
             "suppressions" }) {
        if (db.exists(u"SELECT 1 FROM %1 WHERE etablissement_id = ? AND seq > ? AND seq <= ? LIMIT 1"_s.arg(
                          QLatin1StringView(table)),
                { etab, depuis, jusqua }))
            return std::nullopt;
    }
    QSet<QString> out;
    for (const QString &sql : {
             u"SELECT id FROM inscriptions WHERE etablissement_id = ?1 AND seq > ?2 AND seq <= ?3"_s,
             u"SELECT i.id FROM eleves e JOIN inscriptions i ON i.eleve_id = e.id "
             "WHERE e.etablissement_id = ?1 AND e.seq > ?2 AND e.seq <= ?3"_s,
             u"SELECT inscription_id FROM paiements WHERE etablissement_id = ?1 AND seq > ?2 AND seq <= ?3"_s,
             u"SELECT p.inscription_id FROM imputations im JOIN paiements p ON p.id = im.paiement_id "
             "WHERE im.etablissement_id = ?1 AND im.seq > ?2 AND im.seq <= ?3"_s,
             u"SELECT inscription_id FROM souscriptions_frais WHERE etablissement_id = ?1 AND seq > ?2 "
             "AND seq <= ?3"_s,
         }) {
        Statement st = db.prepare(sql);
        st.bindAll({ etab, depuis, jusqua });
        while (st.step())
            out.insert(st.columnText(0));
        if (out.size() > kRecalculUnParUn)
            return std::nullopt;
    }
    return out;
}

// The current enrolments among `ids` (of the year), each with its situation.
QList<SituationInscrit> situationsDe(
    Database &db, const QString &etab, const QString &anneeId, const QDate &aujourdhui, const QSet<QString> &ids)
{
    QList<SituationInscrit> out;
    Statement st = db.prepare(
        u"SELECT i.id, el.id, el.prenom || ' ' || el.nom, el.matricule, c.id, c.nom, el.parent_nom, "
        "el.parent_telephone FROM inscriptions i JOIN eleves el ON el.id = i.eleve_id "
        "JOIN classes c ON c.id = i.classe_id "
        "WHERE i.id = ?1 AND i.etablissement_id = ?2 AND i.annee_id = ?3 AND i.statut = 'INSCRIT'"_s);
    for (const QString &id : ids) {
        st.reset();
        st.bindAll({ id, etab, anneeId });
        if (!st.step())
            continue;
        SituationInscrit s;
        s.inscriptionId = st.columnText(0);
        s.eleveId = st.columnText(1);
        s.nom = st.columnText(2);
        s.matricule = st.columnText(3);
        s.classeId = st.columnText(4);
        s.classe = st.columnText(5);
        s.parentNom = st.columnText(6);
        s.parentTel = st.columnText(7);
        s.situation = situationInscription(db, s.inscriptionId, aujourdhui);
        s.echu = echuDe(s.situation, aujourdhui);
        out.append(s);
    }
    return out;
}

} // namespace

QList<SituationInscrit> situationsAnnee(RequestContext &ctx, const QString &anneeId, const QString &classeId)
{
    Database &db = ctx.db;
    const QString etab = ctx.etablissementId();
    const QDate jour = ctx.services.aujourdhui();
    CacheSituations &cache = *ctx.services.situations;
    // Read in the request's snapshot, with the rows it counts.
    const qint64 seq
        = db.scalar(u"SELECT valeur FROM compteurs WHERE etablissement_id = ? AND cle = 'seq'"_s, { etab })
              .toLongLong();
    const QString cle = etab + u'|' + anneeId;
    std::shared_ptr<const SituationsEnCache> connues;
    {
        const QMutexLocker verrou(&cache.verrou);
        connues = cache.parAnnee.value(cle);
    }
    if (!connues || connues->jour != jour || connues->seq != seq) {
        std::optional<QSet<QString>> changees;
        if (connues && connues->jour == jour && connues->seq < seq)
            changees = inscriptionsChangees(db, etab, connues->seq, seq);
        auto nouvelles = std::make_shared<SituationsEnCache>();
        nouvelles->jour = jour;
        nouvelles->seq = seq;
        if (changees) {
            nouvelles->parInscription = connues->parInscription;
            for (const QString &id : std::as_const(*changees))
                nouvelles->parInscription.remove(id);
            for (const SituationInscrit &s : situationsDe(db, etab, anneeId, jour, *changees))
                nouvelles->parInscription.insert(s.inscriptionId, s);
        } else {
            for (const SituationInscrit &s : situationsAnnee(db, etab, anneeId, jour))
                nouvelles->parInscription.insert(s.inscriptionId, s);
        }
        {
            // A slower request that read an older state must not replace a newer one.
            const QMutexLocker verrou(&cache.verrou);
            const auto actuelles = cache.parAnnee.value(cle);
            if (!actuelles || actuelles->jour != jour || actuelles->seq <= seq)
                cache.parAnnee.insert(cle, nouvelles);
        }
        connues = nouvelles;
    }
    QList<SituationInscrit> out;
    out.reserve(connues->parInscription.size());
    for (const SituationInscrit &s : connues->parInscription) {
        if (classeId.isEmpty() || s.classeId == classeId)
            out.append(s);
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
    return retardsDe(situationsAnnee(ctx, anneeId, ctx.req.queryValue(u"classe_id"_s).trimmed()));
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
