/*
 * Takes audit entries from raw JSON to the text of each row, with a scripted HTTP server in place
 * of the real one. Small builders make a valid entry and a page around it; most tests queue an
 * answer on the server, await the controller's load and compare its rows, total and error. The
 * answer is queued before the load or filter change that consumes it. A clock fixed at 15 December
 * 2026, 09:30 UTC and a fixed one-hour offset make the dates predictable. Fixture, repository and
 * controller are rebuilt around each test, so no state passes between them.
 */
#include "features/audit/application/controleur_audit.h"
#include "features/audit/data/audit_repository.h"
#include "features/audit/domain/audit_log_item.h"
#include "core/network/json_reader.h"
#include "support/repository_fixture.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <functional>

using namespace Qt::StringLiterals;

namespace {

// A valid entry with each field filled; tests get their variants by removing or replacing keys on
// it. The details hold one text and one number, so both ways of formatting are covered.
QJsonObject entree(qint64 id, const QString &action)
{
    return QJsonObject { { u"id"_s, id }, { u"action"_s, action }, { u"entite"_s, u"Paiement"_s },
        { u"entite_id"_s, u"p1"_s }, { u"utilisateur_id"_s, u"u1"_s }, { u"utilisateur_nom"_s, u"Awa Koné"_s },
        { u"details"_s, QJsonObject { { u"reçu"_s, u"REC-000001"_s }, { u"montant"_s, 25000 } } },
        { u"created_at"_s, u"2026-12-15T09:30:00.000Z"_s } };
}

// The total is given apart from the items, so a page can announce more entries than it carries: 50
// items out of 120, for instance.
QJsonObject page(const QJsonArray &items, qint64 total)
{
    return QJsonObject { { u"items"_s, items }, { u"total"_s, total } };
}

} // namespace

// QObject comes first among the bases, as moc requires. The fixture is a private base: its server
// and API client serve the tests without being exposed.
class AuditTest : public QObject, RepositoryFixture {
    Q_OBJECT

private:
    // Declared before the controller built on it, so that destruction in reverse order also ends
    // the controller first.
    std::unique_ptr<AuditRepository> m_audit;
    std::unique_ptr<ControleurAudit> m_controleur;

private slots:
    void init()
    {
        QVERIFY(ouvrirFixture());
        m_connectivity->setOnline(true);
        m_audit = std::make_unique<AuditRepository>(*m_api);
        // UTC+1, as in West Africa's Lagos zone.
        m_controleur = std::make_unique<ControleurAudit>(*m_audit, QTimeZone(3600), [] { return u"XOF"_s; },
            [] { return QDateTime(QDate(2026, 12, 15), QTime(9, 30), QTimeZone::utc()); });
    }

    void cleanup()
    {
        // The reverse of init(): the controller goes before the repository it was built on, and
        // both before the fixture closes.
        m_controleur.reset();
        m_audit.reset();
        fermerFixture();
    }

