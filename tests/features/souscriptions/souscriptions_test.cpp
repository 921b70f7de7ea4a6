/*
 * Checks optional fee subscriptions from three sides. Server JSON is read into a
 * `SouscriptionEtat`, which derives a situation and from it the subtitle, the button and the
 * action. The repository then turns such a state into an HTTP call, observed on a scripted local
 * server that hands out prepared answers and records the requests. Lastly a table fixes which role
 * passes each condition of the student file.
 */
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/json_reader.h"
#include "features/auth/domain/droits.h"
#include "features/souscriptions/data/souscriptions_repository.h"
#include "features/souscriptions/domain/souscription.h"
#include "support/await_task.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

using namespace Qt::StringLiterals;
using Answer = ScriptedHttpServer::Answer;

namespace {

// A subscription as the server returns it. The end date follows the flag: null while active, a
// date once ended.
QJsonObject souscriptionFrais(const QString &id, bool actif)
{
    return { { u"id"_s, id }, { u"inscription_id"_s, u"i1"_s }, { u"ligne_facturation_id"_s, u"l1"_s },
        { u"actif"_s, actif }, { u"date_debut"_s, u"2026-12-15"_s },
        { u"date_fin"_s, actif ? QJsonValue(QJsonValue::Null) : QJsonValue(u"2026-12-20"_s) } };
}

} // namespace

