/*
 * Checks how fee lines are read from JSON and what the fees repository sends over HTTP. Each test
 * gets a fresh scripted server, a client pointed at it and a repository on that client. A test
 * queues the answers first, runs a repository call to its end, then inspects the result and the
 * recorded requests. Answers are used in the order queued, so they must match the requests made.
 * Listing and creating look up the school year first, which costs one or two requests of its own.
 */
#include "core/network/api_client.h"
#include "core/network/api_error.h"
#include "core/network/json_reader.h"
#include "features/frais/data/frais_repository.h"
#include "features/frais/domain/ligne_facturation.h"
#include "support/await_task.h"
#include "support/repository_fixture.h"
#include "support/scripted_http_server.h"

#include <QJsonArray>
#include <QTest>

using namespace Qt::StringLiterals;
using Answer = ScriptedHttpServer::Answer;

namespace {

// Carries only the id, the year and the label, so the other fields of the line fall back to their
// defaults.
QJsonObject ligne(const QString &id)
{
    return { { u"id"_s, id }, { u"annee_id"_s, u"a1"_s }, { u"libelle"_s, u"Cantine"_s } };
}

// active is a raw JSON value so that rows can pass a string or null as well as a boolean.
QJsonObject annee(const QString &id, const QJsonValue &active)
{
    return { { u"id"_s, id }, { u"libelle"_s, id }, { u"active"_s, active } };
}

} // namespace

class FraisRepositoryTest : public QObject {
    Q_OBJECT

private:
    // The client takes its address from the server and the repository is built on the client, so
    // they are created in this order and released in reverse.
    std::unique_ptr<ScriptedHttpServer> m_server;
    std::unique_ptr<ApiClient> m_api;
    std::unique_ptr<FraisRepository> m_repo;

private slots:
    void init()
    {
        m_server = std::make_unique<ScriptedHttpServer>();
        m_api = std::make_unique<ApiClient>(m_server->baseUrl());
        m_repo = std::make_unique<FraisRepository>(*m_api);
    }

    void cleanup()
    {
        m_repo.reset();
        m_api.reset();
        m_server.reset();
    }

    void readingDefaults()
    {
        // The optional keys are all absent here. The display order then falls to 1 and the
        // instalment count to 0, while an amount or imputation order that isn't given stays
        // nullopt, distinct from zero.
        const LigneFacturation l = LigneFacturation::fromJson(ligne(u"l1"_s));
        QCOMPARE(l.portee(), PorteeFrais::etablissement);
        QCOMPARE(l.recurrence(), RecurrenceFrais::aucune);
        QCOMPARE(l.type(), TypeFrais::autre);
        QVERIFY(l.obligatoire());
        QVERIFY(l.actif());
        QVERIFY(!l.differencieParClasse());
        QCOMPARE(l.ordreAffichage(), 1);
        QCOMPARE(l.totalEcheances(), 0);
        QCOMPARE(l.montantTotalIndicatif(), std::nullopt);
        QCOMPARE(l.ordreImputation(), std::nullopt);
        QCOMPARE(l.classeIds(), std::nullopt);
        QCOMPARE(l.code(), std::nullopt);

        QJsonObject json = ligne(u"l2"_s);
        json.insert(u"ordre_affichage"_s, 2.0);
        // Fractions are cut, not rounded: 3.7 gives 3, and the amount 120000.5 below gives 120000.
        json.insert(u"ordre_imputation"_s, 3.7);
        json.insert(u"total_echeances"_s, 10);
        json.insert(u"montant_total_indicatif"_s, 120000.5);
        json.insert(u"portee"_s, u"classes"_s);
        json.insert(u"recurrence"_s, u"MENSUELLE"_s);
        json.insert(u"recurrence_jour"_s, 5);
        json.insert(u"type"_s, u"SCOLARITE"_s);
        json.insert(u"classe_ids"_s, QJsonArray { u"c1"_s, u"c2"_s });
        json.insert(u"obligatoire"_s, false);
        const LigneFacturation m = LigneFacturation::fromJson(json);
        QCOMPARE(m.ordreAffichage(), 2);
        QCOMPARE(m.ordreImputation(), std::optional<qint64>(3));
        QCOMPARE(m.totalEcheances(), 10);
        QCOMPARE(m.montantTotalIndicatif(), std::optional<qint64>(120000));
        // The comparison is exact: lower-case "classes" is the whole establishment.
        QCOMPARE(m.portee(), PorteeFrais::etablissement);
        QCOMPARE(m.porteeLibelle(), u"Tout l’établissement"_s);
        QVERIFY(m.mensuelle());
        QCOMPARE(m.recurrenceJour(), std::optional<qint64>(5));
        QCOMPARE(m.type(), TypeFrais::scolarite);
        QCOMPARE(m.classeIds(), std::optional<QStringList>({ u"c1"_s, u"c2"_s }));
        QVERIFY(!m.obligatoire());
        json.insert(u"portee"_s, u"CLASSES"_s);
        QCOMPARE(LigneFacturation::fromJson(json).porteeLibelle(), u"Classes ciblées"_s);

        // Each pair spoils one key of an otherwise valid line, so the exception can only come from
        // that key. Types are strict: the text 2 isn't taken as a number, nor oui as a boolean.
        const QList<std::pair<QString, QJsonValue>> mauvaises {
            { u"id"_s, QJsonValue::Null },
            { u"annee_id"_s, QJsonValue::Undefined },
            { u"libelle"_s, 3 },
            { u"actif"_s, u"oui"_s },
            { u"classe_ids"_s, QJsonArray { 1 } },
            { u"ordre_affichage"_s, u"2"_s },
        };
        for (const auto &[cle, valeur] : mauvaises) {
            QJsonObject faux = ligne(u"x"_s);
            // Undefined stands for an absent key, a different case from a key present with null.
            if (valeur.isUndefined())
                faux.remove(cle);
            else
                faux.insert(cle, valeur);
            QVERIFY_THROWS_EXCEPTION(JsonReadError, LigneFacturation::fromJson(faux));
        }
    }

