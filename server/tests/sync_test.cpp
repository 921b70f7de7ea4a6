/*
 * Plays a device that worked offline: it pushes batches of mutations, pulls what changed after a
 * cursor and settles conflicts, with every outcome read from HTTP replies. The device chooses the
 * ids itself, so a later mutation in a batch can name a record that an earlier one creates.
 * Results are matched to mutations by position. The tests share one server whose data keeps
 * growing, so where exact rows or totals matter they first take a cursor or a count. Qt Test runs
 * them in the order they are declared.
 */
#include "server_harness.h"

#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// Push, pull and conflicts against the demo school, as a device that worked offline.
class SyncTest : public QObject {
    Q_OBJECT

private:
    // The fixed day keeps the demo data in step with the 2026-12-15 times written in the tests.
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s } };
    QString m_admin, m_gerant, m_secretaire;
    QString m_classeId; // a demo class with a fee scale
    // push and pull both send this id. The server tells devices apart when it judges a stale base,
    // so a test that needs a second device posts its own id directly.
    const QString m_device = u"7f0c1e52-9a55-4d0e-b1f2-5b1a3f0c0d01"_s;

    // Ids are compared as text with what the server returns, so they are generated without the
    // braces QUuid adds by default.
    static QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    // Builds the envelope of one mutation. An empty clientEntityId is sent as JSON null, not as an
    // empty text; updates, cancellations and fee scale replacements use this, as their payload
    // names the target.
    static QJsonObject mutation(const QString &cmid, const QString &entity, const QString &op,
        const QString &clientEntityId, const QJsonObject &payload)
    {
        return QJsonObject { { u"client_mutation_id"_s, cmid }, { u"entity"_s, entity }, { u"op"_s, op },
            { u"client_entity_id"_s,
                clientEntityId.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(clientEntityId) },
            { u"payload"_s, payload } };
    }

    // Returns the results in the order of the mutations. QVERIFY and QCOMPARE contain a bare
    // return by default and cannot be used in a function that returns a value, so a failed push is
    // only logged here and the caller's checks on the results must catch it.
    QJsonArray push(const QJsonArray &mutations, const QString &token = {})
    {
        const HttpReply r = m_server.post(u"/sync/push"_s,
            QJsonObject { { u"device_id"_s, m_device }, { u"mutations"_s, mutations } },
            token.isEmpty() ? m_admin : token);
        if (r.status != 200)
            qWarning() << r.status << r.body;
        return r.obj().value(u"results"_s).toArray();
    }

    // since is a cursor from an earlier pull, and "0" asks for everything. As in push, a bad
    // status is logged, so a test about the status itself must call m_server directly.
    QJsonObject pull(const QString &since, const QString &token = {})
    {
        const HttpReply r = m_server.get(u"/sync/pull"_s, token.isEmpty() ? m_admin : token,
            QUrlQuery { { u"device_id"_s, m_device }, { u"since"_s, since } });
        if (r.status != 200)
            qWarning() << r.status << r.body;
        return r.obj();
    }

    // Keeps the order of the reply and any repeated id, which the uniqueness check in the cursor
    // test depends on.
    static QStringList ids(const QJsonObject &pull, const QString &table)
    {
        QStringList out;
        for (const auto &v : pull.value(table).toArray())
            out << v.toObject().value(u"id"_s).toString();
        return out;
    }

    // The arrays a pull is expected to carry. The cursor test loops over this list, so a table
    // missing from it is not checked at all.
    static const QStringList &tables()
    {
        static const QStringList t { u"annees"_s, u"classes"_s, u"eleves"_s, u"inscriptions"_s,
            u"echeances"_s, u"paiements"_s, u"imputations"_s, u"lignes_facturation"_s,
            u"lignes_facturation_classes"_s, u"souscriptions_frais"_s };
        return t;
    }

    // Payload of an offline creation. client_inscription_id fixes the enrolment's id in advance,
    // which lets a payment in the same batch refer to it before the server has seen either.
    QJsonObject nouvelEleve(const QString &nom, const QString &inscriptionId)
    {
        return QJsonObject { { u"nom"_s, nom }, { u"prenom"_s, u"Awa"_s }, { u"classe_id"_s, m_classeId },
            { u"parent_nom"_s, QString(u"Parent "_s + nom) },
            { u"parent_telephone"_s, u"+225 05 44 33 22 11"_s }, { u"parent_lien"_s, QJsonValue::Null },
            { u"sexe"_s, u"F"_s }, { u"date_naissance"_s, QJsonValue::Null }, { u"forcer_capacite"_s, false },
            { u"client_inscription_id"_s, inscriptionId } };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_admin = m_server.jeton(kAdmin);
        m_gerant = m_server.jeton(kGerant);
        m_secretaire = m_server.jeton(kSecretaire);
        QVERIFY(!m_gerant.isEmpty() && !m_secretaire.isEmpty());
        // Takes the first class whose fee scale is ready. In a class without one, the payments
        // below might have no instalment to be allocated to, and the checks on imputations would
        // fail.
        for (const auto &c : m_server.get(u"/classes"_s, m_gerant).arr()) {
            if (c.toObject().value(u"bareme_pret"_s).toBool()) {
                m_classeId = c.toObject().value(u"id"_s).toString();
                break;
            }
        }
        QVERIFY(!m_classeId.isEmpty());
    }

    // Hostile texts are refused one mutation at a time; nothing is cut to fit.
    void hostileTextsAreRejectedNotCut()
    {
        const QString eleveId = uuid(), inscriptionId = uuid(), paiementId = uuid();
        // In order: a name holding a NUL character, a sound student, a payment on that student's
        // enrolment, and a cancellation whose reason has 301 characters. The two in the middle
        // must be applied, which shows that a refusal neither stops the batch nor undoes its
        // neighbours.
        const QJsonArray r = push({
            mutation(uuid(), u"eleve"_s, u"create"_s, uuid(), nouvelEleve(u"Nul\u0000lement"_s, uuid())),
            mutation(uuid(), u"eleve"_s, u"create"_s, eleveId, nouvelEleve(u"Sain"_s, inscriptionId)),
            mutation(uuid(), u"paiement"_s, u"create"_s, paiementId,
                QJsonObject { { u"inscription_id"_s, inscriptionId }, { u"montant"_s, 1000 },
                    { u"mode"_s, u"ESPECES"_s } }),
            mutation(uuid(), u"paiement"_s, u"annuler"_s, {},
                QJsonObject { { u"id"_s, paiementId }, { u"motif"_s, QString(301, u'x') } }),
        });
        QCOMPARE(r.size(), 4);
        const QStringList attendus { u"rejected"_s, u"applied"_s, u"applied"_s, u"rejected"_s };
        for (int i = 0; i < 4; ++i)
            QCOMPARE(r.at(i)[u"status"_s].toString(), attendus.at(i));
        QCOMPARE(r.at(0)[u"code"_s].toString(), u"VALIDATION_ERROR"_s);
        QCOMPARE(r.at(3)[u"code"_s].toString(), u"VALIDATION_ERROR"_s);
        // Had the long reason been cut and accepted, the payment would read ANNULE here.
        QCOMPARE(m_server.get(u"/inscriptions/%1/paiements"_s.arg(inscriptionId), m_admin)
                     .arr()
                     .first()[u"statut"_s]
                     .toString(),
            u"VALIDE"_s);

        // A device id longer than its column refuses the push (it was cut to 100 characters).
        for (const int taille : { 100, 101 }) {
            // With an empty list of mutations, only the length of the device id can decide: 100
            // characters give 200, and 101 give 422. It is posted directly because push would send
            // m_device and hide the status.
            const HttpReply p = m_server.post(u"/sync/push"_s,
                QJsonObject { { u"device_id"_s, QString(taille, u'd') }, { u"mutations"_s, QJsonArray {} } },
                m_gerant);
            QCOMPARE(p.status, taille == 100 ? 200 : 422);
        }
    }

    void offlineStudentAndPaymentKeepTheirIds()
    {
        const QString eleveId = uuid(), inscriptionId = uuid(), paiementId = uuid();
        // Kept in a variable because the same batch is sent three times. Building it again would
        // draw new mutation ids from uuid() and no longer be a repetition.
        const QJsonArray mutations {
            mutation(uuid(), u"eleve"_s, u"create"_s, eleveId, nouvelEleve(u"Horsligne"_s, inscriptionId)),
            mutation(uuid(), u"paiement"_s, u"create"_s, paiementId,
                QJsonObject { { u"inscription_id"_s, inscriptionId }, { u"montant"_s, 25000 },
                    { u"mode"_s, u"ESPECES"_s }, { u"reference_externe"_s, QJsonValue::Null },
                    { u"montant_remis"_s, 30000 } }),
        };
        const QJsonArray r = push(mutations);
        QCOMPARE(r.size(), 2);
        QCOMPARE(r.at(0)[u"status"_s].toString(), u"applied"_s);
        const QJsonObject eleve = r.at(0)[u"result"_s][u"eleve"_s].toObject();
        QCOMPARE(eleve.value(u"id"_s).toString(), eleveId);
        // The number is assigned by the server, not by the device: EL, two digits, a dash and four
        // digits, so EL26-0001 would fit.
        QVERIFY(QRegularExpression(u"^EL\\d\\d-\\d{4}$"_s)
                    .match(eleve.value(u"matricule"_s).toString())
                    .hasMatch());
        QCOMPARE(r.at(0)[u"result"_s][u"inscription"_s][u"id"_s].toString(), inscriptionId);
        QCOMPARE(r.at(0)[u"result"_s][u"inscription"_s][u"eleve_id"_s].toString(), eleveId);

        QCOMPARE(r.at(1)[u"status"_s].toString(), u"applied"_s);
        const QJsonObject paiement = r.at(1)[u"result"_s][u"paiement"_s].toObject();
        QCOMPARE(paiement.value(u"id"_s).toString(), paiementId);
        const QString numero = paiement.value(u"numero_recu"_s).toString();
        QVERIFY2(QRegularExpression(u"^REC-\\d{6}$"_s).match(numero).hasMatch(), qPrintable(numero));
        // 30 000 handed over for a payment of 25 000 leaves 5 000 of change.
        QCOMPARE(paiement.value(u"monnaie"_s).toInteger(), 5000);
        QVERIFY(!r.at(1)[u"result"_s][u"imputations"_s].toArray().isEmpty());

        // The same batch again: nothing is applied twice, the same records come back.
        const QJsonArray again = push(mutations);
        QCOMPARE(again.size(), 2);
        for (int i = 0; i < 2; ++i)
            QCOMPARE(again.at(i)[u"status"_s].toString(), u"duplicate"_s);
        // The same student number and receipt number show that the repetition drew no new ones.
        QCOMPARE(again.at(0)[u"result"_s][u"eleve"_s][u"matricule"_s], eleve.value(u"matricule"_s));
        QCOMPARE(again.at(1)[u"result"_s][u"paiement"_s][u"numero_recu"_s].toString(), numero);
        const HttpReply detail = m_server.get(u"/eleves/"_s + eleveId, m_secretaire);
        QCOMPARE(detail.status, 200);
        // A payment applied twice would show 50 000 here.
        QCOMPARE(detail.obj().value(u"total_paye"_s).toInteger(), 25000);
        QCOMPARE(
            m_server.get(u"/inscriptions/%1/paiements"_s.arg(inscriptionId), m_secretaire).arr().size(), 1);

        // Cancelled offline later: the pull carries the payment and its allocations reversed.
        const QString curseur = pull(u"0"_s).value(u"cursor"_s).toString();
        const QJsonArray annul = push({ mutation(uuid(), u"paiement"_s, u"annuler"_s, {},
            QJsonObject { { u"id"_s, paiementId }, { u"motif"_s, u"Doublon"_s } }) });
        QCOMPARE(annul.at(0)[u"status"_s].toString(), u"applied"_s);
        QCOMPARE(annul.at(0)[u"result"_s][u"paiement"_s][u"statut"_s].toString(), u"ANNULE"_s);
        const QJsonObject apres = pull(curseur);
        QCOMPARE(ids(apres, u"paiements"_s), QStringList { paiementId });
        // Checked first because the loop below would pass without testing anything on an empty
        // array.
        QVERIFY(!apres.value(u"imputations"_s).toArray().isEmpty());
        for (const auto &v : apres.value(u"imputations"_s).toArray()) {
            QCOMPARE(v[u"paiement_id"_s].toString(), paiementId);
            // The allocations of a cancelled payment are still sent, marked annulee, so the device
            // learns that the rows it already holds no longer count.
            QVERIFY(v[u"annulee"_s].toBool());
        }
        // A repeated creation answers the current record, not the stale one.
        QCOMPARE(push(mutations).at(1)[u"result"_s][u"paiement"_s][u"statut"_s].toString(), u"ANNULE"_s);
    }

    // A device whose online creation went through, then fell back to its outbox: the push names an
    // id already used. It answers that record as it is now (cancelled, left the year, deleted) and
    // never makes a second one, nor a second receipt.
    void anIdAlreadyUsedIsADuplicateWhateverBecameOfIt()
    {
        // Creates a student the online way: the id goes in the body and the enrolment's id is left
        // to the server. Any status but 201 gives an empty object, which the callers turn into a
        // failed check.
        const auto eleveEnLigne = [&](const QString &id, const QString &nom) {
            QJsonObject corps = nouvelEleve(nom, {});
            corps.remove(u"client_inscription_id"_s);
            corps.insert(u"id"_s, id);
            const HttpReply r = m_server.post(u"/eleves"_s, corps, m_admin);
            return r.status == 201 ? r.obj() : QJsonObject {};
        };

        // A payment collected online, then cancelled by an administrator.
        const QString paye = uuid();
        const QJsonObject detail = eleveEnLigne(paye, u"Annulepaye"_s);
        // The enrolment's id was not chosen by the device this time, so it has to be read from the
        // reply.
        const QString inscriptionId = detail[u"inscription"_s][u"id"_s].toString();
        QVERIFY(!inscriptionId.isEmpty());
        const QString paiementId = uuid();
        // Kept without an id because the two routes carry it differently: the online request has
        // it in the body, the pushed mutation in client_entity_id.
        const QJsonObject corpsPaiement { { u"inscription_id"_s, inscriptionId }, { u"montant"_s, 15000 },
            { u"mode"_s, u"ESPECES"_s } };
        QJsonObject enLigne = corpsPaiement;
        enLigne.insert(u"id"_s, paiementId);
        const HttpReply encaisse = m_server.post(u"/paiements"_s, enLigne, m_admin);
        QCOMPARE(encaisse.status, 201);
        const QString numero = encaisse.obj()[u"paiement"_s][u"numero_recu"_s].toString();
        QCOMPARE(m_server
                     .post(u"/paiements/%1/annuler"_s.arg(paiementId),
                         QJsonObject { { u"motif"_s, u"Erreur de saisie"_s } }, m_admin)
                     .status,
            200);

        // A student who left the year, and one deleted.
        const QString sorti = uuid(), supprime = uuid();
        const QString matriculeSorti = eleveEnLigne(sorti, u"Sortie"_s)[u"eleve"_s][u"matricule"_s].toString();
        QVERIFY(!matriculeSorti.isEmpty());
        QCOMPARE(m_server.post(u"/eleves/%1/sortir-annee"_s.arg(sorti), QJsonObject {}, m_admin).status, 204);
        QVERIFY(!eleveEnLigne(supprime, u"Supprimee"_s).isEmpty());
        QCOMPARE(m_server.del(u"/eleves/"_s + supprime, m_admin).status, 204);
        // Counted after the departure and the deletion but before the push, so a student created
        // again by the push would raise it. total comes from the server and is not the length of
        // the page.
        const int eleves = m_server.get(u"/eleves"_s, m_admin, QUrlQuery { { u"page_size"_s, u"100"_s } })
                               .obj()[u"total"_s]
                               .toInt();

        // Each mutation id is new here, unlike in the repeated batch of the previous test. The
        // server can only recognise these as duplicates by the id of the student or payment.
        const QJsonArray r = push({
            mutation(uuid(), u"paiement"_s, u"create"_s, paiementId, corpsPaiement),
            mutation(uuid(), u"eleve"_s, u"create"_s, sorti, nouvelEleve(u"Sortie"_s, uuid())),
            mutation(uuid(), u"eleve"_s, u"create"_s, supprime, nouvelEleve(u"Supprimee"_s, uuid())),
        });
        QCOMPARE(r.size(), 3);
        for (const auto &v : r)
            QCOMPARE(v[u"status"_s].toString(), u"duplicate"_s);
        const QJsonObject paiement = r.at(0)[u"result"_s][u"paiement"_s].toObject();
        QCOMPARE(paiement[u"id"_s].toString(), paiementId);
        QCOMPARE(paiement[u"numero_recu"_s].toString(), numero);
        QCOMPARE(paiement[u"statut"_s].toString(), u"ANNULE"_s);
        // remap tells the device which id to use for its record; here it is the one it sent.
        QCOMPARE(r.at(0)[u"remap"_s][u"paiement_id"_s].toString(), paiementId);
        const QJsonArray historique = m_server.get(u"/inscriptions/%1/paiements"_s.arg(inscriptionId), m_admin).arr();
        // One row, still cancelled: the pushed copy neither added a payment nor revived the old
        // one.
        QCOMPARE(historique.size(), 1);
        QCOMPARE(historique.first()[u"statut"_s].toString(), u"ANNULE"_s);
        // A cancelled payment does not count as paid. A second one created by the push would show
        // 15 000.
        QCOMPARE(m_server.get(u"/eleves/"_s + paye, m_admin).obj()[u"total_paye"_s].toInteger(), 0);

        // The old number comes back with the enrolment still SORTI, even though the push proposed
        // a new enrolment id.
        QCOMPARE(r.at(1)[u"result"_s][u"eleve"_s][u"matricule"_s].toString(), matriculeSorti);
        QCOMPARE(r.at(1)[u"result"_s][u"inscription"_s][u"statut"_s].toString(), u"SORTI"_s);
        // Answering duplicate for a deleted student must not bring it back.
        QCOMPARE(m_server.get(u"/eleves/"_s + supprime, m_admin).status, 404);
        QCOMPARE(m_server.get(u"/eleves"_s, m_admin, QUrlQuery { { u"page_size"_s, u"100"_s } })
                     .obj()[u"total"_s]
                     .toInt(),
            eleves);
    }

    void pullSinceACursorReturnsOnlyLaterChanges()
    {
        const QJsonObject tout = pull(u"0"_s);
        const QString c0 = tout.value(u"cursor"_s).toString();
        // toLongLong gives 0 for text that is not a number, so this also checks that the cursor is
        // numeric.
        QVERIFY(c0.toLongLong() > 0);
        // A lower bound, because the tests that ran before have added students of their own.
        QVERIFY(ids(tout, u"eleves"_s).size() >= 150);
        {
            const QStringList e = ids(tout, u"eleves"_s);
            // A set drops repeated ids, so equal sizes mean that no student comes twice in one
            // pull.
            QCOMPARE(e.size(), QSet<QString>(e.cbegin(), e.cend()).size());
        }
        QVERIFY(!tout.value(u"paiements"_s).toArray().isEmpty());
        // Every row carries its id, its time and the keys the device indexes.
        const QHash<QString, QStringList> cles { { u"inscriptions"_s, { u"eleve_id"_s, u"classe_id"_s } },
            { u"echeances"_s, { u"classe_id"_s } },
            { u"paiements"_s, { u"inscription_id"_s, u"numero_recu"_s } },
            { u"imputations"_s, { u"paiement_id"_s } } };
        for (const QString &t : tables()) {
            // A missing table would read as an empty array and slip through the loop below, so its
            // presence is checked on its own.
            QVERIFY2(tout.value(t).isArray(), qPrintable(t));
            for (const auto &v : tout.value(t).toArray()) {
                // isString refuses both a missing key and a null. The extra keys below need only
                // be present, so a null value is accepted for them.
                QVERIFY2(v[u"id"_s].isString() && v[u"updated_at"_s].isString(), qPrintable(t));
                for (const QString &k : cles.value(t))
                    QVERIFY2(v.toObject().contains(k), qPrintable(t + u'.' + k));
            }
        }

        // With nothing changed since, the cursor must stay the same and the tables stay empty.
        const QJsonObject rien = pull(c0);
        QCOMPARE(rien.value(u"cursor"_s).toString(), c0);
        for (const QString &t : tables())
            QVERIFY2(rien.value(t).toArray().isEmpty(), qPrintable(t));

        const QString eleveId = ids(tout, u"eleves"_s).constLast();
        // Changes one field of one student, so the next pull can be checked for that single row
        // and for silence in every other table.
        QCOMPARE(m_server
                     .patch(u"/eleves/"_s + eleveId, QJsonObject { { u"parent_lien"_s, u"Tante"_s } },
                         m_secretaire)
                     .status,
            200);
        const QJsonObject apres = pull(c0);
        // Compared as numbers because text order is wrong once the lengths differ: "1000" sorts
        // before "999".
        QVERIFY(apres.value(u"cursor"_s).toString().toLongLong() > c0.toLongLong());
        QCOMPARE(ids(apres, u"eleves"_s), QStringList { eleveId });
        QCOMPARE(apres.value(u"eleves"_s)[0][u"parent_lien"_s].toString(), u"Tante"_s);
        for (const QString &t : tables()) {
            if (t != u"eleves"_s)
                QVERIFY2(apres.value(t).toArray().isEmpty(), qPrintable(t));
        }

        // Text that is not a number is an error, while the well-formed but far too large cursor
        // below gets a full pull. Treated as an ordinary cursor, that one would bring no students
        // at all.
        QCOMPARE(m_server.get(u"/sync/pull"_s, m_gerant, QUrlQuery { { u"since"_s, u"abc"_s } }).status, 400);
        // A cursor from another server's history starts over.
        QVERIFY(ids(pull(u"99999999"_s), u"eleves"_s).size() >= 150);
    }

    void staleUpdateIsAConflictUntilResolved()
    {
        const QJsonObject tout = pull(u"0"_s);
        const QJsonObject eleve = tout.value(u"eleves"_s).toArray().first().toObject();
        const QString id = eleve.value(u"id"_s).toString();
        // The stamp of the copy the device holds. The short wait that follows keeps the server's
        // own edit from falling in the same millisecond, where the two stamps could be equal and
        // the conflict go unseen.
        const QString base = eleve.value(u"updated_at"_s).toString();
        // The server's copy changes after the device took its own.
        QTest::qWait(5);
        QCOMPARE(m_server.patch(u"/eleves/"_s + id, QJsonObject { { u"nom"_s, u"Serveur"_s } }, m_secretaire)
                     .status,
            200);

        // The device's edit starts from the row it pulled and carries base, the stamp from before
        // the server's change. That old base makes it a conflict, although the mutation itself is
        // well formed.
        QJsonObject local = eleve;
        local.insert(u"nom"_s, u"Local"_s);
        local.insert(u"date_naissance"_s, QJsonValue::Null);
        local.insert(u"base_updated_at"_s, base);
        local.insert(u"updated_at"_s, u"2026-12-15T10:00:00.000Z"_s);
        const QString cmid = uuid();
        // Kept so that exactly the same mutation can be sent twice.
        const QJsonObject m = mutation(cmid, u"eleve"_s, u"update"_s, {}, local);
        const QJsonArray r = push({ m });
        QCOMPARE(r.at(0)[u"status"_s].toString(), u"conflict"_s);
        QVERIFY(!r.at(0)[u"error"_s].toString().isEmpty());
        // The refused edit must leave the server's name untouched until someone decides.
        QCOMPARE(m_server.get(u"/eleves/"_s + id, m_secretaire).obj()[u"eleve"_s][u"nom"_s].toString(),
            u"Serveur"_s);
        // Sending it again gives the same answer, and the count of one conflict below shows that
        // no second one was recorded.
        QCOMPARE(push({ m }).at(0)[u"status"_s].toString(), u"conflict"_s);

        const QJsonObject p = pull(u"0"_s);
        const QString curseur = p.value(u"cursor"_s).toString();
        const QJsonArray conflits = p.value(u"conflicts"_s).toArray();
        // Expects no other open conflict. The test after this one leaves a conflict unresolved, so
        // running it first could raise this count.
        QCOMPARE(conflits.size(), 1);
        const QJsonObject c = conflits.first().toObject();
        QCOMPARE(c.value(u"client_mutation_id"_s).toString(), cmid);
        QCOMPARE(c.value(u"entity"_s).toString(), u"eleve"_s);
        QVERIFY(!c.value(u"reason"_s).toString().isEmpty());
        const QString conflitId = c.value(u"id"_s).toString();
        // Still listed by the next pulls, whatever the cursor.
        QCOMPARE(pull(curseur).value(u"conflicts"_s).toArray().size(), 1);

        const QString chemin = u"/sync/conflicts/%1/resolve"_s.arg(conflitId);
        // An unknown resolution is refused and leaves the conflict open, since keep_server still
        // succeeds on it further down.
        QCOMPARE(
            m_server.post(chemin, QJsonObject { { u"resolution"_s, u"garder"_s } }, m_admin).status, 422);
        QCOMPARE(m_server
                     .post(u"/sync/conflicts/inconnu/resolve"_s,
                         QJsonObject { { u"resolution"_s, u"keep_server"_s } }, m_admin)
                     .status,
            404);
        QCOMPARE(
            m_server.post(chemin, QJsonObject { { u"resolution"_s, u"keep_server"_s } }, m_admin).status,
            200);
        // This cursor was taken after the server's edit, so the student would not normally be sent
        // again. The row comes back because of the resolution, and the device needs it to replace
        // its own version.
        const QJsonObject apres = pull(curseur);
        QVERIFY(apres.value(u"conflicts"_s).toArray().isEmpty());
        // The server's version comes back to the device over its local copy.
        QCOMPARE(ids(apres, u"eleves"_s), QStringList { id });
        QCOMPARE(apres.value(u"eleves"_s)[0][u"nom"_s].toString(), u"Serveur"_s);

        // A copy taken after the server's change goes through; the birth date is left alone.
        QJsonObject frais = apres.value(u"eleves"_s)[0].toObject();
        // Remembered because the update below sends a null birth date, which must not erase the
        // stored one.
        const QJsonValue naissance = frais.value(u"date_naissance"_s);
        // The base now equals the stamp of the server's current row, which is the only thing that
        // separates this update from the refused one.
        frais.insert(u"base_updated_at"_s, frais.value(u"updated_at"_s));
        frais.insert(u"nom"_s, u"Local"_s);
        frais.insert(u"date_naissance"_s, QJsonValue::Null);
        const QJsonArray ok = push({ mutation(uuid(), u"eleve"_s, u"update"_s, {}, frais) });
        QCOMPARE(ok.at(0)[u"status"_s].toString(), u"applied"_s);
        QCOMPARE(ok.at(0)[u"result"_s][u"eleve"_s][u"nom"_s].toString(), u"Local"_s);
        QCOMPARE(ok.at(0)[u"result"_s][u"eleve"_s][u"date_naissance"_s], naissance);
    }

    void offlineEditsOfAnOfflineCreationAreNoConflict()
    {
        // Created, then edited twice, all offline: each base is the device's own local time,
        // older than the server's stamps once pushed.
        const QString eleveId = uuid(), inscriptionId = uuid();
        QJsonObject local = nouvelEleve(u"Deuxfois"_s, inscriptionId);
        // Builds an update with a chosen base and local time. Only the first name varies, so the
        // last reply shows which edit won.
        const auto edition = [&](const QString &prenom, const QString &base, const QString &at) {
            QJsonObject p { { u"id"_s, eleveId }, { u"nom"_s, u"Deuxfois"_s }, { u"prenom"_s, prenom },
                { u"parent_nom"_s, u"Parent Deuxfois"_s },
                { u"parent_telephone"_s, u"+225 05 44 33 22 11"_s }, { u"base_updated_at"_s, base },
                { u"updated_at"_s, at } };
            return mutation(uuid(), u"eleve"_s, u"update"_s, {}, p);
        };
        // The local times form a chain: the first edit goes from 08:00 to 08:05, and the second
        // takes 08:05 as its base and ends at 08:06. Breaking a link would test something else.
        const QJsonArray r = push({ mutation(uuid(), u"eleve"_s, u"create"_s, eleveId, local),
            edition(u"Binta"_s, u"2026-12-15T08:00:00.000Z"_s, u"2026-12-15T08:05:00.000Z"_s),
            edition(u"Bintou"_s, u"2026-12-15T08:05:00.000Z"_s, u"2026-12-15T08:06:00.000Z"_s) });
        QCOMPARE(r.size(), 3);
        for (const auto &v : r)
            QCOMPARE(v[u"status"_s].toString(), u"applied"_s);
        QCOMPARE(r.at(2)[u"result"_s][u"eleve"_s][u"prenom"_s].toString(), u"Bintou"_s);

        // Another device holding an older copy is in conflict.
        QJsonObject autre = edition(u"Autre"_s, u"2026-12-15T08:05:00.000Z"_s, u"2026-12-15T08:07:00.000Z"_s);
        // Posted directly because push would send m_device. The base of 08:05 was accepted above
        // from the device that wrote that time itself; coming from autre-poste, the same base is a
        // conflict.
        const HttpReply a = m_server.post(u"/sync/push"_s,
            QJsonObject { { u"device_id"_s, u"autre-poste"_s }, { u"mutations"_s, QJsonArray { autre } } },
            m_secretaire);
        QCOMPARE(a.obj()[u"results"_s][0][u"status"_s].toString(), u"conflict"_s);
    }

    void offlineClassAndFeeScaleKeepTheirIds()
    {
        const QString classeId = uuid();
        // The year's id comes from a pull, as it would on the device.
        const QString annee = pull(u"0"_s).value(u"annees"_s)[0][u"id"_s].toString();
        const QStringList echeances { uuid(), uuid(), uuid() };
        // i selects the id and also gives ordre, which is i + 1, so the three calls must use 0, 1
        // and 2.
        const auto ech
            = [&](int i, const QString &type, const QString &libelle, qint64 montant, const QString &date) {
                  return QJsonObject { { u"id"_s, echeances.at(i) }, { u"classe_id"_s, classeId },
                      { u"ordre"_s, i + 1 }, { u"type"_s, type }, { u"libelle"_s, libelle },
                      { u"montant"_s, montant }, { u"date_limite"_s, date },
                      { u"updated_at"_s, u"2026-12-15T09:00:00.000Z"_s } };
              };
        // The order matters: the fee scale needs the class created just before it, and the update
        // renames that same class. All three must succeed in one push.
        const QJsonArray r = push({
            mutation(uuid(), u"classe"_s, u"create"_s, classeId,
                QJsonObject { { u"annee_id"_s, annee }, { u"nom"_s, u"Terminale Hors Ligne"_s },
                    { u"niveau"_s, QJsonValue::Null }, { u"capacite"_s, 30 } }),
            mutation(uuid(), u"echeances"_s, u"replace"_s, {},
                QJsonObject { { u"classe_id"_s, classeId },
                    { u"echeances"_s,
                        QJsonArray { ech(0, u"SCOLARITE"_s, u"1re tranche"_s, 40000, u"2026-10-15"_s),
                            ech(1, u"INSCRIPTION"_s, u"Inscription"_s, 15000, u"2026-09-15"_s),
                            ech(2, u"SCOLARITE"_s, u"2e tranche"_s, 40000, u"2027-01-15"_s) } } }),
            mutation(uuid(), u"classe"_s, u"update"_s, {},
                QJsonObject { { u"id"_s, classeId }, { u"nom"_s, u"Terminale HL"_s }, { u"capacite"_s, 0 } }),
        });
        QCOMPARE(r.size(), 3);
        for (const auto &v : r)
            QCOMPARE(v[u"status"_s].toString(), u"applied"_s);
        QCOMPARE(r.at(0)[u"result"_s][u"classe"_s][u"id"_s].toString(), classeId);
        // Both lists are sorted before comparing, so only the set of ids counts and not the order
        // in which the server returns the instalments.
        QStringList recus;
        for (const auto &e : r.at(1)[u"result"_s][u"echeances"_s].toArray()) {
            recus << e[u"id"_s].toString();
            QCOMPARE(e[u"classe_id"_s].toString(), classeId);
        }
        recus.sort();
        QStringList attendus = echeances;
        attendus.sort();
        QCOMPARE(recus, attendus);
        const QJsonObject classe = r.at(2)[u"result"_s][u"classe"_s].toObject();
        QCOMPARE(classe.value(u"nom"_s).toString(), u"Terminale HL"_s);
        // A capacity of 0 sent by the device comes back as null, not as zero places.
        QVERIFY(classe.value(u"capacite"_s).isNull());
        const QJsonObject serveur = m_server.get(u"/classes/"_s + classeId, m_gerant).obj();
        QVERIFY(serveur.value(u"bareme_pret"_s).toBool());
        // The three instalments add up: 40 000 + 15 000 + 40 000 = 95 000.
        QCOMPARE(serveur.value(u"total_annee"_s).toInteger(), 95000);

        // Money collected offline is kept even when nothing is left to allocate: an online
        // collection would be refused, but this one was already received.
        const QString inscriptionId = uuid();
        QJsonObject eleve = nouvelEleve(u"Soldee"_s, inscriptionId);
        // Replaces the demo class set by nouvelEleve, so that what the student owes is the 95 000
        // of the scale created above.
        eleve.insert(u"classe_id"_s, classeId);
        // Each call draws a new mutation id and a new payment id, so the two payments are distinct
        // even though their reference is the same.
        const auto paiement = [&](qint64 montant) {
            return mutation(uuid(), u"paiement"_s, u"create"_s, uuid(),
                QJsonObject { { u"inscription_id"_s, inscriptionId }, { u"montant"_s, montant },
                    { u"mode"_s, u"MOBILE_MONEY"_s }, { u"reference_externe"_s, u"MP123"_s },
                    { u"montant_remis"_s, QJsonValue::Null } });
        };
        const QJsonArray p = push(
            { mutation(uuid(), u"eleve"_s, u"create"_s, uuid(), eleve), paiement(100000), paiement(1000) });
        QCOMPARE(p.size(), 3);
        for (const auto &v : p)
            QCOMPARE(v[u"status"_s].toString(), u"applied"_s);
        // 100 000 paid against 95 000 owed leaves 5 000 too much.
        QCOMPARE(p.at(1)[u"result"_s][u"trop_percu"_s].toInteger(), 5000);
        QVERIFY(p.at(2)[u"result"_s][u"imputations"_s].toArray().isEmpty());
        // trop_percu is the running excess of the enrolment and not that of one payment: the
        // earlier 5 000 plus this whole 1 000, of which nothing could be allocated, make 6 000.
        QCOMPARE(p.at(2)[u"result"_s][u"trop_percu"_s].toInteger(), 6000);
        const HttpReply enLigne = m_server.post(u"/paiements"_s,
            QJsonObject {
                { u"inscription_id"_s, inscriptionId }, { u"montant"_s, 1000 }, { u"mode"_s, u"ESPECES"_s } },
            m_secretaire);
        QCOMPARE(enLigne.code(), u"IMPUTATION_IMPOSSIBLE"_s);
    }

    void refusalsAreAnsweredInOrderAndRetried()
    {
        const QString cmidRefus = uuid();
        // In order: a payment on an enrolment that does not exist, an entity the sync does not
        // accept, and a valid class. The class comes last to show that two refusals do not stop
        // the batch, and it is accepted without an annee_id.
        const QJsonArray mutations {
            mutation(cmidRefus, u"paiement"_s, u"create"_s, uuid(),
                QJsonObject { { u"inscription_id"_s, u"inconnue"_s }, { u"montant"_s, 1000 },
                    { u"mode"_s, u"ESPECES"_s } }),
            mutation(uuid(), u"bulletin"_s, u"create"_s, {}, QJsonObject {}),
            mutation(uuid(), u"classe"_s, u"create"_s, uuid(),
                QJsonObject { { u"nom"_s, u"Classe après refus"_s } }),
        };
        const QJsonArray r = push(mutations);
        QCOMPARE(r.size(), 3);
        QCOMPARE(r.at(0)[u"status"_s].toString(), u"rejected"_s);
        QCOMPARE(r.at(1)[u"status"_s].toString(), u"rejected"_s);
        QCOMPARE(r.at(2)[u"status"_s].toString(), u"applied"_s);
        QVERIFY(!r.at(0)[u"error"_s].toString().isEmpty());
        QVERIFY(!r.at(1)[u"error"_s].toString().isEmpty());
        // A refused mutation is not remembered: sent again, it is tried again.
        QCOMPARE(push({ mutations.at(0) }).at(0)[u"status"_s].toString(), u"rejected"_s);

        // The secretary may collect payments but not create classes.
        const QJsonArray droits = push({ mutation(uuid(), u"classe"_s, u"create"_s, uuid(),
                                           QJsonObject { { u"nom"_s, u"Interdite"_s } }) },
            m_secretaire);
        // A missing right is reported in the result of the mutation concerned, with its own code,
        // and not as a refusal of the whole push.
        QCOMPARE(droits.at(0)[u"status"_s].toString(), u"rejected"_s);
        QCOMPARE(droits.at(0)[u"code"_s].toString(), u"ACCES_REFUSE"_s);
        // What the secretary pulls leaves out nothing she may read.
        QVERIFY(!pull(u"0"_s, m_secretaire).value(u"paiements"_s).toArray().isEmpty());
        // The mutations key is absent here, which is refused; an empty array was accepted with 200
        // in the test on hostile texts.
        QCOMPARE(
            m_server.post(u"/sync/push"_s, QJsonObject { { u"device_id"_s, m_device } }, m_gerant).status,
            422);
    }
};

// Starts the tests in declaration order, which the conflict count above relies on. The moc output
// must follow because the class is declared in this .cpp file.
QTEST_MAIN(SyncTest)
#include "sync_test.moc"