    // Each row changes at most one key of the same valid entry, so a refusal can be put down to
    // that key. Optional fields may be null or absent; a wrong type is refused even there.
    void lecture_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<bool>("lisible");
        const QJsonObject ok = entree(7, u"Connexion"_s);
        // The copy detaches when the key is removed, so the base entry stays whole for the next
        // row.
        auto sans = [&](const QString &cle) {
            QJsonObject o = ok;
            o.remove(cle);
            return o;
        };
        auto avec = [&](const QString &cle, const QJsonValue &v) {
            QJsonObject o = ok;
            o.insert(cle, v);
            return o;
        };
        QTest::newRow("complète") << ok << true;
        QTest::newRow("facultatifs nuls") << avec(u"entite"_s, QJsonValue::Null) << true;
        QTest::newRow("sans détails") << sans(u"details"_s) << true;
        QTest::newRow("sans id") << sans(u"id"_s) << false;
        // A number written as text is refused rather than converted: "7" does not stand for 7.
        QTest::newRow("id en texte") << avec(u"id"_s, u"7"_s) << false;
        QTest::newRow("sans action") << sans(u"action"_s) << false;
        QTest::newRow("date illisible") << avec(u"created_at"_s, u"hier"_s) << false;
        QTest::newRow("détails en liste") << avec(u"details"_s, QJsonArray { 1 }) << false;
        QTest::newRow("entité en nombre") << avec(u"entite"_s, 3) << false;
    }

    // The parsed entry is dropped, since what counts is whether JsonReadError was thrown. Another
    // exception type would escape this catch and fail the test.
    void lecture()
    {
        QFETCH(QJsonObject, json);
        QFETCH(bool, lisible);
        bool lu = true;
        try {
            AuditLogItem::fromJson(json);
        } catch (const JsonReadError &) {
            lu = false;
        }
        QCOMPARE(lu, lisible);
    }

    void libelles_data()
    {
        QTest::addColumn<QJsonObject>("json");
        QTest::addColumn<QString>("sousTitre");
        QTest::addColumn<QString>("details");
        QJsonObject complet = entree(1, u"Paiement encaissé"_s);
        // 09:30 UTC plus 3600 seconds gives 10:30. QJsonObject keeps its keys sorted, so the
        // amount precedes the receipt although entree() lists them the other way round. The
        // expected text has narrow no-break spaces (U+202F); ordinary ones would not compare
        // equal.
        QTest::newRow("UTC vers l’heure locale") << complet << u"15/12/2026 10:30 · Paiement · par Awa Koné"_s
                                                  << u"Montant\u202f: 25\u202f000 F CFA · Reçu\u202f: REC-000001"_s;
        QJsonObject nu = complet;
        // A null entity and a missing user name each take their separator away with them, leaving
        // the date alone. The entity's id is still present and does not show.
        nu.insert(u"entite"_s, QJsonValue::Null);
        nu.remove(u"utilisateur_nom"_s);
        nu.remove(u"details"_s);
        QTest::newRow("sans entité ni détails") << nu << u"15/12/2026 10:30"_s << QString();
        QJsonObject imbrique = complet;
        // 23:30 UTC on 31 December becomes 00:30 on 1 January 2027, so day, month and year all
        // change. This timestamp also has no milliseconds, unlike the one in entree().
        imbrique.insert(u"created_at"_s, u"2026-12-31T23:30:00Z"_s);
        imbrique.insert(u"details"_s,
            QJsonObject { { u"a"_s, QJsonObject { { u"b"_s, true }, { u"c"_s, QJsonValue::Null } } },
                { u"l"_s, QJsonArray { 1, u"x"_s, 2.5 } } });
        QTest::newRow("imbriqués, passage d’année") << imbrique << u"01/01/2027 00:30 · Paiement · par Awa Koné"_s
                                                    << u"A\u202f: (B\u202f: oui · C\u202f: —) · L\u202f: 1, x, 2,5"_s;
    }

    void libelles()
    {
        QFETCH(QJsonObject, json);
        QFETCH(QString, sousTitre);
        QFETCH(QString, details);
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, page({ json }, 1)));
        TestTask::await(m_controleur->chargerTache());
        // Checked before first() is called, which requires a non-empty list; a failed QCOMPARE
        // leaves the function here.
        QCOMPARE(m_controleur->lignes().size(), 1);
        const LigneAudit l = m_controleur->lignes().first().value<LigneAudit>();
        QCOMPARE(l.titre, json.value(u"action"_s).toString());
        QCOMPARE(l.sousTitre, sousTitre);
        QCOMPARE(l.details, details);
    }

    void chargeLesCinquanteDernieres()
    {
        // Loading is reported as soon as the controller exists, before a request is made.
        QVERIFY(m_controleur->chargement());
        QJsonArray items;
        // Ids run from 50 down to 1, so finding "Action 50" on the first row shows that the
        // server's order is kept.
        for (int i = 50; i >= 1; --i)
            items.append(entree(i, u"Action %1"_s.arg(i)));
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, page(items, 120)));
        TestTask::await(m_controleur->chargerTache());
        QCOMPARE(requetes(*m_server), QStringList { u"GET /audit-logs"_s });
        const QUrlQuery q = m_server->requests().last().query;
        QCOMPARE(q.queryItemValue(u"limit"_s), u"50"_s);
        QCOMPARE(q.queryItemValue(u"offset"_s), u"0"_s);
        QVERIFY(!m_controleur->chargement());
        QCOMPARE(m_controleur->erreur(), QString());
        QCOMPARE(m_controleur->lignes().size(), 50);
        QCOMPARE(m_controleur->lignes().first().value<LigneAudit>().titre, u"Action 50"_s);
        QCOMPARE(m_controleur->total(), qint64(120));
        QCOMPARE(m_controleur->ligneTotal(), u"120 événement(s) — les plus récents en premier."_s);
    }

    // The choices come from the answer; each one reloads with its parameter, the period from the
    // clock in the establishment's zone.
    void filtres()
    {
        QJsonObject p = page({ entree(1, u"Connexion"_s) }, 1);
        p.insert(u"filtres"_s,
            QJsonObject { { u"utilisateurs"_s, QJsonArray { QJsonObject { { u"id"_s, u"u1"_s }, { u"nom"_s, u"Awa Koné"_s } } } },
                { u"actions"_s,
                    QJsonArray { QJsonObject { { u"code"_s, u"CONNEXION"_s }, { u"libelle"_s, u"Connexion"_s } } } } });
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, p));
        TestTask::await(m_controleur->chargerTache());
        // The "all" choice is not in the answer but put ahead of it, so the server's first entry
        // is at index 1.
        QCOMPARE(m_controleur->personnes(), (QStringList { u"Toutes les personnes"_s, u"Awa Koné"_s }));
        QCOMPARE(m_controleur->actions(), (QStringList { u"Toutes les actions"_s, u"Connexion"_s }));
        QCOMPARE(m_controleur->texteVide(), u"Aucune entrée d’audit pour le moment."_s);

        struct Cas {
            std::function<void()> choisir;
            QString cle;
            QString valeur;
        };
        const QList<Cas> cas {
            { [&] { m_controleur->setIndexPersonne(1); }, u"utilisateur_id"_s, u"u1"_s },
            { [&] { m_controleur->setIndexAction(1); }, u"action"_s, u"CONNEXION"_s },
            // 7 days to 15/12 in UTC+1: from 09/12 at midnight there, 08/12 at 23:00 UTC.
            { [&] { m_controleur->setIndexPeriode(2); }, u"depuis"_s, u"2026-12-08T23:00:00.000Z"_s },
        };
        for (const Cas &c : cas) {
            // Queued before the choice is made, because the setter itself starts the reload.
            m_server->enqueue(ScriptedHttpServer::Answer::json(200, p));
            c.choisir();
            // The setters give no task to await, so the loading flag is polled. It has to be
            // raised before the setter returns, or this would pass at once and the check below
            // would read the previous request.
            QTRY_VERIFY(!m_controleur->chargement());
            QCOMPARE(m_server->requests().last().query.queryItemValue(c.cle, QUrl::FullyDecoded), c.valeur);
        }
        // Filters add up; "all" drops the parameter again.
        const QUrlQuery q = m_server->requests().last().query;
        QVERIFY(q.hasQueryItem(u"utilisateur_id"_s) && q.hasQueryItem(u"action"_s));
        // The text follows the filters, not the rows: the answer still holds one entry.
        QCOMPARE(m_controleur->texteVide(), u"Aucune entrée pour ces filtres."_s);
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, p));
        m_controleur->setIndexPersonne(0);
        QTRY_VERIFY(!m_controleur->chargement());
        QVERIFY(!m_server->requests().last().query.hasQueryItem(u"utilisateur_id"_s));
        QCOMPARE(m_controleur->indexAction(), 1);
    }

    // Every failure ends the loading with a French message.
    void echecs_data()
    {
        QTest::addColumn<int>("statut");
        QTest::addColumn<QByteArray>("corps");
        QTest::addColumn<QString>("message");
        QJsonObject illisible = entree(1, u"Connexion"_s);
        illisible.insert(u"created_at"_s, u"pas une date"_s);
        // An expected message left empty means that the wording is not compared, just that there
        // is one.
        QTest::newRow("entrée illisible") << 200 << QJsonDocument(page({ illisible }, 1)).toJson() << QString();
        QTest::newRow("total absent")
            << 200 << QJsonDocument(QJsonObject { { u"items"_s, QJsonArray() } }).toJson() << QString();
        QTest::newRow("refus") << 403
                               << QJsonDocument(QJsonObject { { u"code"_s, u"ACCES_REFUSE"_s },
                                                    { u"message"_s, u"Accès refusé."_s } })
                                      .toJson()
                               << u"Accès refusé."_s;
    }

    void echecs()
    {
        QFETCH(int, statut);
        QFETCH(QByteArray, corps);
        QFETCH(QString, message);
        m_server->enqueue(ScriptedHttpServer::Answer::text(statut, corps, "application/json"));
        TestTask::await(m_controleur->chargerTache());
        QVERIFY(!m_controleur->chargement());
        QVERIFY(!m_controleur->erreur().isEmpty());
        if (!message.isEmpty())
            QCOMPARE(m_controleur->erreur(), message);
        QVERIFY(m_controleur->lignes().isEmpty());

        // "Réessayer" starts over and clears the error.
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, page({}, 0)));
        TestTask::await(m_controleur->chargerTache());
        QCOMPARE(m_controleur->erreur(), QString());
        QCOMPARE(m_controleur->total(), qint64(0));
    }

    // A reload started before the first answer arrives wins, whatever the order of the answers.
    void reponsePerimeeIgnoree()
    {
        // The first request is kept waiting at the server while a second load runs from start to
        // finish.
        m_server->enqueue(ScriptedHttpServer::Answer::hold());
        QCoro::Task<> ancien = m_controleur->chargerTache();
        // Without this wait the second answer could be handed to the first request.
        QTRY_COMPARE(m_server->heldCount(), 1);
        m_server->enqueue(ScriptedHttpServer::Answer::json(200, page({ entree(2, u"Récente"_s) }, 2)));
        TestTask::await(m_controleur->chargerTache());
        QVERIFY(m_server->answerHeld(
            ScriptedHttpServer::Answer::json(200, page({ entree(1, u"Ancienne"_s) }, 1))));
        // Awaited so that the late answer has been handled before the comparisons; otherwise they
        // could pass without testing it.
        TestTask::await(std::move(ancien));
        QVERIFY(!m_controleur->chargement());
        QCOMPARE(m_controleur->lignes().first().value<LigneAudit>().titre, u"Récente"_s);
        QCOMPARE(m_controleur->total(), qint64(2));
    }
};

QTEST_GUILESS_MAIN(AuditTest)
#include "audit_test.moc"
