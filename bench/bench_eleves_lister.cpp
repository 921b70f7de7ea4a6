// Offline student list over a large local store: ElevesRepository::lister with a search text, against
// the bare cost of reading and decoding the five tables that it reads (LocalDb::listPayloads of
// eleves, inscriptions, classes, paiements and echeances), measured in the same run.
#include "core/network/api_client.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/utils/clock.h"
#include "features/eleves/data/eleves_repository.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QUuid>

#include <QCoro/QCoroTask>

#include <sys/resource.h>

#include <algorithm>
#include <cstdio>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QString uuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

const QStringList nomsFamille { u"Diallo"_s, u"Traoré"_s, u"Ouédraogo"_s, u"Koné"_s, u"Camara"_s, u"Sow"_s,
    u"Diop"_s, u"Keita"_s, u"Coulibaly"_s, u"Bah"_s, u"Sylla"_s, u"Cissé"_s, u"Barry"_s, u"Touré"_s,
    u"Ndiaye"_s, u"Sanogo"_s, u"Kaboré"_s, u"Sawadogo"_s, u"Fofana"_s, u"Konaté"_s };
const QStringList prenoms { u"Awa"_s, u"Moussa"_s, u"Aïssatou"_s, u"Ibrahima"_s, u"Fatoumata"_s, u"Mamadou"_s,
    u"Mariam"_s, u"Ousmane"_s, u"Kadiatou"_s, u"Seydou"_s, u"Binta"_s, u"Abdoulaye"_s, u"Rokia"_s, u"Issa"_s,
    u"Hawa"_s, u"Souleymane"_s, u"Aminata"_s, u"Boubacar"_s };

struct Jeu {
    int eleves = 10000, inscriptions = 10000, paiements = 40000, echeances = 2000, classes = 100;
};

void remplir(LocalDb &db, const Jeu &jeu)
{
    const QString anneeId = uuid();
    QStringList classeIds, inscriptionIds;
    QList<QJsonObject> classes, echeances, eleves, inscriptions, paiements;
    for (int i = 0; i < jeu.classes; ++i) {
        classeIds << uuid();
        classes << QJsonObject { { "id"_L1, classeIds.last() }, { "annee_id"_L1, anneeId },
            { "nom"_L1, u"Classe %1"_s.arg(i + 1) }, { "niveau"_L1, u"CM1"_s }, { "capacite"_L1, 120 },
            { "updated_at"_L1, u"2026-09-01T08:00:00Z"_s } };
    }
    for (int i = 0; i < jeu.echeances; ++i) {
        const int ordre = i / jeu.classes + 1;
        echeances << QJsonObject { { "id"_L1, uuid() }, { "ligne_facturation_id"_L1, uuid() },
            { "classe_id"_L1, classeIds.at(i % jeu.classes) }, { "ordre"_L1, ordre },
            { "type"_L1, ordre == 1 ? u"INSCRIPTION"_s : u"SCOLARITE"_s },
            { "libelle"_L1, u"Tranche %1"_s.arg(ordre) }, { "montant"_L1, 15000 + 500 * (i % 7) },
            { "date_limite"_L1, u"2026-10-05"_s }, { "updated_at"_L1, u"2026-09-01T08:00:00Z"_s } };
    }
    for (int i = 0; i < jeu.eleves; ++i) {
        const QString id = uuid();
        eleves << QJsonObject { { "id"_L1, id },
            { "matricule"_L1, u"MAT-2026-%1"_s.arg(i, 5, 10, QChar(u'0')) },
            { "nom"_L1, nomsFamille.at(i % nomsFamille.size()) },
            { "prenom"_L1, prenoms.at((i / nomsFamille.size()) % prenoms.size()) },
            { "sexe"_L1, i % 2 ? u"F"_s : u"M"_s }, { "date_naissance"_L1, u"2015-03-14"_s },
            { "photo_url"_L1, QJsonValue::Null }, { "parent_nom"_L1, u"Parent %1"_s.arg(i) },
            { "parent_telephone"_L1, u"+224 620 %1"_s.arg(100000 + i) }, { "parent_lien"_L1, u"PERE"_s },
            { "updated_at"_L1, u"2026-09-01T08:00:00Z"_s } };
        if (i < jeu.inscriptions) {
            inscriptionIds << uuid();
            inscriptions << QJsonObject { { "id"_L1, inscriptionIds.last() }, { "eleve_id"_L1, id },
                { "classe_id"_L1, classeIds.at(i % jeu.classes) }, { "annee_id"_L1, anneeId },
                { "date_inscription"_L1, u"2026-09-14"_s },
                { "statut"_L1, i % 10 ? u"INSCRIT"_s : u"SORTI"_s }, { "numero_dossier"_L1, i + 1 },
                { "mode_acces"_L1, u"NOUVEAU"_s }, { "updated_at"_L1, u"2026-09-01T08:00:00Z"_s } };
        }
    }
    for (int i = 0; i < jeu.paiements; ++i) {
        paiements << QJsonObject { { "id"_L1, uuid() },
            { "inscription_id"_L1, inscriptionIds.at(i % jeu.inscriptions) },
            { "numero_recu"_L1, u"REC-2026-%1"_s.arg(i, 6, 10, QChar(u'0')) },
            { "montant"_L1, 5000 + 250 * (i % 9) }, { "mode"_L1, u"ESPECES"_s },
            { "reference_externe"_L1, QJsonValue::Null }, { "date_paiement"_L1, u"2026-10-01"_s },
            { "statut"_L1, i % 25 ? u"VALIDE"_s : u"ANNULE"_s },
            { "updated_at"_L1, u"2026-10-01T09:00:00Z"_s } };
    }
    db.upsertRows(u"classes"_s, classes);
    db.upsertRows(u"echeances"_s, echeances);
    db.upsertRows(u"eleves"_s, eleves);
    db.upsertRows(u"inscriptions"_s, inscriptions);
    db.upsertRows(u"paiements"_s, paiements);
}

