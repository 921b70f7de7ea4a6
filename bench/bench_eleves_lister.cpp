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

#include "jeu_eleves.h"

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

// Times three things in turn on one temporary store: reading the five tables raw, listing with a
// search text and listing without one. The facade opens the store, main fills it before the
// repository is built, and the repository reaches it through that same facade. One untimed pass of
// the raw read and the search comes first, then nine rounds feed three sample vectors. The last
// line printed divides the median search time by the median raw read.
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

    // A base URL is required even though connectivity is set to offline; this one points at the
    // local machine.
    ApiClient api(QUrl(u"http://127.0.0.1:9/api/v1"_s));
    SystemClock horloge;
    ElevesRepository repo(api, facade, horloge, {});
    const QString recherche = u"dia"_s;

    // waitFor blocks until the coroutine ends, so a timer around this call covers the whole query.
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
    // Kept from the untimed pass, so the match count and page size can be printed without adding
    // work to the rounds.
    const EleveListResult premier = lister(recherche);

    const int tours = 9;
    std::vector<double> tempsLister, tempsRecherche, tempsBase;
    qsizetype lignes = 0;
    // Each round takes one sample of all three, so a slow spell of the machine weighs on them
    // alike instead of skewing the ratio.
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
    // The peak covers the whole process, filling the store included, not the queries alone.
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
