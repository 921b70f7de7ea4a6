/*
 * Checks over HTTP how each cashier's payments and cancellations gather in an open period until a
 * closing turns them into a fixed report. The setup slot signs in five accounts, picks enrolments
 * with enough left to pay and closes what the demo data had left open for two of them. The tests
 * then share one server and depend on their declaration order: the payments made by the first are
 * what the refusals are measured against and what the next test closes. A second cashier serves
 * for isolation between tills and for the race between a payment and a closing.
 */
#include "server_harness.h"

#include <QSet>
#include <QUuid>
#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// The till of each cashier: what a period holds around closings and cancellations, the closing's
// checks, its repetition, and who sees which closings.
class CaisseTest : public QObject {
    Q_OBJECT

private:
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s } };
    // Access tokens, one per account. The two secretaries and the first administrator belong to
    // the school under test; the last administrator belongs to another one and must not see its
    // closings.
    QString m_admin, m_gerant, m_secretaire, m_secretaire2, m_adminBaobabs;
    // User ids of the two cashiers, needed to filter closings and to check whose they are, since a
    // token does not give them directly.
    QString m_idSecretaire, m_idSecretaire2;
    QStringList m_inscriptions; // enrolments that still owe enough for many small payments

    // Ids are chosen by the client for closings and some payments, in the plain form without
    // braces.
    static QString uuid() { return QUuid::createUuid().toString(QUuid::WithoutBraces); }

    // Goes through the whole first sign-in: the administrator creates the account, the temporary
    // password opens a session, and that session changes the password. The token from before the
    // change is the one returned. A failure at any step gives an empty string, which initTestCase
    // checks.
    QString nouveauCompte(const QString &role)
    {
        const HttpReply c = m_server.post(u"/utilisateurs"_s,
            QJsonObject { { u"nom_complet"_s, u"Awa Caisse"_s }, { u"role"_s, role } }, m_admin);
        if (c.status != 201)
            return {};
        const QString matricule = c.obj()[u"matricule"_s].toString();
        const QString provisoire = c.obj()[u"mot_de_passe_temporaire"_s].toString();
        const QString access = m_server.login(matricule, provisoire).obj()[u"access"_s].toString();
        const HttpReply m = m_server.post(u"/auth/changer-mot-de-passe"_s,
            QJsonObject {
                { u"ancien_mot_de_passe"_s, provisoire }, { u"nouveau_mot_de_passe"_s, kMotDePasse } },
            access);
        return m.status == 200 ? access : QString();
    }

    // Records a payment and returns the payment part of the reply. rang picks the enrolment and
    // wraps around the list, so any non-negative rank works once the list is filled. A refusal is
    // only logged, and the caller then reads empty ids from the result.
    QJsonObject payer(const QString &jeton, qint64 montant, const QString &mode = u"ESPECES"_s,
        const QString &reference = {}, int rang = 0)
    {
        QJsonObject corps { { u"inscription_id"_s, m_inscriptions.at(rang % m_inscriptions.size()) },
            { u"montant"_s, montant }, { u"mode"_s, mode } };
        // The reference is sent only when there is one, so cash payments go without the field.
        if (!reference.isEmpty())
            corps.insert(u"reference_externe"_s, reference);
        const HttpReply r = m_server.post(u"/paiements"_s, corps, jeton);
        if (r.status != 201)
            qWarning() << r.status << r.body;
        return r.obj()[u"paiement"_s].toObject();
    }

    // The administrator cancels, whoever took the payment. The tests rely on the cancellation
    // landing in the till of the cashier who collected it, not in the administrator's.
    void annuler(const QString &paiementId, const QString &motif = u"Erreur de saisie"_s)
    {
        const HttpReply r = m_server.post(
            u"/paiements/%1/annuler"_s.arg(paiementId), QJsonObject { { u"motif"_s, motif } }, m_admin);
        QCOMPARE(r.status, 200);
    }

    QJsonObject periode(const QString &jeton)
    {
        const HttpReply r = m_server.get(u"/caisse/periode-ouverte"_s, jeton);
        if (r.status != 200)
            qWarning() << r.status << r.body;
        return r.obj();
    }

    // Sends a closing and returns the reply unjudged, since callers expect refusals as well as
    // successes. The default id is evaluated at each call, so every closing gets a new one unless
    // the caller passes an id to repeat a request. The comment and the breakdown are left out when
    // not given.
    HttpReply cloturer(const QString &jeton, qint64 comptees, const QString &commentaire = {},
        const QJsonValue &detail = QJsonValue::Undefined, const QString &id = uuid())
    {
        QJsonObject corps { { u"id"_s, id }, { u"especes_comptees"_s, comptees } };
        if (!commentaire.isEmpty())
            corps.insert(u"commentaire"_s, commentaire);
        if (!detail.isUndefined())
            corps.insert(u"detail_especes"_s, detail);
        return m_server.post(u"/caisse/clotures"_s, corps, jeton);
    }

    // Closes whatever the cashier's period holds, the count being right.
    void solder(const QString &jeton)
    {
        const QJsonObject p = periode(jeton);
        // A period with neither payments nor cancellations cannot be closed, so there is nothing
        // to do. A period holding only cancellations still has to be closed.
        if (p[u"paiements"_s].toArray().isEmpty() && p[u"annulations"_s].toArray().isEmpty())
            return;
        // Expected cash can be negative when cancellations of earlier payments exceed what was
        // collected, but a negative count is refused. With -500 expected, 0 is counted, and the
        // comment is there to justify the difference of 500.
        const HttpReply r
            = cloturer(jeton, qMax<qint64>(0, p[u"attendu_especes"_s].toInteger()), u"Reprise"_s);
        QCOMPARE(r.status, 201);
    }

    // Gathers one field of each line as a set, so comparisons ignore the order in which the server
    // lists them. cle selects another field than the id, such as the user or the audited entity.
    static QSet<QString> ids(const QJsonArray &lignes, const QString &cle = u"id"_s)
    {
        QSet<QString> out;
        for (const auto &v : lignes)
            out.insert(v.toObject()[cle].toString());
        return out;
    }

    // Returns the totals of one payment mode, or an empty object when the mode is not listed.
    static QJsonObject totalDuMode(const QJsonObject &o, const QString &mode)
    {
        for (const auto &v : o[u"totaux_par_mode"_s].toArray()) {
            if (v.toObject()[u"mode"_s].toString() == mode)
                return v.toObject();
        }
        return {};
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_admin = m_server.jeton(kAdmin, kEtab1);
        m_gerant = m_server.jeton(kGerant);
        m_secretaire = m_server.jeton(kSecretaire);
        m_adminBaobabs = m_server.jeton(kAdmin, kEtab2);
        // A freshly created cashier has no history, so this till starts empty without being
        // settled.
        m_secretaire2 = nouveauCompte(u"SECRETAIRE"_s);
        QVERIFY(
            !m_admin.isEmpty() && !m_gerant.isEmpty() && !m_secretaire.isEmpty() && !m_secretaire2.isEmpty());
        // The open period names its owner, which makes it a handy source for the user ids.
        m_idSecretaire = periode(m_secretaire)[u"utilisateur_id"_s].toString();
        m_idSecretaire2 = periode(m_secretaire2)[u"utilisateur_id"_s].toString();
        QVERIFY(!m_idSecretaire.isEmpty() && m_idSecretaire != m_idSecretaire2);

        const HttpReply e = m_server.get(u"/eleves"_s, m_admin, QUrlQuery { { u"limit"_s, u"200"_s } });
        for (const auto &v : e.obj()[u"items"_s].toArray()) {
            // The tests put a few thousand at most on one enrolment, for instance 5000, 1000 and
            // 5000 on the first besides the small payments of the race, so 100000 left to pay
            // leaves a wide margin against overpayment.
            if (v.toObject()[u"reste_a_payer"_s].toInteger() >= 100000)
                m_inscriptions << v.toObject()[u"inscription_id"_s].toString();
        }
        // Three are required because the first test pays on ranks 0, 1 and 2 and wants three
        // different enrolments. The start of the reply is shown on failure.
        QVERIFY2(m_inscriptions.size() >= 3, e.body.left(300).constData());
        // The demo's own payments are its cashiers' first periods: closed, the tests start clean.
        solder(m_secretaire);
        solder(m_admin);
    }

    // Three payments and a cancellation: the period lists them with the receipt's details, totals by
    // mode, and expects the cash collected less the cash cancelled. Another cashier's period is apart.
    void periodHoldsTheCashiersPaymentsAndCancellations()
    {
        const QJsonObject especes = payer(m_secretaire, 5000);
        const QJsonObject mobile = payer(m_secretaire, 3000, u"MOBILE_MONEY"_s, u"MP-2612-88"_s, 1);
        const QJsonObject cheque = payer(m_secretaire, 2000, u"CHEQUE"_s, u"CHQ 0042"_s, 2);
        const QJsonObject autre = payer(m_secretaire2, 1000);
        // The mobile payment goes, leaving 5000 in cash and 2000 by cheque.
        annuler(mobile[u"id"_s].toString());

        const QJsonObject p = periode(m_secretaire);
        // The cancelled payment stays in the list of payments: a cancellation adds a line of its
        // own and does not remove the original.
        QCOMPARE(ids(p[u"paiements"_s].toArray()),
            (QSet<QString> {
                especes[u"id"_s].toString(), mobile[u"id"_s].toString(), cheque[u"id"_s].toString() }));
        const QJsonArray annulations = p[u"annulations"_s].toArray();
        QCOMPARE(annulations.size(), 1);
        QCOMPARE(annulations[0][u"paiement_id"_s].toString(), mobile[u"id"_s].toString());
        QCOMPARE(annulations[0][u"montant"_s].toInteger(), -3000);
        // False because the payment and its cancellation fall in the same open period.
        // closingAndTheNextPeriod covers the other case.
        QCOMPARE(annulations[0][u"de_periode_close"_s].toBool(), false);
        // Only cash is expected in the till: the cheque of 2000 does not count, and the mobile
        // payment would not have counted even without its cancellation.
        QCOMPARE(p[u"attendu_especes"_s].toInteger(), 5000);
        // 3000 collected less 3000 cancelled leaves nothing net for this mode.
        QCOMPARE(totalDuMode(p, u"MOBILE_MONEY"_s)[u"net"_s].toInteger(), 0);
        QCOMPARE(totalDuMode(p, u"CHEQUE"_s)[u"encaisse"_s].toInteger(), 2000);
        // Four modes are listed although only three were used, so the list does not shrink to the
        // modes of the period.
        QCOMPARE(p[u"totaux_par_mode"_s].toArray().size(), 4);
        QVERIFY(!p[u"debut"_s].toString().isEmpty());
        for (const auto &v : p[u"paiements"_s].toArray()) {
            const QJsonObject l = v.toObject();
            QVERIFY(l[u"numero_recu"_s].toString().startsWith(u"REC-"_s));
            QVERIFY(!l[u"eleve"_s].toString().isEmpty() && !l[u"classe"_s].toString().isEmpty());
            if (l[u"id"_s] == cheque[u"id"_s])
                QCOMPARE(l[u"reference_externe"_s].toString(), u"CHQ 0042"_s);
        }

        const QJsonObject p2 = periode(m_secretaire2);
        QCOMPARE(ids(p2[u"paiements"_s].toArray()), QSet<QString> { autre[u"id"_s].toString() });
        // The second cashier's 1000 was paid on the same enrolment as the first cashier's cash, so
        // periods are split by who collected and not by student.
        QCOMPARE(p2[u"attendu_especes"_s].toInteger(), 1000);
    }

    void closingRefusals_data()
    {
        // Each row holds a request body, the status expected and the field that must be blamed.
        // All of them are sent against the period left open by the previous test, where 5000 in
        // cash is expected, so a count of 5000 is right and any fault lies elsewhere.
        QTest::addColumn<QJsonObject>("corps");
        QTest::addColumn<int>("statut");
        QTest::addColumn<QString>("champ");
        const auto c = [](qint64 comptees) {
            return QJsonObject { { u"id"_s, uuid() }, { u"especes_comptees"_s, comptees } };
        };
        // 4500 counted for 5000 expected is 500 short, and a difference in either direction needs
        // an explanation.
        QTest::newRow("shortage without comment") << c(4500) << 422 << u"commentaire"_s;
        QTest::newRow("surplus with a blank comment") << QJsonObject { { u"id"_s, uuid() },
            { u"especes_comptees"_s, 5500 }, { u"commentaire"_s, u"   "_s } }
                                                      << 422 << u"commentaire"_s;
        QJsonObject faux = c(5000);
        // Two notes of 2000 make 4000, not the 5000 declared.
        faux.insert(u"detail_especes"_s, QJsonObject { { u"2000"_s, 2 } });
        QTest::newRow("denominations not summing to the count") << faux << 422 << u"detail_especes"_s;
        QJsonObject inconnue = c(5000);
        // Two times 2500 does make 5000, so only the denomination itself can be refused.
        inconnue.insert(u"detail_especes"_s, QJsonObject { { u"2500"_s, 2 } });
        QTest::newRow("unknown denomination") << inconnue << 422 << u"detail_especes"_s;
        QJsonObject negatif = c(5000);
        // One 10000 less one 5000 also sums to 5000, which a check of the sum alone would let
        // through.
        negatif.insert(u"detail_especes"_s, QJsonObject { { u"10000"_s, 1 }, { u"5000"_s, -1 } });
        QTest::newRow("negative count") << negatif << 422 << u"detail_especes"_s;
        QTest::newRow("negative cash") << c(-5) << 422 << u"especes_comptees"_s;
        QTest::newRow("no count") << QJsonObject { { u"id"_s, uuid() } } << 422 << u"especes_comptees"_s;
        QTest::newRow("no id") << QJsonObject { { u"especes_comptees"_s, 5000 } } << 422 << u"id"_s;
        // A malformed id is answered with 400 instead of 422 and no field is looked for, hence the
        // empty name.
        QTest::newRow("id not a UUID")
            << QJsonObject { { u"id"_s, u"12"_s }, { u"especes_comptees"_s, 5000 } } << 400 << QString();
    }

    // Refused closings change nothing: the period stays open as it was.
    void closingRefusals()
    {
        QFETCH(QJsonObject, corps);
        QFETCH(int, statut);
        QFETCH(QString, champ);
        // Posts the body as it stands instead of going through cloturer(), which always adds an id
        // and a count and could not send the incomplete ones.
        const HttpReply r = m_server.post(u"/caisse/clotures"_s, corps, m_secretaire);
        QCOMPARE(r.status, statut);
        QVERIFY(!r.obj()[u"message"_s].toString().isEmpty());
        if (!champ.isEmpty())
            QVERIFY2(r.obj()[u"details"_s][u"champs"_s].toObject().contains(champ), r.body.constData());
        // Three payments is what the first test left open. A closing that went through by mistake
        // would have emptied the period and the following rows would fail too.
        QCOMPARE(periode(m_secretaire)[u"paiements"_s].toArray().size(), 3);
    }

    // The closing covers exactly the period; sent again it answers the same closing; the period
    // is then empty, and a cancellation of a closed payment opens the next one as a negative line
    // while the closed report stays as it was.
    void closingAndTheNextPeriod()
    {
        // The open period is read before closing it so that the report can be compared with what
        // the cashier was shown.
        const QJsonObject avant = periode(m_secretaire);
        const QString id = uuid();
        // Two notes of 2000 and one of 500 make 4500, matching the count, while 5000 is expected.
        // The closing is accepted with a difference of -500 because it carries a comment.
        const QJsonObject detail { { u"2000"_s, 2 }, { u"500"_s, 1 } };
        const HttpReply r = cloturer(m_secretaire, 4500, u"Billet de 500 manquant"_s, detail, id);
        QCOMPARE(r.status, 201);
        const QJsonObject c = r.obj();
        QCOMPARE(c[u"id"_s].toString(), id);
        QCOMPARE(c[u"utilisateur_id"_s].toString(), m_idSecretaire);
        QCOMPARE(c[u"attendu_especes"_s].toInteger(), 5000);
        QCOMPARE(c[u"especes_comptees"_s].toInteger(), 4500);
        QCOMPARE(c[u"ecart"_s].toInteger(), -500);
        QCOMPARE(c[u"detail_especes"_s].toObject(), detail);
        QCOMPARE(c[u"commentaire"_s].toString(), u"Billet de 500 manquant"_s);
        QCOMPARE(c[u"debut"_s], avant[u"debut"_s]);
        QVERIFY(c[u"numero"_s].toInteger() >= 1);
        QCOMPARE(ids(c[u"paiements"_s].toArray()), ids(avant[u"paiements"_s].toArray()));
        // The three payments include the cancelled one, and its cancellation is covered
        // separately, so both sides of it are closed together.
        QCOMPARE(c[u"paiement_ids"_s].toArray().size(), 3);
        QCOMPARE(c[u"annulation_ids"_s].toArray().size(), 1);
        QCOMPARE(c[u"totaux_par_mode"_s], avant[u"totaux_par_mode"_s]);

        // A client that lost the first reply can send the same request again: the id is
        // recognised, the status is 200 instead of 201, and no second closing is made.
        const HttpReply encore = cloturer(m_secretaire, 4500, u"Billet de 500 manquant"_s, detail, id);
        QCOMPARE(encore.status, 200);
        QCOMPARE(encore.obj(), c);
        // The second cashier's till does hold 1000 and the count is right, so the refusal comes
        // from the id, which already belongs to someone else's closing.
        QCOMPARE(cloturer(m_secretaire2, 1000, {}, QJsonValue::Undefined, id).status, 409);

        const QJsonObject vide = periode(m_secretaire);
        QVERIFY(vide[u"paiements"_s].toArray().isEmpty() && vide[u"annulations"_s].toArray().isEmpty());
        // The new period starts exactly where the closing ended, so no moment falls between two
        // periods.
        QCOMPARE(vide[u"debut"_s], c[u"fin"_s]);
        QCOMPARE(vide[u"derniere_cloture"_s][u"id"_s].toString(), id);
        // A count of 0 would match an empty till; it is the lack of anything to close that is
        // refused.
        const HttpReply rien = cloturer(m_secretaire, 0);
        QCOMPARE(rien.status, 422);
        QCOMPARE(
            rien.obj()[u"message"_s].toString(), u"Aucun paiement à clôturer depuis la dernière clôture."_s);

        // A payment of the closed period is cancelled: it counts in the next period, negatively.
        const QString especesId = [&] {
            for (const auto &v : c[u"paiements"_s].toArray()) {
                if (v.toObject()[u"mode"_s].toString() == u"ESPECES"_s)
                    return v.toObject()[u"id"_s].toString();
            }
            return QString();
        }();
        // Cancels the 5000 in cash that the closing above already covers, then collects another
        // 5000. The next period holds one payment and one negative line, so the cash expected is
        // 5000 - 5000 = 0.
        annuler(especesId, u"Doublon"_s);
        const QJsonObject nouveau = payer(m_secretaire, 5000);
        const QJsonObject suite = periode(m_secretaire);
        QCOMPARE(ids(suite[u"paiements"_s].toArray()), QSet<QString> { nouveau[u"id"_s].toString() });
        const QJsonArray annulations = suite[u"annulations"_s].toArray();
        QCOMPARE(annulations.size(), 1);
        QCOMPARE(annulations[0][u"paiement_id"_s].toString(), especesId);
        QCOMPARE(annulations[0][u"montant"_s].toInteger(), -5000);
        QCOMPARE(annulations[0][u"de_periode_close"_s].toBool(), true);
        QCOMPARE(annulations[0][u"motif_annulation"_s].toString(), u"Doublon"_s);
        QCOMPARE(suite[u"attendu_especes"_s].toInteger(), 0);
        // Counting 0 matches the 0 expected, so no comment is needed, and the period can be closed
        // because it has lines even though they balance out. Numbers follow one another for the
        // same cashier.
        const HttpReply second = cloturer(m_secretaire, 0);
        QCOMPARE(second.status, 201);
        QCOMPARE(second.obj()[u"numero"_s].toInteger(), c[u"numero"_s].toInteger() + 1);
        QCOMPARE(second.obj()[u"annulations"_s][0][u"de_periode_close"_s].toBool(), true);

        // The first report, printed again, is the report as it was closed.
        const HttpReply relu = m_server.get(u"/caisse/clotures/"_s + id, m_secretaire);
        QCOMPARE(relu.status, 200);
        // Compared with the body received at the time of closing. The later cancellation must not
        // alter it, or a report printed twice would give two results.
        QCOMPARE(relu.obj(), c);

        // Every closing is in the audit log.
        const HttpReply journal = m_server.get(u"/audit-logs"_s, m_admin,
            QUrlQuery { { u"action"_s, u"CAISSE_CLOTUREE"_s }, { u"limit"_s, u"200"_s } });
        QCOMPARE(journal.status, 200);
        // The audited entity is the closing itself, so its id is looked for under entite_id.
        QVERIFY(ids(journal.obj()[u"items"_s].toArray(), u"entite_id"_s).contains(id));
    }

    // The demo school comes with its cashier's past days closed, one closing a day, a few counts off
    // with their comment, numbered in order; what today collected is still open.
    void demoHasClosedDays()
    {
        // Read by the manager, who may filter on any cashier. The upper bound is the day before
        // the server's pinned day, and the limit is high enough for the 20 closings or more
        // expected.
        const HttpReply r = m_server.get(u"/caisse/clotures"_s, m_gerant,
            QUrlQuery { { u"utilisateur_id"_s, m_idSecretaire }, { u"au"_s, u"2026-12-14"_s },
                { u"limit"_s, u"500"_s } });
        QCOMPARE(r.status, 200);
        const QJsonArray items = r.obj()[u"items"_s].toArray();
        QVERIFY(items.size() >= 20);
        int ecarts = 0;
        for (const auto &v : items) {
            const QJsonObject c = v.toObject();
            // The difference is counted less expected, so a shortage is negative.
            QCOMPARE(c[u"ecart"_s].toInteger(),
                c[u"especes_comptees"_s].toInteger() - c[u"attendu_especes"_s].toInteger());
            if (c[u"ecart"_s].toInteger() != 0) {
                ++ecarts;
                QVERIFY(!c[u"commentaire"_s].toString().isEmpty());
            }
        }
        // Integer division: out of 20 closings, 20 / 3 is 6, so between 1 and 5 may be off.
        QVERIFY(ecarts >= 1 && ecarts < items.size() / 3);
        // The list is newest first, so numbers go down from the first item to the last.
        QVERIFY(items.first()[u"numero"_s].toInteger() > items.last()[u"numero"_s].toInteger());
        // The list gives only a number of payments; the detail of the same closing must hold that
        // many lines.
        const HttpReply detail
            = m_server.get(u"/caisse/clotures/"_s + items.first()[u"id"_s].toString(), m_gerant);
        QCOMPARE(
            detail.obj()[u"paiements"_s].toArray().size(), items.first()[u"nombre_paiements"_s].toInteger());
    }

    // A payment recorded while a closing commits lands in exactly one period: the closing's or the next.
    void paymentDuringTheClosing()
    {
        // The harness calls return a finished reply, so they cannot overlap. A network manager of
        // the test's own lets both requests be on their way at once.
        QNetworkAccessManager nam;
        const auto envoyer = [&](const QString &chemin, const QJsonObject &corps) {
            QNetworkRequest req(QUrl(m_server.baseUrl() + chemin));
            req.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
            req.setRawHeader("Authorization", "Bearer " + m_secretaire2.toUtf8());
            return nam.post(req, QJsonDocument(corps).toJson(QJsonDocument::Compact));
        };
        for (int i = 0; i < 6; ++i) {
            // What is already open before the two requests start. A closing that succeeds must
            // cover all of it, whatever becomes of the new payment.
            const QJsonObject attendu = periode(m_secretaire2);
            const QString paiementId = uuid();
            // Both ids are chosen here, so the payment can be found afterwards in either period
            // without relying on its reply.
            const QString clotureId = uuid();
            // The cash expected depends on which request wins, so no right count can be given in
            // advance. Counting 0 with a comment is acceptable in both cases.
            const QJsonObject corpsCloture { { u"id"_s, clotureId }, { u"especes_comptees"_s, 0 },
                { u"commentaire"_s, u"Course"_s } };
            const QJsonObject corpsPaiement { { u"id"_s, paiementId },
                { u"inscription_id"_s, m_inscriptions.at(i % m_inscriptions.size()) }, { u"montant"_s, 500 },
                { u"mode"_s, u"ESPECES"_s } };
            // Sent together, in one order then the other.
            QNetworkReply *cloture = nullptr;
            QNetworkReply *paiement = nullptr;
            if (i % 2 == 0) {
                cloture = envoyer(u"/caisse/clotures"_s, corpsCloture);
                paiement = envoyer(u"/paiements"_s, corpsPaiement);
            } else {
                paiement = envoyer(u"/paiements"_s, corpsPaiement);
                cloture = envoyer(u"/caisse/clotures"_s, corpsCloture);
            }
            // Waits with the event loop running, which the network manager needs to make progress.
            // Both replies must be in before either is read.
            QTRY_VERIFY_WITH_TIMEOUT(cloture->isFinished() && paiement->isFinished(), 30000);
            const int statutCloture = cloture->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
            const QJsonObject rCloture = QJsonDocument::fromJson(cloture->readAll()).object();
            // The payment must succeed in every round: a closing in progress may delay it but
            // never turn it away.
            QCOMPARE(paiement->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 201);
            // The caller owns the replies. Their status and body have been read by now, so they
            // can go before the next requests.
            delete cloture;
            delete paiement;
            const QSet<QString> couverts = ids(rCloture[u"paiements"_s].toArray());
            const QSet<QString> ouverts = ids(periode(m_secretaire2)[u"paiements"_s].toArray());
            if (statutCloture == 201) {
                QVERIFY(couverts.contains(ids(attendu[u"paiements"_s].toArray())));
                // Exactly one of the two sets may hold the payment. In both, it would be counted
                // twice; in neither, it would be lost from the till.
                QVERIFY2(couverts.contains(paiementId) != ouverts.contains(paiementId),
                    qPrintable(QString::number(i)));
            } else {
                // Nothing was open and the closing ran first.
                QCOMPARE(statutCloture, 422);
                // With the closing refused, the payment has no report to be in and must be in the
                // open period.
                QVERIFY(ouverts.contains(paiementId));
            }
        }
    }

    // A cashier sees their own closings; the manager and the administrator everyone's, filtered by
    // cashier and by day; another establishment sees none of them.
    void whoSeesWhichClosings()
    {
        // The race may have left a payment open, depending on which request won the last round.
        // Settling it starts the checks from an empty till.
        solder(m_secretaire2);
        const HttpReply propres = m_server.get(u"/caisse/clotures"_s, m_secretaire);
        QCOMPARE(propres.status, 200);
        // closingAndTheNextPeriod alone made two closings for this cashier.
        QVERIFY(propres.obj()[u"total"_s].toInteger() >= 2);
        for (const auto &v : propres.obj()[u"items"_s].toArray())
            QCOMPARE(v.toObject()[u"utilisateur_id"_s].toString(), m_idSecretaire);
        // Asking for a colleague's closings by name is refused outright instead of quietly giving
        // an empty list.
        QCOMPARE(m_server
                     .get(u"/caisse/clotures"_s, m_secretaire,
                         QUrlQuery { { u"utilisateur_id"_s, m_idSecretaire2 } })
                     .status,
            403);
        const HttpReply deLAutre = m_server.get(
            u"/caisse/clotures"_s, m_gerant, QUrlQuery { { u"utilisateur_id"_s, m_idSecretaire2 } });
        QCOMPARE(deLAutre.status, 200);
        const QJsonArray items = deLAutre.obj()[u"items"_s].toArray();
        QVERIFY(!items.isEmpty());
        for (const auto &v : items)
            QCOMPARE(v.toObject()[u"utilisateur_id"_s].toString(), m_idSecretaire2);
        const QString sonId = items.first()[u"id"_s].toString();
        // The same closing gets three answers: 403 for a colleague of the same school, 200 for the
        // manager, and 404 for another school, which does not learn that it exists.
        QCOMPARE(m_server.get(u"/caisse/clotures/"_s + sonId, m_secretaire).status, 403);
        QCOMPARE(m_server.get(u"/caisse/clotures/"_s + sonId, m_gerant).status, 200);
        QCOMPARE(m_server.get(u"/caisse/clotures/"_s + sonId, m_adminBaobabs).status, 404);
        const QJsonArray baobabs
            = m_server.get(u"/caisse/clotures"_s, m_adminBaobabs, QUrlQuery { { u"limit"_s, u"500"_s } })
                  .obj()[u"items"_s]
                  .toArray();
        // The other school must have closings of its own, otherwise the absence of this one would
        // prove nothing.
        QVERIFY(!baobabs.isEmpty() && !ids(baobabs).contains(sonId));
        QVERIFY(!ids(baobabs, u"utilisateur_id"_s).contains(m_idSecretaire2));

        const HttpReply tous = m_server.get(u"/caisse/clotures"_s, m_admin);
        QCOMPARE(tous.status, 200);
        QSet<QString> caissiers;
        for (const auto &v : tous.obj()[u"items"_s].toArray())
            caissiers.insert(v.toObject()[u"utilisateur_id"_s].toString());
        QVERIFY(caissiers.contains(m_idSecretaire) && caissiers.contains(m_idSecretaire2));
        // Newest first, the count and difference of each, no lines in the list.
        const QJsonObject premier = tous.obj()[u"items"_s][0].toObject();
        QVERIFY(premier.contains(u"ecart"_s) && premier.contains(u"nombre_paiements"_s));
        // The lines of a closing are served only by the request for a single one, which keeps the
        // list light.
        QVERIFY(!premier.contains(u"paiements"_s));

        // By day: the demo's closings are of past days, the ones made here of today.
        const QDate aujourdhui = QDate::currentDate();
        const QJsonArray toutes
            = m_server.get(u"/caisse/clotures"_s, m_admin, QUrlQuery { { u"limit"_s, u"500"_s } })
                  .obj()[u"items"_s]
                  .toArray();
        // The total matches the number of items received, so the limit of 500 cut nothing off and
        // the counts by day below are made on the complete list.
        QCOMPARE(toutes.size(), tous.obj()[u"total"_s].toInteger());
        qint64 duJour = 0;
        for (const auto &v : toutes) {
            // The end is stored as a moment in time and is turned into local time before its day
            // is taken; near midnight the day could otherwise differ from the machine's own date.
            if (QDateTime::fromString(v.toObject()[u"fin"_s].toString(), Qt::ISODateWithMs)
                    .toLocalTime()
                    .date()
                == aujourdhui)
                ++duJour;
        }
        // At least two by the first cashier in closingAndTheNextPeriod and one by the second in
        // the first round of the race, where 1000 was open and the closing could not be refused as
        // empty.
        QVERIFY(duJour >= 3);
        const QString jour = aujourdhui.toString(Qt::ISODate);
        // Both bounds are the same day and the closings of that day are counted, so the bounds are
        // inclusive.
        QCOMPARE(
            m_server.get(u"/caisse/clotures"_s, m_admin, QUrlQuery { { u"du"_s, jour }, { u"au"_s, jour } })
                .obj()[u"total"_s]
                .toInteger(),
            duJour);
        // Everything up to yesterday is the rest of the list: together with today's closings it
        // must give the full total, none missing and none counted twice.
        QCOMPARE(m_server
                     .get(u"/caisse/clotures"_s, m_admin,
                         QUrlQuery { { u"au"_s, aujourdhui.addDays(-1).toString(Qt::ISODate) } })
                     .obj()[u"total"_s]
                     .toInteger(),
            toutes.size() - duJour);
        // Only ISO dates are accepted; day/month/year is refused instead of being ignored, which
        // would return unfiltered closings.
        QCOMPARE(
            m_server.get(u"/caisse/clotures"_s, m_admin, QUrlQuery { { u"du"_s, u"15/12/2026"_s } }).status,
            400);

        // The manager collects nothing: no till of his own.
        QCOMPARE(m_server.get(u"/caisse/periode-ouverte"_s, m_gerant).status, 403);
        // Refused for the role itself: the cashiers get 422 when they close an empty till.
        QCOMPARE(cloturer(m_gerant, 0).status, 403);
    }
};

QTEST_MAIN(CaisseTest)
#include "caisse_test.moc"
