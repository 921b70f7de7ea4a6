// velaro-server at two school sizes: a school of 500 and one of 5 000 students built directly in the
// store (the demo school, its students copied with their instalments, subscriptions and payments:
// most pay, some are late), each endpoint timed over HTTP on a real server process, then how much a
// payment slows while 8 connections load dashboards.
//   bench_server_scale [--server PATH] [--tailles 500,5000] [--garder DIR]
// (--garder: each school's store is kept in DIR, as ecole-N.sqlite, to look into its queries.)
// Prints "taille N ENDPOINT MS" lines, then "growth ENDPOINT RATIO" (time at the largest size ÷ time
// at the smallest), "contention RATIO" (p99 of payments beside dashboards ÷ p50 of payments alone)
// and "memoire_pull_kb N KB" (the server's peak resident memory after its full pulls; each size also
// prints the peak before them, so that what the pull adds shows).
#include "common/database.h"
#include "demo/demo_seed.h"
#include "http/context.h"
#include "store/schema.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>
#include <QUrlQuery>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <memory>
#include <vector>

using namespace Qt::StringLiterals;
using namespace velaro::server;

namespace {

// Both ends need the same value: construireEcole gives it to seedDemo for the demo accounts, and
// Client::jeton sends it back at login.
const QString kMotDePasse = u"bench-Velaro-2026!"_s;
// The day is fixed at both ends, in the seeding config and in the server's --today. If the two
// differed, instalments seeded as paid on time or late would be judged against another day, and
// the arrears lists would change size.
const QDate kAujourdhui(2026, 12, 15);

// Copies `nombre` of the demo school's own students (with their enrolments, subscriptions, payments
// and allocations) under new ids ending in `suffixe`.
void copierEleves(Database &db, const QString &etab, int nombre, const QString &suffixe)
{
    // The chosen students are held in a temporary table that the five copies below filter on. It
    // is dropped first because construireEcole calls this once per round on the same connection.
    db.execScript("DROP TABLE IF EXISTS temp.choix; CREATE TEMP TABLE choix(id TEXT PRIMARY KEY);");
    // Ids holding '~' are copies from earlier rounds. Leaving them out makes each round start from
    // the original students and stops suffixes piling up, as in "A~1~2". A partial round takes the
    // first `nombre` by rowid.
    db.exec(u"INSERT INTO temp.choix SELECT id FROM eleves WHERE etablissement_id = ? AND instr(id, '~') = 0 "
            "ORDER BY rowid LIMIT ?"_s,
        { etab, nombre });
    // These columns get the suffix, so the copies refer to one another and not to the originals:
    // in round 1 student "A" becomes "A~1", and its enrolment's eleve_id becomes "A~1" too. Other
    // columns, such as etablissement_id, keep their value. A NULL stays NULL, since NULL || text
    // is NULL in SQL.
    static const QStringList renommees { u"id"_s, u"eleve_id"_s, u"inscription_id"_s, u"paiement_id"_s,
        u"matricule"_s, u"numero_recu"_s, u"client_mutation_id"_s };
    // Takes the column list from the schema at run time, so a new column is copied as it stands.
    // One that refers to a copied table must be added to `renommees`, or the copies would point at
    // the originals' rows.
    const auto copier = [&](const QString &table, const QString &filtre) {
        QStringList colonnes, valeurs;
        Statement info = db.prepare(u"PRAGMA table_info("_s + table + u")"_s);
        while (info.step()) {
            const QString c = info.columnText(1);
            colonnes << c;
            // The suffix is bound, and the names come from the schema, not from outside input.
            valeurs << (renommees.contains(c) ? c + u" || ?1"_s : c);
        }
        // ?1 is a numbered parameter, so the single bound suffix serves in each renamed column,
        // however many the table has.
        db.exec(u"INSERT INTO %1(%2) SELECT %3 FROM %1 WHERE %4"_s.arg(
                    table, colonnes.join(u", "_s), valeurs.join(u", "_s), filtre),
            { suffixe });
    };
    // Still gives just the originals' enrolments once the copies are in, because a copy's eleve_id
    // ends in the suffix and so is not in temp.choix.
    const QString inscriptions
        = u"SELECT id FROM inscriptions WHERE eleve_id IN (SELECT id FROM temp.choix)"_s;
    const QString paiements = u"SELECT id FROM paiements WHERE inscription_id IN ("_s + inscriptions + u")"_s;
    // Referenced rows go in before the rows that refer to them, as foreign keys are enforced on
    // this connection: students, enrolments, subscriptions, payments, then allocations.
    copier(u"eleves"_s, u"id IN (SELECT id FROM temp.choix)"_s);
    copier(u"inscriptions"_s, u"eleve_id IN (SELECT id FROM temp.choix)"_s);
    copier(u"souscriptions_frais"_s, u"inscription_id IN ("_s + inscriptions + u")"_s);
    copier(u"paiements"_s, u"inscription_id IN ("_s + inscriptions + u")"_s);
    copier(u"imputations"_s, u"paiement_id IN ("_s + paiements + u")"_s);
}

// The demo school grown to `eleves` students, in a new database file.
void construireEcole(const QString &chemin, int eleves)
{
    Database db(chemin);
    db.execScript("PRAGMA journal_mode = WAL; PRAGMA foreign_keys = ON;");
    creerSchema(db);
    ServerConfig config;
    config.aujourdhuiFixe = kAujourdhui;
    Services services { db, config };
    seedDemo(services, kMotDePasse);
    // Picks the school with the most enrolments, whose students are then copied.
    const QString etab = db.scalar(u"SELECT etablissement_id FROM inscriptions GROUP BY etablissement_id "
                                   "ORDER BY count(*) DESC LIMIT 1"_s)
                             .toString();
    // One transaction spans the copying rounds, which spares a commit for each INSERT.
    Transaction tx(db);
    int total = int(db.count(u"SELECT count(*) FROM eleves WHERE etablissement_id = ?"_s, { etab }));
    const int base = total;
    for (int tour = 1; total < eleves; ++tour) {
        // A round copies at most the original number, and the last one just what is missing. If
        // the demo school had 120 students, a target of 500 would take rounds of 120, 120, 120 and
        // 20. A target at or below the starting number adds none.
        const int n = std::min(base, eleves - total);
        copierEleves(db, etab, n, u"~%1"_s.arg(tour));
        total += n;
    }
    tx.commit();
    // Run once the rows are in, so that SQLite's planner has statistics matching the grown tables.
    db.execScript("ANALYZE;");
}

// When no HTTP answer arrives, status stays 0; a body that is not a JSON object leaves json empty.
struct Reponse {
    int status = 0;
    QJsonObject json;
    double ms = 0;
};

class Client {
public:
    explicit Client(quint16 port)
        : m_base(u"http://127.0.0.1:%1/api/v1"_s.arg(port))
    { }