double mediane(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    FixedAppPaths paths(dir.path());
    FakeConnectivity connectivity(false);
    OfflineFacade facade(connectivity, paths);
    const std::shared_ptr<LocalDb> db = facade.openNow(u"bench"_s);
    const Jeu jeu;
    remplir(*db, jeu);

    ApiClient api(QUrl(u"http://127.0.0.1:9/api/v1"_s));
    SystemClock horloge;
    ElevesRepository repo(api, facade, horloge, {});
    const QString recherche = u"dia"_s;

    const auto lister = [&](const std::optional<QString> &search) {
        return QCoro::waitFor(repo.lister(std::nullopt, 1, u"actifs"_s, search));
    };
    const auto lireTables = [&] {
        qsizetype n = 0;
        for (const QString &t :
            { u"eleves"_s, u"inscriptions"_s, u"classes"_s, u"paiements"_s, u"echeances"_s })
            n += db->listPayloads(t).size();
        return n;
    };

    // Warm the page cache and the allocator once.
    lireTables();
    const EleveListResult premier = lister(recherche);

    const int tours = 9;
    std::vector<double> tempsLister, tempsRecherche, tempsBase;
    qsizetype lignes = 0;
    for (int i = 0; i < tours; ++i) {
        QElapsedTimer t;
        t.start();
        lignes = lireTables();
        tempsBase.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        lister(recherche);
        tempsRecherche.push_back(t.nsecsElapsed() / 1e6);
        t.restart();
        lister(std::nullopt);
        tempsLister.push_back(t.nsecsElapsed() / 1e6);
    }

    struct rusage usage { };
    getrusage(RUSAGE_SELF, &usage);

    const double base = mediane(tempsBase);
    const double avecRecherche = mediane(tempsRecherche);
    const double sansRecherche = mediane(tempsLister);
    std::printf(
        "store: %d eleves, %d inscriptions, %d paiements, %d echeances, %d classes (%lld rows read)\n",
        jeu.eleves, jeu.inscriptions, jeu.paiements, jeu.echeances, jeu.classes,
        static_cast<long long>(lignes));
    std::printf("search \"%s\": %d matches, page of %lld\n", qPrintable(recherche), premier.total(),
        static_cast<long long>(premier.items().size()));
    std::printf("floor  listPayloads x5:      %8.1f ms (median of %d)\n", base, tours);
    std::printf("lister with search:          %8.1f ms (median of %d)\n", avecRecherche, tours);
    std::printf("lister without search:       %8.1f ms (median of %d, ratio %.2f)\n", sansRecherche, tours,
        sansRecherche / base);
    std::printf("peak memory (ru_maxrss):     %8ld KiB\n", usage.ru_maxrss);
    std::printf("ratio %.2f\n", avecRecherche / base);
    return 0;
}