    void activeYear_data()
    {
        QTest::addColumn<QJsonArray>("classes");
        QTest::addColumn<QJsonArray>("annees");
        QTest::addColumn<QString>("attendue");
        QTest::addColumn<QStringList>("chemins");
        // The class already names its year, so the years aren't requested.
        QTest::newRow("année de la première classe")
            << QJsonArray { QJsonObject { { u"id"_s, u"c1"_s }, { u"annee_id"_s, u"a7"_s } } } << QJsonArray()
            << u"a7"_s << QStringList { u"GET /classes"_s, u"GET /annees/a7/lignes-facturation"_s };
        QTest::newRow("seconde année active")
            << QJsonArray() << QJsonArray { annee(u"a1"_s, false), annee(u"a2"_s, true) } << u"a2"_s
            << QStringList { u"GET /classes"_s, u"GET /annees"_s, u"GET /annees/a2/lignes-facturation"_s };
        // No year carries the boolean true, and the first in the list is used.
        QTest::newRow("aucune active\u202F: la première")
            << QJsonArray() << QJsonArray { annee(u"a1"_s, u"true"_s), annee(u"a2"_s, QJsonValue::Null) }
            << u"a1"_s
            << QStringList { u"GET /classes"_s, u"GET /annees"_s, u"GET /annees/a1/lignes-facturation"_s };
    }

    void activeYear()
    {
        QFETCH(QJsonArray, classes);
        QFETCH(QJsonArray, annees);
        QFETCH(QString, attendue);
        QFETCH(QStringList, chemins);
        m_server->enqueue(Answer::json(200, classes));
        // The years are asked for only after an empty class list. Queued without need, this answer
        // would go to the lines request.
        if (classes.isEmpty())
            m_server->enqueue(Answer::json(200, annees));
        m_server->enqueue(Answer::json(200, QJsonArray { ligne(u"l1"_s), ligne(u"l2"_s) }));
        const QList<LigneFacturation> lignes = TestTask::await(m_repo->lister());
        QCOMPARE(lignes.size(), 2);
        QCOMPARE(lignes.at(1).id(), u"l2"_s);
        QCOMPARE(requetes(*m_server), chemins);
        QVERIFY(chemins.last().contains(attendue));
    }

    void noYearAtAllFailsBeforeAnyLineRequest()
    {
        m_server->enqueue(Answer::json(200, QJsonArray()));
        m_server->enqueue(Answer::json(200, QJsonArray()));
        // Creation looks up the year the same way as listing. With neither classes nor years, the
        // error comes from the repository itself, since both answers were successful, and the two
        // recorded requests show that the creation wasn't sent.
        const std::optional<ApiError> e = TestTask::failure<ApiError>(
            m_repo->creer(u"Cantine"_s, PorteeFrais::etablissement, {}, true, 1, 1));
        QVERIFY(e);
        QCOMPARE(e->code(), u"VALIDATION_ERROR"_s);
        QCOMPARE(e->message(), u"Aucune année scolaire active."_s);
        QVERIFY(e->details().isEmpty());
        QCOMPARE(requetes(*m_server), (QStringList { u"GET /classes"_s, u"GET /annees"_s }));
    }

