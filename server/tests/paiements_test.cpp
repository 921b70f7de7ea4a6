/*
 * Drives the payment endpoints of a real server process: preview, recording, cancellation, history
 * and PDF receipts, with the rights on each. initTestCase() starts the server, logs the accounts
 * in and builds a class with its own fees; each test then enrols a student of its own through
 * eleve(), posts bodies made by corps() and compares allocations through imputations(). Qt Test
 * runs the slots in declaration order, and this matters: the first test leaves a payment of 35 000
 * that the later tests on refusals, receipts and rights read again.
 */
#include "server_harness.h"

#include "auth/crypto.h"
#include "common/database.h"
#include "common/money_format.h"
#include "documents/recu.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace velaro::server;
using namespace harness;

// Payments against a class of their own in the demo school, whose fee scale is, in
// allocation order: enrolment 10 000 (line order 1), tuition 20 000 + 20 000 (order 2, due
// 15/10 and 15/01), uniform 5 000 (order 3, due 01/10). Total 55 000.
class PaiementsTest : public QObject {
    Q_OBJECT

private:
    // Members are initialised in declaration order, so the directory must come before the path and
    // the path before the server. Destruction runs in reverse, which ends the server object before
    // its directory is removed.
    QTemporaryDir m_dir;
    QString m_dbPath = m_dir.filePath(u"paiements.sqlite"_s);
    // The last "--db" wins: the test can add an account the demo does not have.
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s, u"--db"_s, m_dbPath } };
    // Session tokens, one per role. The last one belongs to the same account as m_admin but is
    // opened on the second establishment.
    QString m_admin, m_gerant, m_secretaire, m_enseignant, m_adminBaobabs;
    QString m_classeId;
    QHash<QString, QString> m_lignes; // by label
    QHash<QString, QString> m_echeances; // instalment label -> id
    // Set by allocationFollowsTheLinesOrderAndPreviewMatches() and read by later tests, which
    // cannot work when run alone.
    QString m_paiement35000;
    // The enrolment behind m_paiement35000. It must keep exactly one payment, because
    // refusedBodies() and rightsAndEstablishments() count its history to prove that nothing was
    // added.
    QString m_inscription35000;

    struct Eleve {
        QString id, inscriptionId;
    };

    // Enrols a new student in the test class and returns both ids. A refusal is only logged: the
    // ids then come back empty and the caller fails on its next request. The parent's name and the
    // last two digits of the phone derive from the student's name, padded so that 7 gives "07".
    Eleve eleve(const QString &nom)
    {
        const HttpReply r = m_server.post(u"/eleves"_s,
            QJsonObject { { u"nom"_s, nom }, { u"prenom"_s, u"Essai"_s }, { u"classe_id"_s, m_classeId },
                { u"parent_nom"_s, QString(u"Parent "_s + nom) },
                { u"parent_telephone"_s, u"+225 07 00 00 %1"_s.arg(qHash(nom) % 100, 2, 10, QChar(u'0')) } },
            m_secretaire);
        if (r.status != 201)
            qWarning() << r.body;
        return { r.obj().value(u"eleve"_s).toObject().value(u"id"_s).toString(),
            r.obj().value(u"inscription"_s).toObject().value(u"id"_s).toString() };
    }

    QJsonObject corps(const QString &inscriptionId, qint64 montant, const QString &ligne = {})
    {
        QJsonObject o { { u"inscription_id"_s, inscriptionId }, { u"montant"_s, montant },
            { u"mode"_s, u"ESPECES"_s } };
        // Without a target the key is left out of the body altogether, rather than sent empty.
        if (!ligne.isEmpty())
            o.insert(u"ligne_facturation_ciblee_id"_s, ligne);
        return o;
    }

    // [(instalment label, amount)] of an allocation answer.
    static QList<std::pair<QString, qint64>> imputations(const QJsonObject &o)
    {
        // The order of the answer is kept, so comparing two lists checks which instalment is
        // served first as well as the amounts.
        QList<std::pair<QString, qint64>> out;
        for (const auto &v : o.value(u"imputations"_s).toArray())
            out.append({ v.toObject().value(u"echeance_libelle"_s).toString(),
                v.toObject().value(u"montant_impute"_s).toInteger() });
        return out;
    }

    // Sets the instalments of one fee line for the test class and records their ids. The line must
    // already be in m_lignes. A failed QCOMPARE leaves this helper but not its caller, although
    // the running test is marked as failed.
    void bareme(const QString &ligne, const QJsonArray &echeances)
    {
        const HttpReply r = m_server.put(u"/lignes-facturation/%1/echeances"_s.arg(m_lignes.value(ligne)),
            QJsonObject { { u"classe_id"_s, m_classeId }, { u"echeances"_s, echeances } }, m_gerant);
        QCOMPARE(r.status, 200);
        for (const auto &e : r.arr())
            m_echeances.insert(
                e.toObject().value(u"libelle"_s).toString(), e.toObject().value(u"id"_s).toString());
    }

    // The order given here ranks instalments inside one fee line; the rank between lines belongs
    // to the lines themselves.
    static QJsonObject ech(int ordre, const QString &libelle, qint64 montant, const QString &date)
    {
        return QJsonObject { { u"ordre"_s, ordre }, { u"libelle"_s, libelle }, { u"montant"_s, montant },
            { u"date_limite"_s, date } };
    }

    // Writes the teacher straight into the database, in two steps: the account, then its
    // membership of the first establishment with the role. It needs the tables and the demo school
    // to exist, so it runs after the server has started and before the teacher logs in.
    void ajouterEnseignant()
    {
        Database db;
        db.open(m_dbPath);
        const QString etab
            = db.scalar(u"SELECT id FROM etablissements WHERE nom = ?"_s, { kEtab1 }).toString();
        const QString id = u"0b8c8a1e-5d0c-4f6e-9a61-2f3a51c0e001"_s;
        // The password is stored as a hash made by the server's own code, so that the login that
        // follows can verify it like any other account's.
        db.exec(u"INSERT INTO utilisateurs(id, email, nom_complet, mot_de_passe, created_at, updated_at) "
                "VALUES (?, 'enseignant@demo.velaro.test', 'Paul Essai', ?, '2026-01-01', '2026-01-01')"_s,
            { id, crypto::hashPassword(kMotDePasse) });
        db.exec(u"INSERT INTO adhesions(utilisateur_id, etablissement_id, role, created_at) "
                "VALUES (?, ?, 'ENSEIGNANT', '2026-01-01')"_s,
            { id, etab });
    }

