/*
 * Checks how the dashboard synthesis is read from JSON and how it reaches the object that holds
 * it. The reading tests start from synthese(), a complete server answer, and change a few keys to
 * see what SyntheseDashboard::fromJson accepts and what makes it throw. The last test chains a
 * scripted server, the client, the repository and the provider, queues an answer ahead of each
 * request, and looks at the data or error state that follows.
 */
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/json_reader.h"
#include "features/dashboard/application/dashboard_provider.h"
#include "features/dashboard/data/dashboard_repository.h"
#include "features/dashboard/domain/synthese_dashboard.h"
#include "support/await_task.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using Answer = ScriptedHttpServer::Answer;

namespace {

// The figures that may be null or absent. A key outside this list, such as nb_inscrits, makes the
// reading fail when it is null.
const QStringList clesNullables { u"inscriptions_payees"_s, u"inscriptions_dues"_s, u"encaisse_jour"_s,
    u"encaisse_semaine"_s, u"encaisse_mois"_s, u"encaisse_annee"_s, u"reste_global"_s,
    u"taux_recouvrement_pct"_s, u"nb_eleves_en_retard"_s, u"montant_retard_total"_s };

QJsonObject topRetard(const QJsonValue &tel)
{
    QJsonObject t { { u"eleve_id"_s, u"e1"_s }, { u"nom"_s, u"Awa Diallo"_s }, { u"classe"_s, u"CM1"_s },
        { u"reste"_s, 45000 } };
    // An undefined value leaves the key out altogether, which lets a test tell a missing telephone
    // from an empty one.
    if (!tel.isUndefined())
        t.insert(u"parent_tel"_s, tel);
    return t;
}

QJsonObject synthese()
{
    QJsonObject s {
        { u"annee"_s,
            QJsonObject { { u"id"_s, u"a1"_s }, { u"libelle"_s, u"2026-2027"_s },
                { u"date_debut"_s, u"2026-09-01"_s }, { u"date_fin"_s, u"2027-07-31"_s } } },
        { u"nb_inscrits"_s, 240 },
        { u"nb_classes"_s, 12 },
        { u"nb_classes_sans_bareme"_s, 2 },
        { u"guidance"_s,
            QJsonObject { { u"code"_s, u"BAREMES"_s }, { u"message"_s, u"Définissez les barèmes."_s },
                { u"cta_path"_s, u"/classes"_s }, { u"cta_label"_s, u"Définir les barèmes"_s } } },
        { u"a_faire"_s,
            QJsonArray { QJsonObject { { u"type"_s, u"RETARDS"_s }, { u"label"_s, u"3 élèves en retard"_s },
                { u"count"_s, 3 }, { u"path"_s, u"/retards"_s } } } },
        { u"derniers_paiements"_s,
            QJsonArray {
                QJsonObject { { u"id"_s, u"p1"_s }, { u"eleve_nom"_s, u"Ali Ba"_s }, { u"montant"_s, 25000 },
                    { u"numero_recu"_s, u"R-0001"_s }, { u"date"_s, u"2026-10-02T08:30:00Z"_s } } } },
        { u"top_retards"_s, QJsonArray { topRetard(u""_s) } },
    };
    // The nullable figures all start at 1000; a test overwrites those it cares about, since insert
    // replaces an existing key.
    for (const QString &cle : clesNullables)
        s.insert(cle, 1000);
    return s;
}

} // namespace

class DashboardRepositoryTest : public QObject {
    Q_OBJECT

private slots:
    void readsTheWholeSynthesis()
    {
        QJsonObject json = synthese();
        json.insert(u"taux_recouvrement_pct"_s, 0);
        const SyntheseDashboard s = SyntheseDashboard::fromJson(json);
        QCOMPARE(s.annee.libelle, u"2026-2027"_s);
        QCOMPARE(s.nbInscrits, 240);
        QCOMPARE(s.nbClassesSansBareme, 2);
        // 0 is a figure, not a missing one.
        QCOMPARE(s.tauxRecouvrementPct, std::optional<qint64>(0));
        QCOMPARE(s.encaisseJour, std::optional<qint64>(1000));
        QVERIFY(s.guidance.aAction());
        QCOMPARE(s.aFaire.size(), 1);
        QCOMPARE(s.aFaire.first().path, u"/retards"_s);
        QCOMPARE(s.derniersPaiements.first().numeroRecu, u"R-0001"_s);
        // An empty telephone is accepted, whereas a missing key is an error in the malformed cases
        // below.
        QCOMPARE(s.topRetards.first().parentTel, u""_s);
        QCOMPARE(s.topRetards.first().reste, 45000);
    }