    void requestBodies()
    {
        m_server->enqueue(Answer::json(200, QJsonArray { QJsonObject { { u"annee_id"_s, u"a1"_s } } }));
        m_server->enqueue(Answer::json(201, ligne(u"l9"_s)));
        // The display order 4 and the imputation order 5 differ, so swapping these last two
        // arguments would show in the body.
        const LigneFacturation creee = TestTask::await(
            m_repo->creer(u"Goûter"_s, PorteeFrais::classes, { u"c1"_s, u"c2"_s }, false, 4, 5));
        QCOMPARE(creee.id(), u"l9"_s);
        // Request 0 looked up the year, so the creation is request 1. The objects are compared
        // whole: a missing or additional key fails, whatever the key order. The type AUTRE and the
        // false differencie_par_classe are sent without being arguments of the call.
        QCOMPARE(m_server->requests().at(1).jsonBody().toObject(),
            (QJsonObject { { u"libelle"_s, u"Goûter"_s }, { u"type"_s, u"AUTRE"_s },
                { u"portee"_s, u"CLASSES"_s }, { u"classe_ids"_s, QJsonArray { u"c1"_s, u"c2"_s } },
                { u"differencie_par_classe"_s, false }, { u"obligatoire"_s, false },
                { u"ordre_imputation"_s, 5 }, { u"ordre_affichage"_s, 4 } }));

        m_server->enqueue(Answer::json(200, QJsonObject()));
        TestTask::await(m_repo->definirEcheanceUniforme(u"l9"_s, u"Goûter"_s, 15000, QDate(2027, 1, 9)));
        const auto &put = m_server->requests().last();
        QCOMPARE(put.method, QByteArray("PUT"));
        QCOMPARE(put.path, u"/api/v1/lignes-facturation/l9/echeances"_s);
        // The single amount becomes a list of one instalment, of order 1, with the label of the
        // call and its date written year first.
        QCOMPARE(put.jsonBody().toObject(),
            (QJsonObject { { u"echeances"_s,
                QJsonArray {
                    QJsonObject { { u"ordre"_s, 1 }, { u"type"_s, u"AUTRE"_s }, { u"libelle"_s, u"Goûter"_s },
                        { u"montant"_s, 15000 }, { u"date_limite"_s, u"2027-01-09"_s } } } } }));

        m_server->enqueue(Answer::json(200, ligne(u"l9"_s)));
        TestTask::await(m_repo->definirRecurrence(u"l9"_s, 5));
        QCOMPARE(m_server->requests().last().method, QByteArray("PATCH"));
        // Setting the day also makes the line monthly: the call passes only 5, yet both keys are
        // sent.
        QCOMPARE(m_server->requests().last().jsonBody().toObject(),
            (QJsonObject { { u"recurrence"_s, u"MENSUELLE"_s }, { u"recurrence_jour"_s, 5 } }));

        m_server->enqueue(Answer::json(200, QJsonArray()));
        // The result is the length of the returned array, not a count worked out from the dates:
        // October to June spans nine months, yet an empty array gives 0. Further down, two empty
        // objects give 2, so their content doesn't matter.
        QCOMPARE(
            TestTask::await(m_repo->genererRecurrence(u"l9"_s, 5000, QDate(2026, 10, 5), QDate(2027, 6, 5))),
            0);
        QCOMPARE(m_server->requests().last().path, u"/api/v1/lignes-facturation/l9/generer-recurrence"_s);
        QCOMPARE(m_server->requests().last().jsonBody().toObject(),
            (QJsonObject { { u"montant"_s, 5000 }, { u"date_debut"_s, u"2026-10-05"_s },
                { u"date_fin"_s, u"2027-06-05"_s } }));
        m_server->enqueue(Answer::json(200, QJsonArray { QJsonObject(), QJsonObject() }));
        QCOMPARE(
            TestTask::await(m_repo->genererRecurrence(u"l9"_s, 5000, QDate(2026, 10, 5), QDate(2026, 11, 5))),
            2);

        m_server->enqueue(Answer::json(409,
            QJsonObject {
                { u"code"_s, u"LIGNE_UTILISEE"_s }, { u"message"_s, u"Cette ligne a des paiements."_s } }));
        // The server's own message must reach the caller unchanged, as it says why the line can't
        // be archived.
        const std::optional<ApiError> e = TestTask::failure<ApiError>(m_repo->archiver(u"l9"_s));
        QVERIFY(e);
        QCOMPARE(e->message(), u"Cette ligne a des paiements."_s);
        QCOMPARE(m_server->requests().last().path, u"/api/v1/lignes-facturation/l9/archiver"_s);
    }
};

QTEST_GUILESS_MAIN(FraisRepositoryTest)
#include "frais_repository_test.moc"
