// Every identifier that a repository places in a request path reaches the server as one encoded
// segment, whatever characters it holds.

#include "features/classes/data/classes_repository.h"
#include "features/eleves/data/eleves_repository.h"
#include "features/frais/data/frais_repository.h"
#include "features/paiements/data/paiements_repository.h"
#include "support/await_task.h"
#include "support/fake_clock.h"
#include "support/repository_fixture.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;
using Answer = ScriptedHttpServer::Answer;

namespace {

// Holds references only, so it must not outlive the TousLesDepots object it comes from.
struct Depots {
    ElevesRepository &eleves;
    ClassesRepository &classes;
    PaiementsRepository &paiements;
    FraisRepository &frais;
};

// A call that puts `id` in its paths, the answers it needs to reach them, and those paths with
// "{}" standing for the id.
struct Cas {
    // Names the test row and is the key that indexDe looks up, so it has to be unique: the first
    // match wins.
    const char *nom;
    // May be empty, in which case the test relies on the server's fallback answer. Each element of
    // the returned array is the body of one answer, in request order; frais.lister wraps its inner
    // array in a QJsonValue so that it stays one element, the class list.
    std::function<QJsonArray(const QString &id)> reponses;
    // Has no result, so that calls returning different types fit in one list.
    std::function<QCoro::Task<>(Depots &, const QString &id)> appel;
    // In the order the requests are sent, since the test compares them by position.
    QStringList chemins;
};

// Drops the result but not a failure: an exception from the awaited task still leaves through this
// one. The task is taken by value so that it lives in the coroutine frame until it ends.
template<typename T> QCoro::Task<> ignorer(QCoro::Task<T> t)
{
    co_await std::move(t);
}

// The id under test goes into annee_id, which the repositories then place in the /annees/ path;
// the class's own id is a fixed one.
QJsonObject classe(const QString &anneeId)
{
    return { { u"id"_s, u"c1"_s }, { u"annee_id"_s, anneeId }, { u"nom"_s, u"CM1"_s } };
}

// The line's id is the one under test, because classes.listerEcheances builds its third path from
// it.
QJsonObject ligneScolarite(const QString &id)
{
    return { { u"id"_s, id }, { u"libelle"_s, u"SCOLARITE"_s }, { u"type"_s, u"SCOLARITE"_s },
        { u"differencie_par_classe"_s, true } };
}

// Built on first use and kept for the whole run, so references into it stay valid. Data rows carry
// an index into this list instead of the case itself.
const QList<Cas> &cas()
{
    static const QList<Cas> liste {
        { "eleves.obtenir", {}, [](Depots &d, const QString &id) { return ignorer(d.eleves.obtenir(id)); },
            { u"/eleves/{}"_s } },
        { "eleves.modifier", {},
            [](Depots &d, const QString &id) { return ignorer(d.eleves.modifier(id, {})); },
            { u"/eleves/{}"_s } },
        { "eleves.supprimer", {}, [](Depots &d, const QString &id) { return d.eleves.supprimer(id); },
            { u"/eleves/{}"_s } },
        { "eleves.sortirAnnee", {}, [](Depots &d, const QString &id) { return d.eleves.sortirAnnee(id); },
            { u"/eleves/{}/sortir-annee"_s } },
        { "paiements.historique", {},
            [](Depots &d, const QString &id) { return ignorer(d.paiements.historique(id)); },
            { u"/inscriptions/{}/paiements"_s } },
        { "paiements.annuler", {},
            [](Depots &d, const QString &id) { return d.paiements.annuler(u"motif"_s, id); },
            { u"/paiements/{}/annuler"_s } },
        { "paiements.telechargerRecu", {},
            [](Depots &d, const QString &id) { return ignorer(d.paiements.telechargerRecu(id)); },
            { u"/paiements/{}/recu"_s } },
        { "classes.obtenir", {}, [](Depots &d, const QString &id) { return ignorer(d.classes.obtenir(id)); },
            { u"/classes/{}"_s } },
        { "classes.modifier", {},
            [](Depots &d, const QString &id) { return ignorer(d.classes.modifier(id, u"CM1"_s, {}, false)); },
            { u"/classes/{}"_s } },
        { "classes.supprimer", {}, [](Depots &d, const QString &id) { return d.classes.supprimer(id); },
            { u"/classes/{}"_s } },
        // The class's year and its billing line carry the same id, so every segment is checked.
        { "classes.listerEcheances",
            [](const QString &id) {
                // Answers the first two requests: the class gives the year for the second path,
                // and the line gives the id for the third. With the id "x" the calls go to
                // /classes/x, /annees/x/lignes-facturation and /lignes-facturation/x/echeances,
                // and the last one gets the fallback answer.
                return QJsonArray { classe(id), QJsonArray { ligneScolarite(id) } };
            },
            [](Depots &d, const QString &id) { return ignorer(d.classes.listerEcheances(id)); },
            { u"/classes/{}"_s, u"/annees/{}/lignes-facturation"_s, u"/lignes-facturation/{}/echeances"_s } },
        { "classes.remplacerBareme", {},
            [](Depots &d, const QString &id) {
                // The call needs a period to send in its body; the expected path depends on the
                // class id alone.
                const PeriodeDraft periode { .ordre = 1,
                    .type = TypeFrais::scolarite,
                    .libelle = u"T1"_s,
                    .montant = 1,
                    .dateLimite = QDate(2026, 10, 5) };
                return ignorer(d.classes.remplacerBareme(id, { periode }));
            },
            { u"/classes/{}/bareme"_s } },
        { "frais.lister",
            [](const QString &id) { return QJsonArray { QJsonValue(QJsonArray { classe(id) }) }; },
            [](Depots &d, const QString &) { return ignorer(d.frais.lister()); },
            { u"/classes"_s, u"/annees/{}/lignes-facturation"_s } },
        { "frais.modifier", {},
            [](Depots &d, const QString &id) { return ignorer(d.frais.modifier(id, u"Cantine"_s, 1, 1)); },
            { u"/lignes-facturation/{}"_s } },
        { "frais.archiver", {}, [](Depots &d, const QString &id) { return d.frais.archiver(id); },
            { u"/lignes-facturation/{}/archiver"_s } },
        { "frais.definirEcheanceUniforme", {},
            [](Depots &d, const QString &id) {
                // Already a task without a result, so it needs no ignorer.
                return d.frais.definirEcheanceUniforme(id, u"Cantine"_s, 1, QDate(2026, 10, 5));
            },
            { u"/lignes-facturation/{}/echeances"_s } },
        { "frais.definirRecurrence", {},
            [](Depots &d, const QString &id) { return ignorer(d.frais.definirRecurrence(id, 5)); },
            { u"/lignes-facturation/{}"_s } },
        { "frais.genererRecurrence", {},
            [](Depots &d, const QString &id) {
                return ignorer(d.frais.genererRecurrence(id, 1, QDate(2026, 9, 1), QDate(2026, 12, 1)));
            },
            { u"/lignes-facturation/{}/generer-recurrence"_s } },
    };
    return liste;
}

// Compares the characters, not the pointers. It returns -1 for an unknown name, which is out of
// range for cas().at(), so renaming a case means renaming it in the refusal rows too.
int indexDe(const char *nom)
{
    for (int i = 0; i < cas().size(); ++i) {
        if (qstrcmp(cas().at(i).nom, nom) == 0)
            return i;
    }
    return -1;
}

} // namespace