private slots:
    // Qt Test calls this once before the other slots, and runs none of them if it fails.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start());
        ajouterEnseignant();
        m_admin = m_server.jeton(kAdmin, kEtab1);
        m_gerant = m_server.jeton(kGerant);
        m_secretaire = m_server.jeton(kSecretaire);
        m_enseignant = m_server.jeton(u"enseignant@demo.velaro.test"_s);
        m_adminBaobabs = m_server.jeton(kAdmin, kEtab2);
        QVERIFY(!m_gerant.isEmpty() && !m_secretaire.isEmpty() && !m_enseignant.isEmpty()
            && !m_adminBaobabs.isEmpty());

        const HttpReply c
            = m_server.post(u"/classes"_s, QJsonObject { { u"nom"_s, u"Essai paiements"_s } }, m_gerant);
        QCOMPARE(c.status, 201);
        m_classeId = c.obj().value(u"id"_s).toString();
        const HttpReply l = m_server.get(
            u"/annees/%1/lignes-facturation"_s.arg(c.obj().value(u"annee_id"_s).toString()), m_gerant);
        QCOMPARE(l.status, 200);
        // The fee lines belong to the school year, not to the class. Their ids are kept by label
        // because the amounts for this class are attached to them just below.
        for (const auto &v : l.arr())
            m_lignes.insert(
                v.toObject().value(u"libelle"_s).toString(), v.toObject().value(u"id"_s).toString());
        QVERIFY(m_lignes.contains(u"INSCRIPTION"_s) && m_lignes.contains(u"SCOLARITE"_s)
            && m_lignes.contains(u"AUTRES FRAIS"_s));
        bareme(u"INSCRIPTION"_s, { ech(1, u"Inscription"_s, 10000, u"2026-09-15"_s) });
        // The second instalment is due after the uniform fee of the next line. This lets the tests
        // tell an allocation by line order from one by due date.
        bareme(u"SCOLARITE"_s,
            { ech(1, u"1re tranche"_s, 20000, u"2026-10-15"_s),
                ech(2, u"2e tranche"_s, 20000, u"2027-01-15"_s) });
        bareme(u"AUTRES FRAIS"_s, { ech(1, u"Tenue"_s, 5000, u"2026-10-01"_s) });
    }

    void allocationFollowsTheLinesOrderAndPreviewMatches()
    {
        const Eleve e = eleve(u"Allocation"_s);
        QJsonObject body = corps(e.inscriptionId, 35000);
        const HttpReply preview = m_server.post(u"/paiements/preview"_s, body, m_secretaire);
        QCOMPARE(preview.status, 200);
        // 35 000 pays the enrolment (10 000) and the first instalment (20 000), and the last 5 000
        // starts the second. Of the 55 000 due, 20 000 remain.
        const QList<std::pair<QString, qint64>> attendu { { u"Inscription"_s, 10000 },
            { u"1re tranche"_s, 20000 }, { u"2e tranche"_s, 5000 } };
        QCOMPARE(imputations(preview.obj()), attendu);
        QCOMPARE(preview.obj().value(u"reste_a_payer"_s).toInteger(), 20000);
        QCOMPARE(preview.obj().value(u"trop_percu"_s).toInteger(), 0);

        // Handing over 40 000 for a payment of 35 000 gives 5 000 in change. The allocation must
        // follow the amount paid and not the cash received.
        body.insert(u"montant_remis"_s, 40000);
        const HttpReply r = m_server.post(u"/paiements"_s, body, m_secretaire);
        QCOMPARE(r.status, 201);
        // The same list as in the preview shows both that the two endpoints agree and that the
        // preview itself had allocated nothing.
        QCOMPARE(imputations(r.obj()), attendu);
        QCOMPARE(r.obj().value(u"reste_a_payer"_s).toInteger(), 20000);
        const QJsonObject p = r.obj().value(u"paiement"_s).toObject();
        QVERIFY(QRegularExpression(u"^REC-\\d{6}$"_s).match(p.value(u"numero_recu"_s).toString()).hasMatch());
        QCOMPARE(p.value(u"statut"_s).toString(), u"VALIDE"_s);
        QCOMPARE(p.value(u"monnaie"_s).toInteger(), 5000);
        QCOMPARE(p.value(u"inscription_id"_s).toString(), e.inscriptionId);
        // The date follows the day fixed with --today, not the clock of the machine running the
        // test.
        QVERIFY(p.value(u"date_paiement"_s).toString().startsWith(u"2026-12-15T"_s));
        QCOMPARE(r.obj().value(u"recu_url"_s).toString(),
            u"/paiements/%1/recu"_s.arg(p.value(u"id"_s).toString()));
        m_paiement35000 = p.value(u"id"_s).toString();
        m_inscription35000 = e.inscriptionId;

        // The student's situation shows the allocation.
        const HttpReply d = m_server.get(u"/eleves/"_s + e.id, m_secretaire);
        QCOMPARE(d.obj().value(u"total_paye"_s).toInteger(), 35000);
        QCOMPARE(d.obj().value(u"reste_a_payer"_s).toInteger(), 20000);
        // A second payment continues where the first stopped.
        const HttpReply suite
            = m_server.post(u"/paiements/preview"_s, corps(e.inscriptionId, 20000), m_secretaire);
        // The second instalment still lacks 15 000 of its 20 000, and the other 5 000 go to the
        // uniform. The uniform was due earlier, on 01/10 against 15/01, yet comes last: the line
        // order wins over the due date.
        const QList<std::pair<QString, qint64>> ensuite { { u"2e tranche"_s, 15000 }, { u"Tenue"_s, 5000 } };
        QCOMPARE(imputations(suite.obj()), ensuite);
    }

    void targetedLineIsServedFirst()
    {
        const Eleve e = eleve(u"Ciblage"_s);
        const QJsonObject body = corps(e.inscriptionId, 8000, m_lignes.value(u"AUTRES FRAIS"_s));
        // Of the 8 000, the targeted uniform takes its 5 000 and the remaining 3 000 return to the
        // usual order, starting with the enrolment.
        const QList<std::pair<QString, qint64>> attendu { { u"Tenue"_s, 5000 }, { u"Inscription"_s, 3000 } };
        QCOMPARE(imputations(m_server.post(u"/paiements/preview"_s, body, m_secretaire).obj()), attendu);
        const HttpReply r = m_server.post(u"/paiements"_s, body, m_secretaire);
        QCOMPARE(r.status, 201);
        QCOMPARE(imputations(r.obj()), attendu);
        QCOMPARE(r.obj().value(u"paiement"_s).toObject().value(u"ligne_facturation_ciblee_id"_s).toString(),
            m_lignes.value(u"AUTRES FRAIS"_s));

        // An optional line the student did not subscribe to cannot be targeted.
        QVERIFY(m_lignes.contains(u"Cantine"_s));
        // The check just above matters: value() gives an empty text for a missing label, corps()
        // would then send no target, and the request would no longer test the refusal.
        const HttpReply refus = m_server.post(u"/paiements/preview"_s,
            corps(e.inscriptionId, 1000, m_lignes.value(u"Cantine"_s)), m_secretaire);
        QCOMPARE(refus.status, 422);
        QCOMPARE(refus.code(), u"VALIDATION_ERROR"_s);
    }

    void overpaymentThenNothingLeftToAllocate()
    {
        const Eleve e = eleve(u"Tropplein"_s);
        // Paying more than the 55 000 due is accepted: the four instalments are filled and the
        // extra 5 000 are reported as overpaid instead of being allocated.
        const HttpReply r = m_server.post(u"/paiements"_s, corps(e.inscriptionId, 60000), m_secretaire);
        QCOMPARE(r.status, 201);
        qint64 impute = 0;
        for (const auto &[libelle, montant] : imputations(r.obj()))
            impute += montant;
        QCOMPARE(impute, 55000);
        QCOMPARE(imputations(r.obj()).size(), 4);
        QCOMPARE(r.obj().value(u"trop_percu"_s).toInteger(), 5000);
        QCOMPARE(r.obj().value(u"reste_a_payer"_s).toInteger(), 0);
        QCOMPARE(
            m_server.get(u"/eleves/"_s + e.id, m_secretaire).obj().value(u"trop_percu"_s).toInteger(), 5000);

        // Once nothing is due, the preview and the recording must refuse in the same way, so that
        // the user learns of it before confirming.
        for (const QString &chemin : { u"/paiements/preview"_s, u"/paiements"_s }) {
            const HttpReply rien = m_server.post(chemin, corps(e.inscriptionId, 1000), m_secretaire);
            QCOMPARE(rien.status, 422);
            QCOMPARE(rien.code(), u"IMPUTATION_IMPOSSIBLE"_s);
            QCOMPARE(rien.obj().value(u"message"_s).toString(), u"Aucune échéance à imputer."_s);
        }
    }

    void cancellationReversesTheAllocation()
    {
        const Eleve e = eleve(u"Annulation"_s);
        const HttpReply r = m_server.post(u"/paiements"_s, corps(e.inscriptionId, 15000), m_secretaire);
        QCOMPARE(r.status, 201);
        const QString id = r.obj().value(u"paiement"_s).toObject().value(u"id"_s).toString();

        // A cancellation without a reason is refused and leaves the payment valid, as the success
        // of the next call shows.
        QCOMPARE(m_server.post(u"/paiements/%1/annuler"_s.arg(id), QJsonObject {}, m_admin).code(),
            u"VALIDATION_ERROR"_s);
        const HttpReply a = m_server.post(u"/paiements/%1/annuler"_s.arg(id),
            QJsonObject { { u"motif"_s, u"Erreur de saisie"_s } }, m_admin);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.obj().value(u"statut"_s).toString(), u"ANNULE"_s);
        QCOMPARE(a.obj().value(u"motif_annulation"_s).toString(), u"Erreur de saisie"_s);
        // Cancelling is not idempotent: a second call gets a conflict instead of repeating the
        // first answer or replacing the reason.
        const HttpReply encore = m_server.post(
            u"/paiements/%1/annuler"_s.arg(id), QJsonObject { { u"motif"_s, u"Encore"_s } }, m_admin);
        QCOMPARE(encore.status, 409);
        QCOMPARE(encore.code(), u"PAIEMENT_DEJA_ANNULE"_s);

        const QJsonObject d = m_server.get(u"/eleves/"_s + e.id, m_secretaire).obj();
        // A cancelled payment no longer counts in the totals: the 15 000 are taken back and the
        // full 55 000 are due again.
        QCOMPARE(d.value(u"total_paye"_s).toInteger(), 0);
        QCOMPARE(d.value(u"reste_a_payer"_s).toInteger(), 55000);
        for (const auto &v : d.value(u"echeancier"_s).toArray())
            QCOMPARE(v.toObject().value(u"montant_paye"_s).toInteger(), 0);
        // The enrolment fee is open again and comes first.
        const HttpReply p
            = m_server.post(u"/paiements/preview"_s, corps(e.inscriptionId, 10000), m_secretaire);
        const QList<std::pair<QString, qint64>> attendu { { u"Inscription"_s, 10000 } };
        QCOMPARE(imputations(p.obj()), attendu);

        QVERIFY(m_server.post(u"/paiements"_s, corps(e.inscriptionId, 10000), m_secretaire).status == 201);
        const HttpReply h = m_server.get(u"/inscriptions/%1/paiements"_s.arg(e.inscriptionId), m_secretaire);
        QCOMPARE(h.status, 200);
        // The history keeps the cancelled payment next to the new one; cancelling changes its
        // status and does not delete it.
        QCOMPARE(h.arr().size(), 2);
        QStringList statuts;
        for (const auto &v : h.arr())
            statuts << v.toObject().value(u"statut"_s).toString();
        // Sorted because the test is about which statuses are present, not about the order of the
        // history.
        statuts.sort();
        QCOMPARE(statuts, (QStringList { u"ANNULE"_s, u"VALIDE"_s }));
    }

    void refusedBodies_data()
    {
        QTest::addColumn<QJsonObject>("body");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        // Placeholder that refusedBodies() replaces with a real enrolment id. Rows that leave the
        // field out or give another value are sent as they stand.
        const QString i = u"{inscription}"_s;
        // A whole number that is zero or negative has an error code of its own; an amount of the
        // wrong type or with decimals falls under the general validation code.
        QTest::newRow("zero") << QJsonObject { { u"inscription_id"_s, i }, { u"montant"_s, 0 },
            { u"mode"_s, u"ESPECES"_s } }
                              << 422 << u"PAIEMENT_MONTANT_INVALIDE"_s;
        QTest::newRow("negative") << QJsonObject { { u"inscription_id"_s, i }, { u"montant"_s, -500 },
            { u"mode"_s, u"ESPECES"_s } }
                                  << 422 << u"PAIEMENT_MONTANT_INVALIDE"_s;
        QTest::newRow("text amount") << QJsonObject { { u"inscription_id"_s, i },
            { u"montant"_s, u"mille"_s }, { u"mode"_s, u"ESPECES"_s } }
                                     << 422 << u"VALIDATION_ERROR"_s;
        QTest::newRow("fractional amount")
            << QJsonObject { { u"inscription_id"_s, i }, { u"montant"_s, 10.5 }, { u"mode"_s, u"ESPECES"_s } }
            << 422 << u"VALIDATION_ERROR"_s;
        QTest::newRow("unknown mode")
            << QJsonObject { { u"inscription_id"_s, i }, { u"montant"_s, 1000 }, { u"mode"_s, u"CARTE"_s } }
            << 422 << u"VALIDATION_ERROR"_s;
        // 500 handed over cannot cover a payment of 1000, so the change would be negative.
        QTest::newRow("less handed over than paid") << QJsonObject { { u"inscription_id"_s, i },
            { u"montant"_s, 1000 }, { u"mode"_s, u"ESPECES"_s }, { u"montant_remis"_s, 500 } }
                                                    << 422 << u"VALIDATION_ERROR"_s;
        // A malformed payment id is answered with 400, where the other faulty fields of this table
        // give 422.
        QTest::newRow("id not a UUID") << QJsonObject { { u"id"_s, u"pas-un-uuid"_s }, { u"inscription_id"_s, i },
            { u"montant"_s, 1000 }, { u"mode"_s, u"ESPECES"_s } }
                                       << 400 << u"VALIDATION_ERROR"_s;
        QTest::newRow("no enrolment") << QJsonObject { { u"montant"_s, 1000 }, { u"mode"_s, u"ESPECES"_s } }
                                      << 422 << u"VALIDATION_ERROR"_s;
        // A well-formed body that names an enrolment the server does not know gives 404, unlike a
        // missing enrolment, which is a validation error.
        QTest::newRow("unknown enrolment") << QJsonObject { { u"inscription_id"_s, u"inconnue"_s },
            { u"montant"_s, 1000 }, { u"mode"_s, u"ESPECES"_s } }
                                           << 404 << u"RESSOURCE_INTROUVABLE"_s;
    }

    void refusedBodies()
    {
        QFETCH(QJsonObject, body);
        QFETCH(int, status);
        QFETCH(QString, code);
        if (body.value(u"inscription_id"_s).toString() == u"{inscription}"_s)
            body.insert(u"inscription_id"_s, m_inscription35000);
        const HttpReply r = m_server.post(u"/paiements"_s, body, m_secretaire);
        QCOMPARE(r.status, status);
        QCOMPARE(r.code(), code);
        QVERIFY(!r.obj().value(u"message"_s).toString().isEmpty());
        // Nothing was recorded.
        QCOMPARE(
            m_server.get(u"/inscriptions/%1/paiements"_s.arg(m_inscription35000), m_secretaire).arr().size(),
            1);
    }

    // The client's id is the payment's; the same id again answers the first payment, with its
    // receipt number and allocation, and allocates nothing more.
    void sameIdAnswersTheFirstPayment()
    {
        const Eleve e = eleve(u"Idempotent"_s);
        const QString id = u"3f2a1b0c-9d8e-4f7a-b6c5-d4e3f2a1b0c9"_s;
        QJsonObject body = corps(e.inscriptionId, 15000);
        // The client chooses the id before sending, so it can repeat a request whose answer was
        // lost without paying twice.
        body.insert(u"id"_s, id);
        const HttpReply premier = m_server.post(u"/paiements"_s, body, m_secretaire);
        QCOMPARE(premier.status, 201);
        const QJsonObject p = premier.obj().value(u"paiement"_s).toObject();
        QCOMPARE(p.value(u"id"_s).toString(), id);

        const HttpReply second = m_server.post(u"/paiements"_s, body, m_secretaire);
        // The status tells the two cases apart: 201 when the payment is created, 200 when it is
        // found again.
        QCOMPARE(second.status, 200);
        QCOMPARE(second.obj().value(u"paiement"_s).toObject().value(u"numero_recu"_s), p.value(u"numero_recu"_s));
        QCOMPARE(imputations(second.obj()), imputations(premier.obj()));
        QCOMPARE(second.obj().value(u"reste_a_payer"_s), premier.obj().value(u"reste_a_payer"_s));
        QCOMPARE(m_server.get(u"/inscriptions/%1/paiements"_s.arg(e.inscriptionId), m_secretaire).arr().size(), 1);
        // A second allocation would have raised this total to 30 000.
        QCOMPARE(m_server.get(u"/eleves/"_s + e.id, m_secretaire).obj().value(u"total_paye"_s).toInteger(), 15000);
    }

    void receiptIsAPdfWithTheAmountInWords()
    {
        const HttpReply r = m_server.get(u"/paiements/%1/recu"_s.arg(m_paiement35000), m_secretaire);
        QCOMPARE(r.status, 200);
        QVERIFY(r.header("Content-Type").startsWith("application/pdf"));
        QVERIFY(r.body.startsWith("%PDF"));
        QProcess pdftotext;
        // The two dashes make pdftotext read the PDF from its standard input and write the text to
        // its standard output, with no temporary file.
        pdftotext.start(u"pdftotext"_s, { u"-"_s, u"-"_s });
        if (!pdftotext.waitForStarted(10000))
            QSKIP("pdftotext is not installed");
        pdftotext.write(r.body);
        // Closing the channel signals the end of the input; without it pdftotext would keep
        // waiting for more and the wait below would time out.
        pdftotext.closeWriteChannel();
        QVERIFY(pdftotext.waitForFinished(30000));
        // simplified() turns line breaks and runs of spaces into single spaces, so a phrase
        // wrapped in the PDF is still found.
        const QString texte = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
        QVERIFY2(texte.contains(u"trente-cinq mille francs CFA"_s), qPrintable(texte));
        QVERIFY(texte.contains(u"Essai Allocation"_s));
        QVERIFY(texte.contains(u"Essai paiements"_s));
        QVERIFY(texte.contains(u"Groupe Scolaire Les Flamboyants"_s));
        QVERIFY(texte.contains(u"Mariam Traoré"_s));
        QVERIFY(texte.contains(u"Espèces"_s));
        QVERIFY(texte.contains(u"1re tranche"_s));
    }

    // The receipt names the fee type as the fees screen does and says what remains to pay once the
    // payment is counted: a receipt printed again after a later payment still gives its own figure.
    void receiptSaysWhatRemainsAfterThePayment()
    {
        // Returns the text of a receipt, an empty text if the server refuses it, or the marker
        // "(pdftotext)" if the tool cannot start. The marker exists because QSKIP expands to a
        // return without a value, which a lambda returning a QString cannot hold: the caller does
        // the skipping.
        const auto texteDuRecu = [&](const QString &paiementId) {
            const HttpReply r = m_server.get(u"/paiements/%1/recu"_s.arg(paiementId), m_secretaire);
            if (r.status != 200)
                return QString();
            QProcess pdftotext;
            // In layout mode a label and its amount stay on one line.
            pdftotext.start(u"pdftotext"_s, { u"-layout"_s, u"-"_s, u"-"_s });
            if (!pdftotext.waitForStarted(10000))
                return u"(pdftotext)"_s;
            pdftotext.write(r.body);
            pdftotext.closeWriteChannel();
            pdftotext.waitForFinished(30000);
            return QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
        };
        // simplified() also replaces non-breaking spaces with plain ones. Applied to both the
        // expected amount and the receipt, it keeps the comparison free of the kind of space used
        // between digits.
        const auto montant = [](qint64 v) { return money_format::formatMontant(v, u"XOF"_s).simplified(); };
        const auto idPaiement = [](const HttpReply &r) {
            return r.obj().value(u"paiement"_s).toObject().value(u"id"_s).toString();
        };

        const Eleve e = eleve(u"Reste"_s);
        const HttpReply premier = m_server.post(u"/paiements"_s, corps(e.inscriptionId, 35000), m_secretaire);
        QCOMPARE(premier.status, 201);
        // Both payments are recorded before either receipt is read. After 35 000 then 10 000 on 55
        // 000, the first receipt must still say 20 000 while the second says 10 000.
        const HttpReply second = m_server.post(u"/paiements"_s, corps(e.inscriptionId, 10000), m_secretaire);
        QCOMPARE(second.status, 201);

        const QString recu1 = texteDuRecu(idPaiement(premier));
        if (recu1 == u"(pdftotext)"_s)
            QSKIP("pdftotext is not installed");
        QVERIFY2(recu1.contains(u"Scolarité — 1re tranche"_s), qPrintable(recu1));
        QVERIFY2(recu1.contains(u"Frais d’inscription "_s + montant(10000)), qPrintable(recu1));
        // The labels stored for the fee lines are in capitals; the receipt must print their
        // readable form and not the raw one.
        QVERIFY2(!recu1.contains(u"SCOLARITE"_s) && !recu1.contains(u"INSCRIPTION"_s), qPrintable(recu1));
        QVERIFY2(recu1.contains(u"Reste à payer "_s + montant(20000)), qPrintable(recu1));
        QVERIFY(!recu1.contains(u"Trop-perçu"_s));
        const QString recu2 = texteDuRecu(idPaiement(second));
        QVERIFY2(recu2.contains(u"Reste à payer "_s + montant(10000)), qPrintable(recu2));

        // 60 000 on 55 000 due: nothing remains, 5 000 overpaid.
        const Eleve trop = eleve(u"Trop"_s);
        const HttpReply tout = m_server.post(u"/paiements"_s, corps(trop.inscriptionId, 60000), m_secretaire);
        QCOMPARE(tout.status, 201);
        const QString recu3 = texteDuRecu(idPaiement(tout));
        QVERIFY2(recu3.contains(u"Reste à payer "_s + montant(0)), qPrintable(recu3));
        QVERIFY2(recu3.contains(u"Trop-perçu "_s + montant(5000)), qPrintable(recu3));
    }

    // The receipt and the client write amounts with the same code: same figures, same currency label.
    void receiptAmountsMatchTheClient_data()
    {
        QTest::addColumn<QString>("devise");
        QTest::addColumn<QString>("enLettres");
        // The West African franc is written out as "francs CFA" after the number in words, while
        // the other currency tested keeps its code.
        QTest::newRow("XOF") << u"XOF"_s << u"trente-cinq mille francs CFA"_s;
        QTest::newRow("GNF") << u"GNF"_s << u"trente-cinq mille GNF"_s;
    }

    // Builds the receipt in the test's own process with recuPdf(), on the server's database,
    // instead of asking the server for it. The currency is changed on the establishment for the
    // time of one call, and the payment of 35 000 must already exist.
    void receiptAmountsMatchTheClient()
    {
        QFETCH(QString, devise);
        QFETCH(QString, enLettres);
        Database db;
        db.open(m_dbPath);
        db.exec(u"UPDATE etablissements SET devise = ? WHERE nom = ?"_s, { devise, kEtab1 });
        const QByteArray pdf = recuPdf(db, m_paiement35000);
        // Put back before the first check, because a failed check or a skip leaves the function at
        // once and the following tests would run with the wrong currency.
        db.exec(u"UPDATE etablissements SET devise = 'XOF' WHERE nom = ?"_s, { kEtab1 });

        QProcess pdftotext;
        pdftotext.start(u"pdftotext"_s, { u"-"_s, u"-"_s });
        if (!pdftotext.waitForStarted(10000))
            QSKIP("pdftotext is not installed");
        pdftotext.write(pdf);
        pdftotext.closeWriteChannel();
        QVERIFY(pdftotext.waitForFinished(30000));
        const QString texte = QString::fromUtf8(pdftotext.readAllStandardOutput()).simplified();
        // The expected figures come from the shared formatting code and not from a text written
        // here, so a change of format moves both sides together.
        const QString chiffres = money_format::formatMontant(35000, devise).simplified();
        QVERIFY2(texte.contains(chiffres), qPrintable(chiffres + u" | "_s + texte));
        QVERIFY2(texte.contains(enLettres), qPrintable(texte));
    }

    void receiptNumbersIncreaseAndAreNeverReused()
    {
        const Eleve e = eleve(u"Numeros"_s);
        QList<int> numeros;
        QString premier;
        for (int i = 0; i < 3; ++i) {
            const HttpReply r = m_server.post(u"/paiements"_s, corps(e.inscriptionId, 1000), m_secretaire);
            QCOMPARE(r.status, 201);
            const QJsonObject p = r.obj().value(u"paiement"_s).toObject();
            // mid(4) drops the "REC-" prefix, so "REC-000012" gives 12 and the numbers can be
            // compared as integers.
            numeros << p.value(u"numero_recu"_s).toString().mid(4).toInt();
            // Keeps the first of the three payments, to be cancelled below: if its number were
            // freed, the next payment could take it again.
            if (premier.isEmpty())
                premier = p.value(u"id"_s).toString();
        }
        // A refused payment and a cancellation consume no number and free none.
        QCOMPARE(m_server.post(u"/paiements"_s, corps(e.inscriptionId, 0), m_secretaire).status, 422);
        QCOMPARE(m_server
                     .post(u"/paiements/%1/annuler"_s.arg(premier),
                         QJsonObject { { u"motif"_s, u"Essai"_s } }, m_admin)
                     .status,
            200);
        const HttpReply r = m_server.post(u"/paiements"_s, corps(e.inscriptionId, 1000), m_secretaire);
        numeros << r.obj().value(u"paiement"_s).toObject().value(u"numero_recu"_s).toString().mid(4).toInt();
        // Four numbers are compared, three from before the refusal and the cancellation and one
        // from after. Each must be exactly one more than the last, which holds as long as no other
        // payment is made meanwhile.
        for (int i = 1; i < numeros.size(); ++i)
            QCOMPARE(numeros.at(i), numeros.at(i - 1) + 1);
    }

    void rightsAndEstablishments()
    {
        const QString inscription = m_inscription35000;
        const QString paiement = m_paiement35000;
        // The four requests are sent while the list is built, before the first status is checked.
        // The teacher belongs to the establishment, so the refusal is about the role: 403, not
        // 404.
        for (const HttpReply &r :
            { m_server.post(u"/paiements/preview"_s, corps(inscription, 1000), m_enseignant),
                m_server.post(u"/paiements"_s, corps(inscription, 1000), m_enseignant),
                m_server.get(u"/inscriptions/%1/paiements"_s.arg(inscription), m_enseignant),
                m_server.get(u"/paiements/%1/recu"_s.arg(paiement), m_enseignant) }) {
            QCOMPARE(r.status, 403);
            QCOMPARE(r.code(), u"ACCES_REFUSE"_s);
        }
        // Another establishment's records do not exist for the caller.
        for (const HttpReply &r :
            { m_server.post(u"/paiements/preview"_s, corps(inscription, 1000), m_adminBaobabs),
                m_server.post(u"/paiements"_s, corps(inscription, 1000), m_adminBaobabs),
                m_server.get(u"/inscriptions/%1/paiements"_s.arg(inscription), m_adminBaobabs),
                m_server.get(u"/paiements/%1/recu"_s.arg(paiement), m_adminBaobabs),
                m_server.post(u"/paiements/%1/annuler"_s.arg(paiement),
                    QJsonObject { { u"motif"_s, u"x"_s } }, m_adminBaobabs) }) {
            // This administrator has the role but is logged in to the other establishment.
            // Answering 404 instead of 403 avoids revealing that the ids exist.
            QCOMPARE(r.status, 404);
            QCOMPARE(r.code(), u"RESSOURCE_INTROUVABLE"_s);
        }
        // None of the refused requests added a payment: the history still holds the 35 000 alone.
        QCOMPARE(
            m_server.get(u"/inscriptions/%1/paiements"_s.arg(inscription), m_secretaire).arr().size(), 1);
    }

    void amountInWords_data()
    {
        // The rows fix the spelling rules the receipts follow: 80 and 200 take no plural s,
        // millions and milliards do, and a thousand is "mille" without "un" where a million is "un
        // million".
        QTest::addColumn<qint64>("montant");
        QTest::addColumn<QString>("mots");
        QTest::newRow("0") << qint64(0) << u"zéro"_s;
        QTest::newRow("71") << qint64(71) << u"soixante-onze"_s;
        QTest::newRow("80") << qint64(80) << u"quatre-vingt"_s;
        QTest::newRow("81") << qint64(81) << u"quatre-vingt-un"_s;
        QTest::newRow("200") << qint64(200) << u"deux cent"_s;
        QTest::newRow("1001") << qint64(1001) << u"mille un"_s;
        QTest::newRow("21000") << qint64(21000) << u"vingt et un mille"_s;
        QTest::newRow("80000") << qint64(80000) << u"quatre-vingt mille"_s;
        QTest::newRow("2500000") << qint64(2500000) << u"deux millions cinq cent mille"_s;
        // Goes through each group in turn: 1 million, 234 thousand and 567.
        QTest::newRow("1234567") << qint64(1234567)
                                 << u"un million deux cent trente-quatre mille cinq cent soixante-sept"_s;
        QTest::newRow("2000000000") << qint64(2000000000) << u"deux milliards"_s;
        // The sign is written as a word in front of the absolute value, and a hundred, like a
        // thousand, takes no "un".
        QTest::newRow("-150") << qint64(-150) << u"moins cent cinquante"_s;
    }

    void amountInWords()
    {
        QFETCH(qint64, montant);
        QFETCH(QString, mots);
        // The result holds the number alone, without a currency.
        QCOMPARE(money_format::montantEnLettres(montant), mots);
    }
};

// Unlike QTEST_GUILESS_MAIN, this creates a GUI application object when Qt Gui or Widgets is
// linked, which Qt's fonts and text drawing need. It matters here because
// receiptAmountsMatchTheClient() builds a PDF in this process.
QTEST_MAIN(PaiementsTest)
#include "paiements_test.moc"