    // Blocks the caller until the answer is complete, but through a nested event loop, so handlers
    // of other requests keep running meanwhile. The background load in mesurer depends on this.
    // The time stops before the body is parsed, so JSON decoding here is not counted.
    Reponse envoyer(const QByteArray &methode, const QString &chemin, const QJsonObject &corps = {},
        const QString &jeton = {}, const QUrlQuery &query = {})
    {
        QNetworkReply *reply = lancer(m_nam, methode, chemin, corps, jeton, query);
        QElapsedTimer t;
        t.start();
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        loop.exec();
        Reponse r;
        r.ms = double(t.nsecsElapsed()) / 1e6;
        r.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        r.json = QJsonDocument::fromJson(reply->readAll()).object();
        reply->deleteLater();
        return r;
    }

    // Starts the request and returns without waiting. The manager comes from the caller so that
    // the load can use one per connection, apart from m_nam; the caller must also dispose of the
    // reply.
    QNetworkReply *lancer(QNetworkAccessManager &nam, const QByteArray &methode, const QString &chemin,
        const QJsonObject &corps, const QString &jeton, const QUrlQuery &query = {}) const
    {
        QUrl url(m_base + chemin);
        if (!query.isEmpty())
            url.setQuery(query);
        QNetworkRequest req(url);
        req.setRawHeader("Content-Type", "application/json");
        if (!jeton.isEmpty())
            req.setRawHeader("Authorization", "Bearer " + jeton.toUtf8());
        return nam.sendCustomRequest(req, methode,
            methode == "GET" ? QByteArray() : QJsonDocument(corps).toJson(QJsonDocument::Compact));
    }