// The clock is declared first because three of the repositories receive it while they are being
// built.
struct TousLesDepots {
    FakeClock horloge;
    ElevesRepository eleves;
    ClassesRepository classes;
    PaiementsRepository paiements;
    FraisRepository frais;

    TousLesDepots(ApiClient &api, OfflineFacade &offline)
        : eleves(api, offline, horloge, {})
        , classes(api, offline, horloge, {})
        , paiements(api, offline, horloge, {})
        , frais(api)
    { }
    // The references point into this object, so it has to stay alive until the call's task has
    // ended.
    Depots depots() { return { eleves, classes, paiements, frais }; }
};

class RepositoryPathsTest : public QObject, RepositoryFixture {
    Q_OBJECT

private slots:
    // Runs before each data row, so the server's request list starts empty and position 0 is the
    // row's own first request.
    void init() { QVERIFY(ouvrirFixture()); }
    void cleanup() { fermerFixture(); }

    void idIsOneEncodedSegment_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        QTest::addColumn<QByteArray>("encode");
        for (int i = 0; i < cas().size(); ++i) {
            // The id holds the characters that would cut or change a URL: "/" becomes %2F, "?"
            // %3F, "=" %3D, "&" %26, "#" %23 and the space %20. Its own "%" becomes %25, so
            // decoding once gives the id back.
            QTest::addRow("%s", cas().at(i).nom)
                << i << u"a/b?c=1&d#e%f g"_s << QByteArray("a%2Fb%3Fc%3D1%26d%23e%25f%20g");
        }
    }

    // An id that no encoding keeps as its own segment is refused before any request: the empty one
    // names the collection, and "." and ".." are decoded and resolved by the URL normalisation.
    void idNamingAnotherResourceIsRefused_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("id");
        for (const QString &id : { u""_s, u"."_s, u".."_s }) {
            // Covers an id at the end of a path and, with frais.archiver, one in the middle: there
            // ".." would turn /lignes-facturation/../archiver into /archiver.
            QTest::addRow("eleves.supprimer «%s»", qPrintable(id)) << indexDe("eleves.supprimer") << id;
            QTest::addRow("classes.obtenir «%s»", qPrintable(id)) << indexDe("classes.obtenir") << id;
            QTest::addRow("frais.archiver «%s»", qPrintable(id)) << indexDe("frais.archiver") << id;
        }
    }

    void idNamingAnotherResourceIsRefused()
    {
        QFETCH(int, index);
        QFETCH(QString, id);
        // Online, so that an empty request list comes from the refusal and not from a missing
        // connection.
        m_connectivity->setOnline(true);
        TousLesDepots tous(*m_api, *m_facade);
        Depots depots = tous.depots();

        const std::optional<ApiError> e = TestTask::failure<ApiError>(cas().at(index).appel(depots, id));
        QVERIFY(e);
        QCOMPARE(e->message(), u"Identifiant invalide."_s);
        // The message alone would not show that the check comes before sending.
        QVERIFY(m_server->requests().isEmpty());
    }

    void idIsOneEncodedSegment()
    {
        QFETCH(int, index);
        QFETCH(QString, id);
        QFETCH(QByteArray, encode);
        const Cas &c = cas().at(index);

        m_connectivity->setOnline(true);
        // Calling an empty std::function throws, hence the test.
        if (c.reponses) {
            for (const QJsonValue &reponse : c.reponses(id))
                m_server->enqueue(Answer::json(200, reponse));
        }
        // Answers whatever the queue does not cover, so a call can go on to its next request
        // instead of waiting for an answer.
        m_server->setFallback(Answer::json(200, QJsonArray()));
        TousLesDepots tous(*m_api, *m_facade);
        Depots depots = tous.depots();

        // The outcome does not matter here (the fallback answer is not a record), only the paths.
        QVERIFY(TestTask::run(c.appel(depots, id))->finished);

        const QList<ScriptedHttpServer::Request> &requetes = m_server->requests();
        // A call may send more requests than the case lists; the listed ones must come first. The
        // check also keeps at(i) below within range.
        QVERIFY(requetes.size() >= c.chemins.size());
        for (qsizetype i = 0; i < c.chemins.size(); ++i) {
            const QString modele = c.chemins.at(i);
            // For "/classes/{}/bareme" this expects "/api/v1/classes/", the encoded id, then
            // "/bareme". Comparing raw bytes matters because a decoded path looks the same whether
            // or not the "/" inside the id was encoded.
            const QByteArray attendu = "/api/v1" + modele.toLatin1().replace("{}", encode);
            QCOMPARE(requetes.at(i).rawPath, attendu);
            // The server reads the id back whole.
            QCOMPARE(requetes.at(i).path, u"/api/v1"_s + QString(modele).replace(u"{}"_s, id));
        }
    }
};

QTEST_GUILESS_MAIN(RepositoryPathsTest)
#include "repository_paths_test.moc"
