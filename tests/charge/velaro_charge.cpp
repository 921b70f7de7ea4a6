// velaro-charge: many cashiers at once against one velaro-server, each with the whole client as the
// application builds it (its own store, session, sync engine and PaiementsRepository). They collect
// payments for a given time, some through the offline path, then sync until every outbox is empty,
// and the driver checks the server's SQLite file: every payment a cashier got a receipt for is
// there exactly once. scripts/charge.sh starts the server, kills and restarts it midway.
//
//   velaro-charge --base URL --db SERVER.sqlite [--caissiers N] [--secondes S] [--marque TEXT]
//
// Exit status 0 only when nothing is lost or doubled and every cashier converged.

#include "common/database.h"
#include "core/network/api_error.h"
#include "core/offline/local_db.h"
#include "support/client_e2e.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QHash>
#include <QRandomGenerator>
#include <QTextStream>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;

namespace {

QTextStream &sortie()
{
    static QTextStream out(stdout);
    return out;
}

// Demo users who collect payments in one school (the administrator has two and must choose one
// first); several cashiers share one account, each with its own sign-in (one server session each).
// Cashiers: the manager collects no money.
const QStringList kComptes { u"secretaire@demo.velaro.test"_s };

struct Recu {
    QString id;
    QString marque;
    qint64 montant = 0;
    bool provisoire = false;
};

struct Caissier : ClientE2e {
    using ClientE2e::ClientE2e;
    int numero = 0;
    QStringList inscriptions;
    QList<Recu> recus;
    int refus = 0;
    bool fini = false;
};

struct Mesures {
    std::vector<qint64> latencesUs;
    int enLigne = 0;
    int horsLigne = 0;
    int erreurs = 0;
};

// One cashier's work until `fin`: a payment after another on a random enrolment; now and then a
// few in a row with the device offline (the local path, pushed when it comes back).
QCoro::Task<void> travailler(Caissier &c, Mesures &m, const QString &marque, qint64 finMs, QElapsedTimer &horloge)
{
    QRandomGenerator alea(quint32(c.numero) * 7919u + 17u);
    int horsLigneRestants = 0;
    int n = 0;
    while (horloge.elapsed() < finMs && !c.inscriptions.isEmpty()) {
        if (horsLigneRestants == 0 && alea.bounded(10) == 0) {
            horsLigneRestants = 1 + int(alea.bounded(3));
            c.connectivity.setOnline(false);
        }
        const qsizetype choix = qsizetype(alea.bounded(quint32(c.inscriptions.size())));
        const QString inscription = c.inscriptions.at(choix);
        const qint64 montant = 50 + qint64(alea.bounded(20)) * 25;
        const QString id = OfflineFacade::newId();
        const QString reference = u"%1-%2-%3"_s.arg(marque).arg(c.numero).arg(++n);
        const std::optional<QString> referenceExterne = reference;
        const std::optional<QString> aucuneLigne;
        const std::optional<qint64> aucunRemis;
        QElapsedTimer chrono;
        chrono.start();
        try {
            const PaiementResult r = co_await c.paiements.encaisser(
                inscription, aucuneLigne, ModePaiement::especes, montant, aucunRemis, referenceExterne, id);
            const qint64 us = chrono.nsecsElapsed() / 1000;
            const bool provisoire = r.paiement().estProvisoire();
            c.recus.append(Recu { r.paiement().id(), reference, montant, provisoire });
            if (provisoire) {
                ++m.horsLigne;
            } else {
                ++m.enLigne;
                m.latencesUs.push_back(us);
            }
        } catch (const ApiError &e) {
            // Nothing left to collect on this enrolment: no receipt, drop it.
            if (e.statusCode() == std::optional<int>(422))
                c.inscriptions.removeAt(choix);
            else
                ++m.erreurs;
            ++c.refus;
        }
        if (horsLigneRestants > 0 && --horsLigneRestants == 0)
            c.connectivity.setOnline(true);
    }
    c.connectivity.setOnline(true);
    c.fini = true;
}

bool attendre(const std::function<bool()> &condition, qint64 bornesMs)
{
    QElapsedTimer t;
    t.start();
    while (!condition()) {
        if (t.elapsed() > bornesMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
    }
    return true;
}

qint64 percentile(std::vector<qint64> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const auto i = std::min(v.size() - 1, size_t(double(v.size() - 1) * p + 0.5));
    return v[i];
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCommandLineParser parser;
    const QCommandLineOption baseOpt(u"base"_s, u"API address (http://127.0.0.1:PORT/api/v1)."_s, u"URL"_s);
    const QCommandLineOption dbOpt(u"db"_s, u"The server's SQLite file."_s, u"PATH"_s);
    const QCommandLineOption nOpt(u"caissiers"_s, u"Cashiers at once."_s, u"N"_s, u"20"_s);
    const QCommandLineOption dureeOpt(u"secondes"_s, u"Collecting time."_s, u"S"_s, u"60"_s);
    const QCommandLineOption marqueOpt(u"marque"_s, u"Prefix of every payment's reference."_s, u"TEXT"_s);
    const QCommandLineOption convergenceOpt(
        u"convergence"_s, u"Seconds allowed to sync at the end."_s, u"S"_s, u"120"_s);
    parser.addHelpOption();
    parser.addOptions({ baseOpt, dbOpt, nOpt, dureeOpt, marqueOpt, convergenceOpt });
    parser.process(app);

    const QUrl base(parser.value(baseOpt));
    if (!base.isValid() || base.host() != u"127.0.0.1"_s || parser.value(dbOpt).isEmpty()) {
        std::fprintf(stderr, "velaro-charge: --base http://127.0.0.1:PORT/api/v1 and --db are required\n");
        return 2;
    }
    const int nombre = std::clamp(parser.value(nOpt).toInt(), 1, 200);
    const int secondes = std::clamp(parser.value(dureeOpt).toInt(), 1, 3600);
    const int convergence = std::clamp(parser.value(convergenceOpt).toInt(), 10, 3600);
    const QString marque = parser.isSet(marqueOpt)
        ? parser.value(marqueOpt)
        : u"CHG%1"_s.arg(QDateTime::currentSecsSinceEpoch());

    // Sign every cashier in at once and wait for the first sync of each.
    std::vector<std::unique_ptr<Caissier>> caissiers;
    for (int i = 0; i < nombre; ++i) {
        caissiers.push_back(std::make_unique<Caissier>(base));
        caissiers.back()->numero = i + 1;
    }
    if (!attendre(
            [&] {
                return std::all_of(caissiers.begin(), caissiers.end(),
                    [](const auto &c) { return c->session.statusText() == u"unauthenticated"_s; });
            },
            30000)) {
        std::fprintf(stderr, "velaro-charge: the sessions did not start\n");
        return 1;
    }
    std::vector<QCoro::Task<void>> connexions;
    for (const auto &c : caissiers)
        connexions.push_back(c->session.login(kComptes.at((c->numero - 1) % kComptes.size()), u"velaro-demo"_s));
    if (!attendre(
            [&] {
                return std::all_of(caissiers.begin(), caissiers.end(),
                    [](const auto &c) { return c->sync.hasLastSyncAt() && c->offline.db() != nullptr; });
            },
            60000 + 2000 * nombre)) {
        for (const auto &c : caissiers)
            std::fprintf(stderr, "velaro-charge: cashier %d: session %s, sync %s %s, synced %d, store %d\n", c->numero,
                qPrintable(c->session.statusText()), qPrintable(c->sync.statusText()),
                qPrintable(c->sync.messageText()), int(c->sync.hasLastSyncAt()), int(c->offline.db() != nullptr));
        std::fprintf(stderr, "velaro-charge: not every cashier signed in and synced\n");
        return 1;
    }
    for (const auto &c : caissiers) {
        for (const QJsonObject &i : c->offline.db()->listPayloads(u"inscriptions"_s))
            c->inscriptions.append(i.value("id"_L1).toString());
        if (c->inscriptions.isEmpty()) {
            std::fprintf(stderr, "velaro-charge: no enrolment in the demo school\n");
            return 1;
        }
    }
    sortie() << "caissiers " << nombre << ", " << caissiers.front()->inscriptions.size()
             << " inscriptions, encaissement pendant " << secondes << " s" << Qt::endl;

    Mesures mesures;
    QElapsedTimer horloge;
    horloge.start();
    std::vector<QCoro::Task<void>> travaux;
    for (const auto &c : caissiers)
        travaux.push_back(travailler(*c, mesures, marque, qint64(secondes) * 1000, horloge));
    attendre([&] { return std::all_of(caissiers.begin(), caissiers.end(), [](const auto &c) { return c->fini; }); },
        qint64(secondes) * 1000 + 120000);
    const double dureeS = double(horloge.elapsed()) / 1000.0;

    // Sync until every outbox is empty (bounded): each cashier asks again while rows are pending.
    QElapsedTimer tConvergence;
    tConvergence.start();
    const auto converge = [&] {
        return std::all_of(caissiers.begin(), caissiers.end(), [](const auto &c) {
            return c->offline.db()->countPendingOutbox() == 0 && c->sync.statusText() == u"idle"_s;
        });
    };
    std::vector<QCoro::Task<void>> syncs;
    while (!converge() && tConvergence.elapsed() < qint64(convergence) * 1000) {
        for (const auto &c : caissiers) {
            if (c->offline.db()->countPendingOutbox() > 0 || c->sync.statusText() != u"idle"_s)
                syncs.push_back(c->sync.syncNow());
        }
        attendre([] { return false; }, 1000);
    }
    int enAttente = 0;
    int conflits = 0;
    for (const auto &c : caissiers) {
        enAttente += c->offline.db()->countPendingOutbox();
        conflits += c->sync.conflicts();
    }

    // Every receipt against the server's file: present once under its id, with its reference and
    // amount; no reference of this run twice.
    Database serveur(parser.value(dbOpt));
    serveur.scalar(u"PRAGMA busy_timeout = 5000"_s);
    int recus = 0;
    int provisoires = 0;
    int perdus = 0;
    int doubles = 0;
    for (const auto &c : caissiers) {
        for (const Recu &r : c->recus) {
            ++recus;
            provisoires += r.provisoire ? 1 : 0;
            const qint64 parId = serveur.count(
                u"SELECT COUNT(*) FROM paiements WHERE id = ? AND reference_externe = ? AND montant = ? "
                "AND statut = 'VALIDE'"_s,
                { r.id, r.marque, r.montant });
            if (parId == 0)
                ++perdus;
        }
    }
    const QString motif = marque + u"-%"_s;
    doubles = int(serveur.count(u"SELECT COALESCE(SUM(n - 1), 0) FROM (SELECT COUNT(*) AS n FROM paiements "
                                "WHERE reference_externe LIKE ? GROUP BY reference_externe HAVING n > 1)"_s,
        { motif }));

    const auto requetes = mesures.latencesUs.size();
    sortie() << "duree " << QString::number(dureeS, 'f', 1) << " s, encaissements " << recus << " (en ligne "
             << mesures.enLigne << ", hors ligne " << mesures.horsLigne << "), refus " << mesures.erreurs
             << Qt::endl;
    sortie() << "requetes/s " << QString::number(double(requetes) / dureeS, 'f', 1) << ", p50 "
             << QString::number(double(percentile(mesures.latencesUs, 0.50)) / 1000.0, 'f', 1) << " ms, p99 "
             << QString::number(double(percentile(mesures.latencesUs, 0.99)) / 1000.0, 'f', 1) << " ms"
             << Qt::endl;
    sortie() << "convergence " << QString::number(double(tConvergence.elapsed()) / 1000.0, 'f', 1)
             << " s, en attente " << enAttente << ", conflits " << conflits << Qt::endl;
    sortie() << "recus " << recus << ", provisoires " << provisoires << ", perdus " << perdus << ", doubles "
             << doubles << Qt::endl;
    return (perdus == 0 && doubles == 0 && enAttente == 0 && conflits == 0 && recus > 0) ? 0 : 1;
}