    // Logs in and, if the account must choose a school, takes the first one offered. That second
    // call is authorised by the login's token, and its answer replaces that token.
    QString jeton(const QString &email)
    {
        const Reponse l = envoyer("POST", u"/auth/login"_s,
            QJsonObject { { u"identifiant"_s, email }, { u"mot_de_passe"_s, kMotDePasse } });
        QString access = l.json.value(u"access"_s).toString();
        if (l.json.value(u"doit_choisir_etablissement"_s).toBool()) {
            const QString id
                = l.json.value(u"etablissements"_s).toArray().first().toObject().value(u"id"_s).toString();
            access = envoyer("POST", u"/auth/select-etablissement"_s,
                QJsonObject { { u"etablissement_id"_s, id } }, access)
                         .json.value(u"access"_s)
                         .toString();
        }
        return access;
    }

private:
    QString m_base;
    QNetworkAccessManager m_nam;
};

// Nearest rank on a sorted copy; `v` must hold at least one value. For 7 values the median is
// index 3 (0.5 × 6 + 0.5 = 3.5, cut to 3). For 40 values the 0.99 quantile is index 39 (38.61 +
// 0.5 = 39.11), in other words the largest.
double quantile(std::vector<double> v, double q)
{
    std::sort(v.begin(), v.end());
    const auto i = std::min(v.size() - 1, size_t(q * double(v.size() - 1) + 0.5));
    return v.at(i);
}

// Reads VmHWM, which Linux gives in kB as the highest resident size reached so far. It does not
// come down when memory is freed, so the moment of the call matters. Gives -1 where the file or
// the entry cannot be read.
qint64 picMemoireKo(qint64 pid)
{
    QFile f(u"/proc/%1/status"_s.arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &ligne : f.readAll().split('\n')) {
        if (ligne.startsWith("VmHWM:"))
            return ligne.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

// `ms` holds the median per endpoint name; main looks up the same names in the results of two
// sizes.
struct Mesures {
    std::map<std::string, double> ms;
    double paiementSeulP50 = 0;
    double paiementChargeP99 = 0;
    qint64 memoirePullKo = 0;
};

Mesures mesurer(const QString &serveur, int eleves, const QString &garder)
{
    QTemporaryDir dossier;
    const QString chemin = garder.isEmpty() ? dossier.filePath(u"ecole.sqlite"_s)
                                            : QDir(garder).filePath(u"ecole-%1.sqlite"_s.arg(eleves));
    // A kept store may remain from an earlier run. Its -wal and -shm files go as well, since they
    // belong to the old database and not to the one about to be created.
    for (const char *suffixe : { "", "-wal", "-shm" })
        QFile::remove(chemin + QLatin1StringView(suffixe));
    QElapsedTimer t;
    t.start();
    construireEcole(chemin, eleves);
    std::fprintf(stderr, "school of %d built in %lld ms\n", eleves, qint64(t.elapsed()));

    QProcess proc;
    // Standard error passes straight through, while standard output stays readable here: the port
    // is taken from it.
    proc.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(u"QT_LOGGING_RULES"_s, u"velaro.server.access.info=false"_s);
    proc.setProcessEnvironment(env);
    // Port 0 lets the system pick a free port, which the server then prints.
    proc.start(
        serveur, { u"--port"_s, u"0"_s, u"--db"_s, chemin, u"--today"_s, kAujourdhui.toString(Qt::ISODate) });
    if (!proc.waitForStarted())
        qFatal("cannot start %s", qPrintable(serveur));
    QByteArray sortie;
    // Output may come in pieces, so it is gathered up to the first newline. If 30 s pass without
    // any, or the process ends, the loop stops and the match below fails with what was received.
    while (!sortie.contains('\n') && proc.waitForReadyRead(30000))
        sortie += proc.readAllStandardOutput();
    // The port is the number after the last colon: a line ending in ":40123" gives 40123.
    const auto m = QRegularExpression(u":(\\d+)\\s*$"_s).match(QString::fromUtf8(sortie).trimmed());
    if (!m.hasMatch())
        qFatal("server did not start: %s", sortie.constData());
    Client client(m.captured(1).toUShort());
    const QString admin = client.jeton(u"admin@demo.velaro.test"_s);
    const QString secretaire = client.jeton(u"secretaire@demo.velaro.test"_s);

    Mesures out;
    // Makes one untimed call, then `fois` timed ones, and keeps their median. An answer of 300 or
    // more is reported on stderr, yet its time still counts.
    const auto chrono = [&](const char *nom, int fois, const std::function<Reponse()> &appel) {
        appel(); // warm-up
        std::vector<double> v;
        for (int i = 0; i < fois; ++i) {
            const Reponse r = appel();
            if (r.status >= 300)
                std::fprintf(stderr, "%s answered %d\n", nom, r.status);
            v.push_back(r.ms);
        }
        out.ms[nom] = quantile(v, 0.5);
        std::printf("taille %d %s %.1f\n", eleves, nom, out.ms[nom]);
        std::fflush(stdout);
    };
    QUrlQuery page;
    page.addQueryItem(u"page_size"_s, u"50"_s);
    QUrlQuery pageMilieu = page;
    pageMilieu.addQueryItem(u"page"_s, u"3"_s);
    QUrlQuery recherche;
    recherche.addQueryItem(u"q"_s, u"kon"_s);
    chrono("dashboard", 7, [&] { return client.envoyer("GET", u"/dashboard/synthese"_s, {}, admin); });
    chrono("retards", 7, [&] { return client.envoyer("GET", u"/retards"_s, {}, secretaire, pageMilieu); });
    chrono("eleves", 7, [&] { return client.envoyer("GET", u"/eleves"_s, {}, secretaire, pageMilieu); });
    chrono("recherche", 7, [&] { return client.envoyer("GET", u"/recherche"_s, {}, secretaire, recherche); });
    // Must be read after the lighter endpoints and before the first pull: the peak only rises, so
    // a later reading would already include the pull.
    const qint64 picAvantPull = picMemoireKo(proc.processId());
    chrono("pull", 3, [&] { return client.envoyer("GET", u"/sync/pull"_s, {}, secretaire); });
    out.memoirePullKo = picMemoireKo(proc.processId());
    std::printf("taille %d memoire_pic_avant_pull_kb %lld memoire_pic_apres_pull_kb %lld\n", eleves,
        picAvantPull, out.memoirePullKo);

    // Payments on enrolments in arrears, one after the other.
    QStringList inscriptions;
    for (const auto &v :
        client.envoyer("GET", u"/retards"_s, {}, secretaire, page).json.value(u"items"_s).toArray())
        inscriptions << v.toObject().value(u"inscription_id"_s).toString();
    // payer takes its index modulo the size of this list, which therefore cannot be zero.
    if (inscriptions.isEmpty())
        qFatal("no enrolment in arrears");
    // Shared by the three payment series, so the rotation carries on from one to the next. With 50
    // enrolments, the 31 + 30 + 40 = 101 payments give each one two, and the first a third.
    int n = 0;
    const auto payer = [&] {
        return client.envoyer("POST", u"/paiements"_s,
            QJsonObject { { u"inscription_id"_s, inscriptions.at(n++ % inscriptions.size()) },
                { u"montant"_s, 100 }, { u"mode"_s, u"ESPECES"_s } },
            secretaire);
    };
    chrono("paiement", 30, payer);
    std::vector<double> seuls;
    for (int i = 0; i < 30; ++i)
        seuls.push_back(payer().ms);
    out.paiementSeulP50 = quantile(seuls, 0.5);

    // 8 connections load dashboards without pause while payments are made.
    std::vector<std::unique_ptr<QNetworkAccessManager>> chargeurs;
    // A plain bool is enough: the handlers that read it run in this thread's event loop.
    bool charger = true;
    // Each finished dashboard starts the next on the same manager, which keeps one request in
    // flight per manager. It is a std::function because the lambda must name itself. `r` and `nam`
    // are captured by value, as they are gone from the stack when the reply finishes.
    std::function<void(QNetworkAccessManager *)> relancer = [&](QNetworkAccessManager *nam) {
        QNetworkReply *r = client.lancer(*nam, "GET", u"/dashboard/synthese"_s, {}, admin);
        QObject::connect(r, &QNetworkReply::finished, nam, [&, r, nam] {
            r->deleteLater();
            if (charger)
                relancer(nam);
        });
    };
    for (int i = 0; i < 8; ++i) {
        chargeurs.push_back(std::make_unique<QNetworkAccessManager>());
        relancer(chargeurs.back().get());
    }
    std::vector<double> charges;
    // The dashboards are relaunched from inside the event loop that envoyer runs while each
    // payment waits.
    for (int i = 0; i < 40; ++i)
        charges.push_back(payer().ms);
    charger = false;
    QEventLoop attente;
    // With `charger` false no new dashboard starts; these 3 s let those in flight finish.
    QTimer::singleShot(3000, &attente, &QEventLoop::quit);
    attente.exec();
    out.paiementChargeP99 = quantile(charges, 0.99);
    std::printf("taille %d paiement_p50_seul %.1f paiement_p99_charge %.1f memoire_pull_kb %lld\n", eleves,
        out.paiementSeulP50, out.paiementChargeP99, out.memoirePullKo);
    std::fflush(stdout);
    // Destroys the managers while `charger` and `relancer` still exist. Left to the end of the
    // function they would outlive both, being declared first.
    chargeurs.clear();
    proc.terminate();
    proc.waitForFinished(10000);
    return out;
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QString serveur = QStringLiteral(VELARO_SERVER_PATH);
    QList<int> tailles { 500, 5000 };
    QString garder;
    const QStringList args = app.arguments();
    // Options are read as name and value pairs; an unknown pair is skipped, and so is a last name
    // without a value.
    for (int i = 1; i + 1 < args.size(); i += 2) {
        if (args.at(i) == u"--server"_s)
            serveur = args.at(i + 1);
        else if (args.at(i) == u"--garder"_s)
            garder = args.at(i + 1);
        else if (args.at(i) == u"--tailles"_s) {
            tailles.clear();
            for (const QString &t : args.at(i + 1).split(u','))
                tailles << t.toInt();
        }
    }
    std::vector<Mesures> mesures;
    for (int t : tailles)
        mesures.push_back(mesurer(serveur, t, garder));
    // The order given to --tailles matters: the first size is the reference and the last is
    // compared with it. Sizes between them just print their own lines.
    const Mesures &petit = mesures.front();
    const Mesures &grand = mesures.back();
    // A median of 4 ms that becomes 20 ms prints 5.00. The floor of 0.01 avoids dividing by zero.
    for (const auto &[nom, ms] : grand.ms)
        std::printf("growth %s %.2f\n", nom.c_str(), ms / std::max(0.01, petit.ms.at(nom)));
    std::printf("contention %.2f\n", grand.paiementChargeP99 / std::max(0.01, grand.paiementSeulP50));
    std::printf("memoire_pull_kb %lld\n", grand.memoirePullKo);
    return 0;
}
