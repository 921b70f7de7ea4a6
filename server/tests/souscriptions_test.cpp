/*
 * Runs the subscription endpoints end to end against one test server, judging everything by the
 * HTTP replies. choisirEleve points two shared ids at one student, and detail and etatCantine then
 * read whatever those ids name at that moment. initTestCase must come first, since it starts the
 * server, fetches the tokens and picks the first student. Each later test picks another rank in
 * the student list, so the subscriptions and payments one test leaves behind do not disturb the
 * next.
 */
#include "server_harness.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// Subscriptions of an enrolment to the demo school's optional line "Cantine" (one instalment
// of 25 000 for the whole establishment): what they add to the enrolment's schedule, who may
// change or read them, and what the sync pull carries.
class SouscriptionsTest : public QObject {
    Q_OBJECT

private:
    // The fixed day is what the server writes as date_debut and date_fin, so the 2026-12-15
    // literals below must change with it. One server serves the whole class and nothing is reset
    // between tests.
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s } };
    QString m_secretaire, m_gerant, m_admin;
    // choisirEleve replaces both ids together: detail uses the first and etatCantine the second,
    // so changing one alone would mix two students in the same test.
    QString m_eleveId, m_inscriptionId;

    // Asks the server again on each call, so calling it before and after a change shows the effect
    // of that change.
    QJsonObject detail() { return m_server.get(u"/eleves/"_s + m_eleveId, m_secretaire).obj(); }

    static QStringList libelles(const QJsonObject &detail)
    {
        QStringList out;
        for (const auto &e : detail.value(u"echeancier"_s).toArray())
            out << e.toObject().value(u"libelle"_s).toString();
        return out;
    }

    QJsonObject etatCantine(const QString &token = {})
    {
        // An empty token stands for the secretary.
        const HttpReply r = m_server.get(
            u"/inscriptions/%1/souscriptions"_s.arg(m_inscriptionId), token.isEmpty() ? m_secretaire : token);
        for (const auto &v : r.json.toArray()) {
            if (v.toObject().value(u"libelle"_s).toString() == u"Cantine"_s)
                return v.toObject();
        }
        return {};
    }

    // A student of the first class whose enrolment has not subscribed to anything yet.
    void choisirEleve(int rang)
    {
        // rang must be below the number of items returned, at most 20 here. Beyond that,
        // QJsonArray::at gives an undefined value and both ids end up empty.
        const HttpReply r = m_server.get(u"/eleves"_s, m_secretaire,
            QUrlQuery { { u"repertoire"_s, u"actifs"_s }, { u"page_size"_s, u"20"_s } });
        const QJsonObject e = r.obj().value(u"items"_s).toArray().at(rang).toObject();
        m_eleveId = e.value(u"id"_s).toString();
        m_inscriptionId = e.value(u"inscription_id"_s).toString();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_secretaire = m_server.jeton(kSecretaire);
        m_gerant = m_server.jeton(kGerant);
        m_admin = m_server.jeton(kAdmin, kEtab1);
        QVERIFY(!m_secretaire.isEmpty() && !m_gerant.isEmpty() && !m_admin.isEmpty());
        choisirEleve(0);
        QVERIFY(!m_inscriptionId.isEmpty());
    }

    // One subscription goes through its whole life: created, refused as a duplicate, ended,
    // refused a second end, resumed, refused a second resumption. Each step needs the state left
    // by the one before, so the order matters.
    void subscribingAddsTheInstalmentsEndingRemovesTheUnpaidResumingBringsThemBack()
    {
        const QJsonObject avant = detail();
        // Amounts are compared with this starting point, so the test holds whatever the demo
        // student already owes.
        const qint64 duAvant = avant.value(u"total_du"_s).toInteger();
        QVERIFY(!libelles(avant).contains(u"Cantine — 1er trimestre"_s));

        QJsonObject etat = etatCantine();
        QCOMPARE(etat.value(u"souscrit"_s).toBool(), false);
        // QJsonValue::isNull is false for a missing key, so the reply must really carry
        // souscription_id with a null value.
        QVERIFY(etat.value(u"souscription_id"_s).isNull());
        // The listing also covers lines not yet subscribed to, which is where the id to subscribe
        // with comes from.
        const QString ligneId = etat.value(u"ligne_id"_s).toString();

        HttpReply r = m_server.post(u"/inscriptions/%1/souscriptions"_s.arg(m_inscriptionId),
            QJsonObject { { u"ligne_facturation_id"_s, ligneId } }, m_secretaire);
        QCOMPARE(r.status, 201);
        const QString id = r.obj().value(u"id"_s).toString();
        QCOMPARE(r.obj().value(u"inscription_id"_s).toString(), m_inscriptionId);
        QCOMPARE(r.obj().value(u"ligne_facturation_id"_s).toString(), ligneId);
        QCOMPARE(r.obj().value(u"actif"_s).toBool(), true);
        QCOMPARE(r.obj().value(u"date_debut"_s).toString(), u"2026-12-15"_s);
        QVERIFY(r.obj().value(u"date_fin"_s).isNull());

        QCOMPARE(detail().value(u"total_du"_s).toInteger(), duAvant + 25000);
        QVERIFY(libelles(detail()).contains(u"Cantine — 1er trimestre"_s));
        etat = etatCantine();
        QCOMPARE(etat.value(u"souscrit"_s).toBool(), true);
        QCOMPARE(etat.value(u"souscription_id"_s).toString(), id);
        QCOMPARE(etat.value(u"date_debut"_s).toString(), u"2026-12-15"_s);

        // The same line again while the subscription is active must give 409, not a second row
        // that would bill another 25 000.
        r = m_server.post(u"/inscriptions/%1/souscriptions"_s.arg(m_inscriptionId),
            QJsonObject { { u"ligne_facturation_id"_s, ligneId } }, m_secretaire);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.obj().value(u"code"_s).toString(), u"SOUSCRIPTION_EXISTANTE"_s);

        // A PATCH with an empty body ends the subscription, with the server's day as its end date.
        r = m_server.patch(u"/souscriptions/"_s + id, QJsonObject {}, m_secretaire);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.obj().value(u"actif"_s).toBool(), false);
        QCOMPARE(r.obj().value(u"date_fin"_s).toString(), u"2026-12-15"_s);
        // Nothing was paid on the instalment, so it leaves the schedule and the total falls back
        // by the full 25 000.
        QCOMPARE(detail().value(u"total_du"_s).toInteger(), duAvant);
        QVERIFY(!libelles(detail()).contains(u"Cantine — 1er trimestre"_s));
        etat = etatCantine();
        QCOMPARE(etat.value(u"souscrit"_s).toBool(), false);
        // An ended subscription is still listed with its id; that id is what a later resumption
        // needs.
        QCOMPARE(etat.value(u"souscription_id"_s).toString(), id);
        QCOMPARE(etat.value(u"date_fin"_s).toString(), u"2026-12-15"_s);

        r = m_server.patch(u"/souscriptions/"_s + id, QJsonObject {}, m_secretaire);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.obj().value(u"message"_s).toString(), u"Cette souscription est déjà résiliée."_s);

        // Resuming reopens the same record: the id is unchanged, date_fin returns to null and the
        // 25 000 are owed again.
        r = m_server.patch(u"/souscriptions/"_s + id, QJsonObject { { u"reactiver"_s, true } }, m_admin);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.obj().value(u"actif"_s).toBool(), true);
        QVERIFY(r.obj().value(u"date_fin"_s).isNull());
        QCOMPARE(detail().value(u"total_du"_s).toInteger(), duAvant + 25000);

        r = m_server.patch(u"/souscriptions/"_s + id, QJsonObject { { u"reactiver"_s, true } }, m_admin);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.obj().value(u"code"_s).toString(), u"SOUSCRIPTION_DEJA_ACTIVE"_s);
    }

    void anInstalmentPaidInPartStaysOwedAfterTheEnd()
    {
        choisirEleve(1);
        const QString ligneId = etatCantine().value(u"ligne_id"_s).toString();
        HttpReply r = m_server.post(u"/inscriptions/%1/souscriptions"_s.arg(m_inscriptionId),
            QJsonObject { { u"ligne_facturation_id"_s, ligneId } }, m_secretaire);
        QCOMPARE(r.status, 201);
        const QString id = r.obj().value(u"id"_s).toString();
        // ligne_facturation_ciblee_id aims the 10 000 at the canteen line, leaving 15 000 of its
        // 25 000 unpaid. The last check needs the money to be on that instalment.
        r = m_server.post(u"/paiements"_s,
            QJsonObject { { u"inscription_id"_s, m_inscriptionId }, { u"montant"_s, 10000 },
                { u"mode"_s, u"ESPECES"_s }, { u"ligne_facturation_ciblee_id"_s, ligneId } },
            m_secretaire);
        QCOMPARE(r.status, 201);
        QCOMPARE(m_server.patch(u"/souscriptions/"_s + id, QJsonObject {}, m_secretaire).status, 200);
        // If the instalment had disappeared, this object would stay empty and montant_paye would
        // read as 0, so the single comparison below checks both its presence and the amount paid.
        QJsonObject cantine;
        for (const auto &e : detail().value(u"echeancier"_s).toArray()) {
            if (e.toObject().value(u"libelle"_s).toString() == u"Cantine — 1er trimestre"_s)
                cantine = e.toObject();
        }
        QCOMPARE(cantine.value(u"montant_paye"_s).toInteger(), 10000);
    }

    void rightsAndRefusals()
    {
        choisirEleve(2);
        const QString chemin = u"/inscriptions/%1/souscriptions"_s.arg(m_inscriptionId);
        // The manager is shown no money: neither reads nor changes subscriptions.
        QCOMPARE(m_server.get(chemin, m_gerant).status, 403);
        // Read with the secretary's token because the manager gets 403 on the listing. The id is a
        // real one, so the refusal below comes from the manager's rights.
        const QString cantine = etatCantine().value(u"ligne_id"_s).toString();
        QCOMPARE(
            m_server.post(chemin, QJsonObject { { u"ligne_facturation_id"_s, cantine } }, m_gerant).status,
            403);

        // A mandatory line is not subscribed to.
        const QJsonArray lignes = detail().value(u"lignes"_s).toArray();
        // Relies on the first entry of lignes being a mandatory line; only the 422 and its message
        // below confirm it.
        const QString obligatoire = lignes.first().toObject().value(u"ligne_id"_s).toString();
        HttpReply r
            = m_server.post(chemin, QJsonObject { { u"ligne_facturation_id"_s, obligatoire } }, m_admin);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.obj().value(u"message"_s).toString(),
            u"Cette ligne est obligatoire\u202F: elle s’applique déjà sans souscription."_s);
        QCOMPARE(m_server.patch(u"/souscriptions/inconnue"_s, QJsonObject {}, m_admin).status, 404);

        // A student taken out of the year keeps its subscriptions as they were.
        QCOMPARE(m_server.post(u"/eleves/%1/sortir-annee"_s.arg(m_eleveId), {}, m_admin).status, 204);
        // Line and token are both acceptable here, so the 409 can only come from the state of the
        // enrolment. This step stays last because the student has now left the year.
        r = m_server.post(chemin, QJsonObject { { u"ligne_facturation_id"_s, cantine } }, m_admin);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.obj().value(u"code"_s).toString(), u"INSCRIPTION_SORTIE"_s);
    }

    void thePullCarriesTheSubscription()
    {
        choisirEleve(3);
        const QUrlQuery q { { u"device_id"_s, u"poste-1"_s }, { u"since"_s, u"0"_s } };
        // The cursor is taken before subscribing. Pulling from 0 at the end would also bring the
        // subscriptions of the earlier tests and break the count of one row.
        const QString curseur = m_server.get(u"/sync/pull"_s, m_admin, q).obj().value(u"cursor"_s).toString();
        const QString ligneId = etatCantine().value(u"ligne_id"_s).toString();
        const HttpReply r = m_server.post(u"/inscriptions/%1/souscriptions"_s.arg(m_inscriptionId),
            QJsonObject { { u"ligne_facturation_id"_s, ligneId } }, m_secretaire);
        QCOMPARE(r.status, 201);
        QCOMPARE(
            m_server
                .patch(u"/souscriptions/"_s + r.obj().value(u"id"_s).toString(), QJsonObject {}, m_secretaire)
                .status,
            200);
        const QJsonObject pull
            = m_server
                  .get(u"/sync/pull"_s, m_admin,
                      QUrlQuery { { u"device_id"_s, u"poste-1"_s }, { u"since"_s, curseur } })
                  .obj();
        const QJsonArray rows = pull.value(u"souscriptions_frais"_s).toArray();
        // Creating and then ending the subscription are two changes to one record, and the pull
        // gives it once, in its final state.
        QCOMPARE(rows.size(), 1);
        const QJsonObject row = rows.first().toObject();
        QCOMPARE(row.value(u"inscription_id"_s).toString(), m_inscriptionId);
        QCOMPARE(row.value(u"actif"_s).toBool(), false);
        QCOMPARE(row.value(u"date_fin"_s).toString(), u"2026-12-15"_s);
    }
};

// This main runs on QCoreApplication and needs no display. The class is declared in a .cpp file,
// so its moc output has to be included after it.
QTEST_GUILESS_MAIN(SouscriptionsTest)
#include "souscriptions_test.moc"