// The row of an optional line (situation, texts, call) and the student file's role conditions.
class SouscriptionsTest : public QObject {
    Q_OBJECT

private slots:
    void situation_data()
    {
        // `json` is the input; the other columns are what the state must derive from it.
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<SituationSouscription>("situation");
        QTest::addColumn<QString>("sousTitre");
        QTest::addColumn<QString>("bouton");
        QTest::addColumn<ActionSouscription>("action");

        // An id with `souscrit` true is a running subscription. The line breaks and indentation
        // inside the raw strings are plain JSON whitespace.
        QTest::newRow("en cours") << QByteArray(
            R"({"ligne_id":"l","libelle":"Cantine","souscription_id":"s","souscrit":true,
                              "date_debut":"2026-09-01"})")
                                  << SituationSouscription::enCours << u"Souscrit depuis 2026-09-01"_s
                                  << u"Résilier"_s << ActionSouscription::resilier;
        // A null start date is accepted and shown as a dash; it does not change the situation.
        QTest::newRow("en cours sans date")
            << QByteArray(R"({"ligne_id":"l","libelle":"Cantine","souscription_id":"s","souscrit":true,
                              "date_debut":null})")
            << SituationSouscription::enCours << u"Souscrit depuis —"_s << u"Résilier"_s
            << ActionSouscription::resilier;
        // The missing id is what separates "never subscribed" from "ended": both have `souscrit`
        // false, but only the second has something to resume.
        QTest::newRow("jamais souscrit")
            << QByteArray(R"({"ligne_id":"l","libelle":"Cantine","souscription_id":null,"souscrit":false})")
            << SituationSouscription::jamaisSouscrit << u"Non souscrit"_s << u"Souscrire"_s
            << ActionSouscription::souscrire;
        // A null flag reads as false, and the absent id and dates are accepted like null ones.
        QTest::newRow("souscrit null, clés absentes")
            << QByteArray(R"({"ligne_id":"l","libelle":"Cantine","souscrit":null})")
            << SituationSouscription::jamaisSouscrit << u"Non souscrit"_s << u"Souscrire"_s
            << ActionSouscription::souscrire;
        QTest::newRow("résiliée") << QByteArray(
            R"({"ligne_id":"l","libelle":"Cantine","souscription_id":"s","souscrit":false,
                              "date_fin":"2026-12-20"})")
                                  << SituationSouscription::resiliee << u"Résilié le 2026-12-20"_s
                                  << u"Réactiver"_s << ActionSouscription::reactiver;
        // Without an end date the subtitle falls back to "Non souscrit", yet the action is still
        // to resume, because the id is there.
        QTest::newRow("résiliée sans date de fin")
            << QByteArray(R"({"ligne_id":"l","libelle":"Cantine","souscription_id":"s","souscrit":false})")
            << SituationSouscription::resiliee << u"Non souscrit"_s << u"Réactiver"_s
            << ActionSouscription::reactiver;
    }

    void situation()
    {
        QFETCH(QByteArray, json);
        // Goes through QJsonDocument as a server answer would, so the test depends on key names
        // and JSON types and not on how the state stores them.
        const SouscriptionEtat e = SouscriptionEtat::fromJson(QJsonDocument::fromJson(json).object());
        // QTEST compares with the column of that name in the current row, so no QFETCH is needed
        // for the expected values.
        QTEST(e.situation(), "situation");
        QTEST(e.sousTitre(), "sousTitre");
        QTEST(e.libelleBouton(), "bouton");
        QTEST(e.action(), "action");
    }

    void readingRefusesMissingOrMistypedKeys()
    {
        // In turn: the required line id missing, text where a boolean belongs, and a number where
        // an id belongs. An absent or null optional key is tolerated, a wrong type is not.
        for (const QByteArray &json : { QByteArray(R"({"libelle":"Cantine"})"),
                 QByteArray(R"({"ligne_id":"l","libelle":"Cantine","souscrit":"oui"})"),
                 QByteArray(R"({"ligne_id":"l","libelle":"Cantine","souscription_id":3})") }) {
            // The exception type matters: another exception, or an object filled with defaults,
            // fails the test.
            QVERIFY_THROWS_EXCEPTION(
                JsonReadError, SouscriptionEtat::fromJson(QJsonDocument::fromJson(json).object()));
        }
    }

    // Ending sends an empty object, resuming {"reactiver": true} to the same path; subscribing posts
    // the line; the list comes back in the server's order; a refusal is the server's ApiError.
    void eachSituationSendsItsCall()
    {
        // Declared in this order because the client needs the server's address and the repository
        // needs the client; they are destroyed in reverse.
        ScriptedHttpServer server;
        ApiClient api(server.baseUrl());
        SouscriptionsRepository repo(api);
        const auto etat = [](const QByteArray &json) {
            return SouscriptionEtat::fromJson(QJsonDocument::fromJson(json).object());
        };

        // Answers are queued in the order of the calls below: end, resume, subscribe, list,
        // refusal. Adding or moving a call means moving its answer too.
        server.enqueue(Answer::json(200, souscriptionFrais(u"s1"_s, false)));
        server.enqueue(Answer::json(200, souscriptionFrais(u"s1"_s, true)));
        server.enqueue(Answer::json(201, souscriptionFrais(u"s2"_s, true)));
        // Neither the ids (b, a) nor the labels (Goûter, Cantine) are in alphabetical order, so
        // any sorting on the client would show.
        server.enqueue(Answer::json(200,
            QJsonArray { QJsonObject { { u"ligne_id"_s, u"b"_s }, { u"libelle"_s, u"Goûter"_s } },
                QJsonObject { { u"ligne_id"_s, u"a"_s }, { u"libelle"_s, u"Cantine"_s } } }));
        server.enqueue(Answer::json(409,
            QJsonObject { { u"code"_s, u"SOUSCRIPTION_DEJA_RESILIEE"_s },
                { u"message"_s, u"Cette souscription est déjà résiliée."_s } }));

        // `agir` picks the call from the state: an id with `souscrit` true ends the subscription.
        // Each call is awaited before the next, so the recorded requests keep this order.
        TestTask::await(repo.agir(
            u"i1"_s, etat(R"({"ligne_id":"l1","libelle":"C","souscription_id":"s1","souscrit":true})")));
        // The same id with the flag false now resumes it.
        TestTask::await(repo.agir(
            u"i1"_s, etat(R"({"ligne_id":"l1","libelle":"C","souscription_id":"s1","souscrit":false})")));
        // With no id the call subscribes. The space in "i 1" is there to check the escaping of the
        // path further down.
        const SouscriptionFrais cree
            = TestTask::await(repo.agir(u"i 1"_s, etat(R"({"ligne_id":"l1","libelle":"C"})")));
        // The id comes from the third answer, so the created subscription is read from the body
        // and not rebuilt from the input.
        QCOMPARE(cree.id, u"s2"_s);
        const QList<SouscriptionEtat> liste = TestTask::await(repo.lister(u"i1"_s));
        QCOMPARE(liste.size(), 2);
        QCOMPARE(liste.first().libelle(), u"Goûter"_s);
        // Ends s1 directly, without a state, and meets the 409 answer; the optional holds the
        // error if the call failed with that type.
        const std::optional<ApiError> refus = TestTask::failure<ApiError>(repo.resilier(u"s1"_s));
        // Must come before the message is read, since the optional is empty when the call did not
        // fail as expected.
        QVERIFY(refus);
        QCOMPARE(refus->message(), u"Cette souscription est déjà résiliée."_s);

        const auto &r = server.requests();
        // Checked before the indexing below, which needs the entries to exist.
        QCOMPARE(r.size(), 5);
        QCOMPARE(r[0].method, "PATCH");
        QCOMPARE(r[0].path, u"/api/v1/souscriptions/s1"_s);
        // Ending sends a real empty object, not an absent body; it is what tells this request from
        // the resuming one on the same path.
        QCOMPARE(r[0].jsonBody(), QJsonValue(QJsonObject {}));
        QCOMPARE(r[1].path, u"/api/v1/souscriptions/s1"_s);
        QCOMPARE(r[1].jsonBody(), QJsonValue(QJsonObject { { u"reactiver"_s, true } }));
        QCOMPARE(r[2].method, "POST");
        // The raw path is compared here because the escaping would be hidden in a decoded one: the
        // space must travel as %20.
        QCOMPARE(r[2].rawPath, QByteArray("/api/v1/inscriptions/i%201/souscriptions"));
        // The student's registration is in the path, so the body carries only the line.
        QCOMPARE(r[2].jsonBody(), QJsonValue(QJsonObject { { u"ligne_facturation_id"_s, u"l1"_s } }));
        QCOMPARE(r[3].method, "GET");
        QCOMPARE(r[3].path, u"/api/v1/inscriptions/i1/souscriptions"_s);
    }

    // Who sees what on a student's file: money (amounts, schedule, history, receipts, subscriptions
    // and collecting), edit, take out / delete, cancel a payment.
    void rolesOfTheStudentFile_data()
    {
        // The role is optional: an empty one means that nobody's role is known, and it must open
        // nothing.
        QTest::addColumn<std::optional<UserRole>>("role");
        QTest::addColumn<bool>("finance");
        QTest::addColumn<bool>("modifier");
        QTest::addColumn<bool>("effectifs");
        QTest::addColumn<bool>("annuler");
        // The super administrator works on the platform only.
        QTest::newRow("super administrateur")
            << std::optional(UserRole::superAdmin) << false << false << false << false;
        // The administrator is the one role in this table that passes all four conditions.
        QTest::newRow("administrateur") << std::optional(UserRole::admin) << true << true << true << true;
        // Money and editing go together here, but cancelling a payment is refused: seeing and
        // collecting do not imply it.
        QTest::newRow("secrétaire") << std::optional(UserRole::secretaire) << true << true << false << false;
        // The reverse case: this role manages enrolment without seeing money or editing the file,
        // so the conditions cannot be ranked as levels.
        QTest::newRow("gérant") << std::optional(UserRole::gerant) << false << false << true << false;
        QTest::newRow("directeur des études")
            << std::optional(UserRole::directeurEtudes) << false << false << false << false;
        QTest::newRow("surveillant") << std::optional(UserRole::surveillant) << false << false << false
                                     << false;
        QTest::newRow("enseignant") << std::optional(UserRole::enseignant) << false << false << false
                                    << false;
        // No role at all gives the same answers as a role without rights.
        QTest::newRow("personne") << std::optional<UserRole>() << false << false << false << false;
    }

    void rolesOfTheStudentFile()
    {
        QFETCH(std::optional<UserRole>, role);
        // The four conditions are independent functions of the role, each compared with its own
        // column, so a changed right shows up under the name of its row.
        QTEST(droits::voitFinance(role), "finance");
        QTEST(droits::peutEcrire(role), "modifier");
        QTEST(droits::peutGererEffectifs(role), "effectifs");
        QTEST(droits::peutAnnulerPaiement(role), "annuler");
    }
};

// Runs with a QCoreApplication, whose event loop the network calls need; no window system is
// required.
QTEST_GUILESS_MAIN(SouscriptionsTest)
#include "souscriptions_test.moc"