    void nullFiguresAndEmptyLists()
    {
        QJsonObject json = synthese();
        for (const QString &cle : clesNullables)
            json.insert(cle, QJsonValue::Null);
        // One figure is absent instead of null, and both forms must read as no value.
        json.remove(u"encaisse_jour"_s);
        json.insert(u"a_faire"_s, QJsonArray());
        json.insert(u"top_retards"_s, QJsonArray());
        json.insert(u"derniers_paiements"_s, QJsonArray());
        QJsonObject guidance = json[u"guidance"_s].toObject();
        // One half of the action is null and the other is missing, so there is no action to offer.
        guidance.insert(u"cta_path"_s, QJsonValue::Null);
        guidance.remove(u"cta_label"_s);
        // toObject returned a copy, so the changed guidance has to be put back into the synthesis.
        json.insert(u"guidance"_s, guidance);

        const SyntheseDashboard s = SyntheseDashboard::fromJson(json);
        for (const std::optional<qint64> &figure : { s.inscriptionsPayees, s.inscriptionsDues, s.encaisseJour,
                 s.encaisseSemaine, s.encaisseMois, s.encaisseAnnee, s.resteGlobal, s.tauxRecouvrementPct,
                 s.nbElevesEnRetard, s.montantRetardTotal })
            QCOMPARE(figure, std::nullopt);
        QVERIFY(s.aFaire.isEmpty() && s.topRetards.isEmpty() && s.derniersPaiements.isEmpty());
        QVERIFY(!s.guidance.aAction());
        // QML sees the missing figures as null.
        QVERIFY(QVariant::fromValue(s).value<SyntheseDashboard>().encaisseMois == std::nullopt);
    }

    void malformedSynthesisFailsAsAWhole_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QJsonObject sansTel = synthese();
        // The first entry is good and the second lacks its telephone: a single bad entry must fail
        // the whole reading, not just drop out of the list.
        sansTel.insert(u"top_retards"_s, QJsonArray { topRetard(u""_s), topRetard(QJsonValue::Undefined) });
        QTest::newRow("parent_tel manquant") << sansTel;
        QJsonObject sansAnnee = synthese();
        sansAnnee.remove(u"annee"_s);
        QTest::newRow("annee manquante") << sansAnnee;
        QJsonObject sansListe = synthese();
        sansListe.remove(u"a_faire"_s);
        QTest::newRow("a_faire manquant") << sansListe;
        QJsonObject figureTexte = synthese();
        // A number sent as text is refused, even when it could be converted.
        figureTexte.insert(u"encaisse_mois"_s, u"1000"_s);
        QTest::newRow("montant en texte") << figureTexte;
        QJsonObject inscritsNull = synthese();
        inscritsNull.insert(u"nb_inscrits"_s, QJsonValue::Null);
        QTest::newRow("nb_inscrits null") << inscritsNull;
    }

    void malformedSynthesisFailsAsAWhole()
    {
        QFETCH(QJsonObject, json);
        // The reader throws its own exception type here; the repository test below shows that its
        // callers get an ApiError instead.
        QVERIFY_THROWS_EXCEPTION(JsonReadError, SyntheseDashboard::fromJson(json));
    }

    void repositoryAndHolder()
    {
        ScriptedHttpServer server;
        ApiClient api(server.baseUrl());
        DashboardRepository repo(api);

        // The answer is queued before watch(), which starts the first load.
        server.enqueue(Answer::json(200, synthese()));
        DashboardProvider provider(repo);
        provider.watch();
        // The load is asynchronous, so the test runs the event loop for up to 5 seconds until the
        // data is there.
        QTRY_VERIFY_WITH_TIMEOUT(provider.hasData(), 5000);
        QCOMPARE(server.requests().first().path, u"/api/v1/dashboard/synthese"_s);
        QCOMPARE(server.requests().first().method, QByteArray("GET"));
        QVERIFY(server.requests().first().body.isEmpty());
        QCOMPARE(provider.synthese()->nbClasses, 12);

        // A failed recomputation keeps the holder in the error state with the server's message.
        server.enqueue(Answer::text(500, "<html>boom</html>", "text/html"));
        // Starts a new computation, which takes the 500 queued just above.
        provider.invalidate();
        QTRY_VERIFY_WITH_TIMEOUT(provider.hasError(), 5000);
        // An HTML page carries no error code or message of the server's usual form, so the general
        // ones are used and "boom" never reaches the user.
        QCOMPARE(provider.errorCode(), u"ERREUR_INCONNUE"_s);
        QCOMPARE(provider.error(), u"Une erreur inattendue est survenue."_s);

        // A body that cannot be read is an unexpected error for the user, not the reader's text.
        server.enqueue(Answer::json(200, QJsonArray()));
        // The body is valid JSON with status 200, but an array where an object is expected. The
        // repository is called directly, without the provider, to catch the error it throws.
        const std::optional<ApiError> illisible = TestTask::failure<ApiError>(repo.synthese());
        // Checked before the optional is dereferenced on the next lines.
        QVERIFY(illisible);
        QCOMPARE(illisible->code(), u"ERREUR_INCONNUE"_s);
        QCOMPARE(illisible->message(), u"Une erreur inattendue est survenue."_s);
    }
};

QTEST_GUILESS_MAIN(DashboardRepositoryTest)
#include "dashboard_repository_test.moc"
