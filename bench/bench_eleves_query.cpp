// Offline student queries at the desk: after a first query, each further query (new search text,
// page, class, directory) through ElevesRepository::lister over the student-list benchmark's store,
// against the floor: a scan of the same 10 000 students already in memory doing the same
// accent-insensitive match and the sums the rows show, measured in the same run.
#include "common/texte_recherche.h"
#include "core/network/api_client.h"
#include "core/offline/app_paths.h"
#include "core/offline/connectivity.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/utils/clock.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/paiements/data/paiements_repository.h"

#include "jeu_eleves.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QHash>
#include <QTemporaryDir>

#include <QCoro/QCoroTask>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

namespace {

// The platform seams, without the tests' support library, so that a Release build without tests has
// this benchmark too.
class HorsLigne : public Connectivity {
public:
    bool isOnline() const override { return false; }
};

class Dossier : public AppPaths {
public:
    explicit Dossier(QString chemin)
        : m_chemin(std::move(chemin))
    { }
    QString applicationSupportDir() const override { return m_chemin; }
    QString temporaryDir() const override { return m_chemin; }

private:
    QString m_chemin;
};

struct Requete {
    std::optional<QString> classeId;
    int page;
    QString repertoire;
    std::optional<QString> recherche;
};

// The floor's students: what the query needs, already decoded and folded.
struct EleveMemoire {
    QString recherche; // folded nom prenom matricule
    QString rechercheInverse; // folded prenom nom
    QString classeId;
    bool actif = false;
    qint64 du = 0;
    std::vector<qint64> paiements; // valid amounts
};

std::vector<EleveMemoire> enMemoire(const Lignes &l)
{
    QHash<QString, qint64> duParClasse;
    for (const QJsonObject &e : l.echeances)
        duParClasse[e.value("classe_id"_L1).toString()] += e.value("montant"_L1).toInteger();
    QHash<QString, std::vector<qint64>> payeParInscription;
    for (const QJsonObject &p : l.paiements)
        if (p.value("statut"_L1).toString() == "VALIDE"_L1)
            payeParInscription[p.value("inscription_id"_L1).toString()].push_back(
                p.value("montant"_L1).toInteger());
    QHash<QString, QJsonObject> inscriptionParEleve;
    for (const QJsonObject &i : l.inscriptions)
        inscriptionParEleve.insert(i.value("eleve_id"_L1).toString(), i);
    std::vector<EleveMemoire> eleves;
    for (const QJsonObject &e : l.eleves) {
        const QJsonObject i = inscriptionParEleve.value(e.value("id"_L1).toString());
        const QString nom = plierPourRecherche(e.value("nom"_L1).toString());
        const QString prenom = plierPourRecherche(e.value("prenom"_L1).toString());
        EleveMemoire m;
        m.recherche = nom + u' ' + prenom + u' ' + plierPourRecherche(e.value("matricule"_L1).toString());
        m.rechercheInverse = prenom + u' ' + nom;
        m.classeId = i.value("classe_id"_L1).toString();
        m.actif = i.value("statut"_L1).toString() == "INSCRIT"_L1;
        m.du = duParClasse.value(m.classeId);
        m.paiements = payeParInscription.value(i.value("id"_L1).toString());
        eleves.push_back(std::move(m));
    }
    return eleves;
}

// The same filters and match, and each kept student's sums; the count and the sums are returned so
// that nothing is optimised away.
qint64 scanner(const std::vector<EleveMemoire> &eleves, const Requete &r)
{
    const QString recherche = r.recherche ? plierPourRecherche(r.recherche->trimmed()) : QString();
    const bool actifs = r.repertoire == "actifs"_L1;
    const bool anciens = r.repertoire == "anciens"_L1;
    qint64 n = 0, sommes = 0;
    for (const EleveMemoire &e : eleves) {
        if ((actifs && !e.actif) || (anciens && e.actif))
            continue;
        if (r.classeId && e.classeId != *r.classeId)
            continue;
        if (!recherche.isEmpty() && !e.recherche.contains(recherche)
            && !e.rechercheInverse.contains(recherche))
            continue;
        qint64 paye = 0;
        for (const qint64 m : e.paiements)
            paye += m;
        sommes += e.du - paye;
        ++n;
    }
    return n + sommes;
}

double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

size_t tasUtilise()
{
    malloc_trim(0);
    return mallinfo2().uordblks;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Dossier paths(dir.path());
    HorsLigne connectivity;
    OfflineFacade facade(connectivity, paths);
    const std::shared_ptr<LocalDb> db = facade.openNow(u"bench"_s);
    const Jeu jeu;
    const Lignes lignes = remplir(*db, jeu);
    const QString classe = lignes.classes.at(7).value("id"_L1).toString();

    ApiClient api(QUrl(u"http://127.0.0.1:9/api/v1"_s));
    SystemClock horloge;
    ElevesRepository repo(api, facade, horloge, {});
    const auto lister = [&](const Requete &r) {
        return QCoro::waitFor(repo.lister(r.classeId, r.page, r.repertoire, r.recherche));
    };

    // What the desk sends after the first query: a name typed letter by letter, accents left out,
    // pages, a class, the former students.
    const QString actifs = u"actifs"_s;
    const std::vector<Requete> requetes {
        { std::nullopt, 1, actifs, u"d"_s },
        { std::nullopt, 1, actifs, u"di"_s },
        { std::nullopt, 1, actifs, u"dia"_s },
        { std::nullopt, 1, actifs, u"diallo"_s },
        { std::nullopt, 2, actifs, u"diallo"_s },
        { std::nullopt, 3, actifs, u"diallo"_s },
        { std::nullopt, 1, actifs, u"kone"_s },
        { std::nullopt, 1, actifs, u"aissatou ouedraogo"_s },
        { std::nullopt, 1, actifs, u"MAT-2026-04"_s },
        { classe, 1, actifs, std::nullopt },
        { classe, 2, actifs, std::nullopt },
        { std::nullopt, 1, u"anciens"_s, std::nullopt },
        { std::nullopt, 4, u"anciens"_s, std::nullopt },
        { std::nullopt, 1, actifs, u"zzz"_s },
    };

    const std::vector<EleveMemoire> memoire = enMemoire(lignes);

    // The first query decodes the store; what stays on the heap after it is the cache.
    const size_t avant = tasUtilise();
    QElapsedTimer t;
    t.start();
    const EleveListResult premier = lister(requetes.front());
    const double premiere = double(t.nsecsElapsed()) / 1e6;
    const size_t apres = tasUtilise();

    const int tours = 15;
    std::vector<double> tempsRequetes, tempsPlancher;
    qint64 temoin = 0;
    int trouves = 0;
    for (int i = 0; i < tours; ++i) {
        t.restart();
        for (const Requete &r : requetes)
            temoin += scanner(memoire, r);
        tempsPlancher.push_back(double(t.nsecsElapsed()) / 1e6 / double(requetes.size()));
        t.restart();
        for (const Requete &r : requetes)
            trouves += lister(r).total();
        tempsRequetes.push_back(double(t.nsecsElapsed()) / 1e6 / double(requetes.size()));
    }

    // A write (a payment collected here) makes the next query read the store again.
    QJsonObject paiement = lignes.paiements.first();
    paiement.insert("id"_L1, uuid());
    db->upsertRows(u"paiements"_s, { paiement });
    t.restart();
    lister(requetes.front());
    const double apresEcriture = double(t.nsecsElapsed()) / 1e6;

    // Payments collected at the desk offline, through the repository the collection dialog uses, each
    // followed by the query that shows the list again; against the same query warm.
    PaiementsRepository paiements(api, facade, horloge, {});
    std::vector<double> tempsApresEncaissement, tempsChaud;
    for (int i = 0; i < 7; ++i) {
        const QString inscription = lignes.inscriptions.at(qsizetype(i) * 997 % lignes.inscriptions.size())
                                        .value("id"_L1)
                                        .toString();
        QCoro::waitFor(
            paiements.encaisser(inscription, std::nullopt, ModePaiement::especes, 5000, 5000, std::nullopt));
        t.restart();
        lister(requetes.front());
        tempsApresEncaissement.push_back(double(t.nsecsElapsed()) / 1e6);
        t.restart();
        lister(requetes.front());
        tempsChaud.push_back(double(t.nsecsElapsed()) / 1e6);
    }
    const double apresEncaissement = mediane(tempsApresEncaissement);
    const double chaud = mediane(tempsChaud);

    // For scale: only reading and decoding the five tables, which every read of the store repeats.
    t.restart();
    for (const QString &table :
        { u"eleves"_s, u"inscriptions"_s, u"classes"_s, u"paiements"_s, u"echeances"_s })
        temoin += db->listPayloads(table).size();
    const double lecture = double(t.nsecsElapsed()) / 1e6;

    const double plancher = mediane(tempsPlancher);
    const double requete = mediane(tempsRequetes);
    std::printf("store: %d eleves, %d inscriptions, %d paiements, %d echeances, %d classes\n", jeu.eleves,
        jeu.inscriptions, jeu.paiements, jeu.echeances, jeu.classes);
    std::printf("%zu queries per round, %d rounds (first one \"d\": %d matches; checks %lld %d)\n",
        requetes.size(), tours, premier.total(), static_cast<long long>(temoin), trouves);
    std::printf("first query (reads the store):     %8.2f ms\n", premiere);
    std::printf("query after a write (reads again): %8.2f ms\n", apresEcriture);
    std::printf("(reading and decoding the 5 tables: %8.2f ms)\n", lecture);
    std::printf(
        "(a) floor, in-memory scan:         %8.3f ms per query (median of %d rounds)\n", plancher, tours);
    std::printf(
        "(b) further queries, lister:       %8.3f ms per query (median of %d rounds)\n", requete, tours);
    std::printf("cache memory (heap after the first query - before): %.1f MiB\n",
        double(apres > avant ? apres - avant : 0) / (1024.0 * 1024.0));
    std::printf(
        "query after a payment recorded offline: %8.3f ms, the same query warm: %8.3f ms (medians of 7)\n",
        apresEncaissement, chaud);
    std::printf("ratio_apres_ecriture %.2f\n", apresEncaissement / chaud);
    std::printf("ratio %.2f\n", requete / plancher);
    return 0;
}
