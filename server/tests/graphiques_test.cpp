/*
 * Compares the two chart endpoints with the class list, the dashboard and payments made during the
 * test, all through one server started on a fixed date. The yearly test only reads, and sets
 * totals from different endpoints against each other. The period test takes the day's figures,
 * records payments, cancels one, and checks the differences, so it does not depend on what the
 * demo data holds for that day. The last slot covers roles and a period that does not exist.
 */
#include "server_harness.h"

#include "common/ordre_classes.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// The charts' figures, on the demo school with today fixed to Tuesday 15/12/2026: checked against
// what the other endpoints compute from each student's account.
class GraphiquesTest : public QObject {
    Q_OBJECT

private:
    // Declared before the path and the server, which are built from it in turn.
    QTemporaryDir m_dir;
    QString m_dbPath = m_dir.filePath(u"graphiques.sqlite"_s);
    // The fixed date keeps the figures the same whenever the test runs, and makes 2026-12 the
    // current month for the dashboard comparison.
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s, u"--db"_s, m_dbPath } };
    QString m_admin, m_gerant, m_secretaire;

    // Fetches the yearly charts as the administrator. A helper that returns a value cannot use the
    // QCOMPARE macros, so a failure is logged here and the empty object makes the caller's checks
    // fail.
    QJsonObject annee()
    {
        const HttpReply r = m_server.get(u"/rapports/graphiques/annee"_s, m_admin);
        if (r.status != 200)
            qWarning() << r.status << r.body;
        return r.obj();
    }

    // Same pattern for one period, read with the secretary's token; the tests use "jour" and
    // "annee".
    QJsonObject encaissements(const QString &periode)
    {
        const HttpReply r = m_server.get(
            u"/rapports/graphiques/encaissements"_s, m_secretaire, QUrlQuery { { u"periode"_s, periode } });
        if (r.status != 200)
            qWarning() << r.status << r.body;
        return r.obj();
    }

    // Adds one field over the lines in 64 bits. A missing or non-numeric field counts as 0, so a
    // wrong key gives a total that is too low, not an error.
    static qint64 somme(const QJsonArray &lignes, const QString &cle)
    {
        qint64 total = 0;
        for (const QJsonValue &v : lignes)
            total += v.toObject().value(cle).toInteger();
        return total;
    }

private slots:
    // The manager's token is needed only for the refusals at the end; the other two read the
    // charts and take payments.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start());
        m_admin = m_server.jeton(kAdmin, kEtab1);
        m_gerant = m_server.jeton(kGerant);
        m_secretaire = m_server.jeton(kSecretaire);
        QVERIFY(!m_admin.isEmpty() && !m_gerant.isEmpty() && !m_secretaire.isEmpty());
    }

    // Each class's recovery matches what its students still owe, student by student; the months
    // add up to the year's collections; the overall rate is the dashboard's.
    void yearFiguresAgreeWithTheAccounts()
    {
        const QJsonObject g = annee();
        const QJsonArray classes = g.value(u"classes"_s).toArray();
        QVERIFY(!classes.isEmpty());

        // The hash finds a class by its id but keeps no order, so the order in which the server
        // lists the classes is recorded separately.
        QHash<QString, QJsonObject> parId;
        QStringList ordreServeur;
        for (const QJsonValue &v : m_server.get(u"/classes"_s, m_admin).arr()) {
            parId.insert(v.toObject().value(u"id"_s).toString(), v.toObject());
            ordreServeur << v.toObject().value(u"nom"_s).toString();
        }
        QStringList ordreGraphique;
        bool unRetard = false;
        for (const QJsonValue &v : classes) {
            const QJsonObject c = v.toObject();
            ordreGraphique << c.value(u"classe"_s).toString();
            const QJsonObject attendu = parId.value(c.value(u"classe_id"_s).toString());
            // An unknown id gives an empty object, whose missing balance would read as 0 and could
            // match a class that is fully paid.
            QVERIFY2(!attendu.isEmpty(), qPrintable(c.value(u"classe"_s).toString()));
            const qint64 du = c.value(u"du"_s).toInteger();
            const qint64 recouvre = c.value(u"recouvre"_s).toInteger();
            QCOMPARE(du - recouvre, attendu.value(u"reste_a_recouvrer"_s).toInteger());
            // The percentage is rounded down: 200,000 recovered out of 300,000 gives 66, not 67.
            // With nothing due there is no rate, and the field must be null rather than 0 or 100.
            if (du > 0)
                QCOMPARE(c.value(u"taux_pct"_s).toInteger(), recouvre * 100 / du);
            else
                QVERIFY(c.value(u"taux_pct"_s).isNull());
            unRetard = unRetard || (du > 0 && recouvre < du);
        }
        // At least one class must still owe money; if everything were paid, the balances would all
        // be 0 and the comparison would show little.
        QVERIFY(unRetard);
        // Both lists in school order.
        QCOMPARE(ordreGraphique, ordreServeur);
        // Checks that no class sorts before the one ahead of it. Written this way, two classes of
        // equal rank may follow each other.
        for (qsizetype i = 1; i < ordreServeur.size(); ++i)
            QVERIFY(!ordre_classes::avant(ordreServeur.at(i), {}, ordreServeur.at(i - 1), {}));

        const QJsonObject synthese = m_server.get(u"/dashboard/synthese"_s, m_admin).obj();
        const qint64 du = somme(classes, u"du"_s);
        const qint64 recouvre = somme(classes, u"recouvre"_s);
        QCOMPARE(du - recouvre, synthese.value(u"reste_global"_s).toInteger());
        // The overall rate comes from the sums, not from an average of the class rates. With 10 of
        // 100 and 300 of 300 it is 310 x 100 / 400 = 77, where the average would be 55.
        QCOMPARE(recouvre * 100 / du, synthese.value(u"taux_recouvrement_pct"_s).toInteger());

        const QJsonArray mois = g.value(u"mois"_s).toArray();
        QVERIFY(mois.size() >= 10);
        QCOMPARE(somme(mois, u"encaisse"_s), synthese.value(u"encaisse_annee"_s).toInteger());
        // The amounts due are split by month here and by class above, and both splits must give
        // the same total.
        QCOMPARE(somme(mois, u"du"_s), du);
        for (qsizetype i = 1; i < mois.size(); ++i) {
            // Parsing "yyyy-MM" gives the first day of the month, so adding one month must give
            // the next entry exactly, even from 2026-12 to 2027-01. A gap or a repeated month
            // fails.
            const QDate avant = QDate::fromString(mois.at(i - 1).toObject().value(u"mois"_s).toString(), u"yyyy-MM"_s);
            const QDate m = QDate::fromString(mois.at(i).toObject().value(u"mois"_s).toString(), u"yyyy-MM"_s);
            // Needed because an invalid date plus a month is still invalid, and two unreadable
            // months would otherwise compare as equal.
            QVERIFY(avant.isValid());
            QCOMPARE(avant.addMonths(1), m);
        }
        // December's collections are this month's, as the dashboard counts them.
        for (const QJsonValue &v : mois) {
            if (v.toObject().value(u"mois"_s).toString() == u"2026-12"_s)
                QCOMPARE(v.toObject().value(u"encaisse"_s).toInteger(), synthese.value(u"encaisse_mois"_s).toInteger());
        }
    }

    // A cancelled payment counts nowhere; each valid one once by mode and once by cashier.
    void periodByModeAndCashier()
    {
        // The day's starting point. Later checks add to these amounts instead of expecting fixed
        // ones.
        const QJsonObject avant = encaissements(u"jour"_s);
        const qint64 totalAvant = somme(avant.value(u"par_mode"_s).toArray(), u"montant"_s);
        // Mode and cashier are two ways to split the same payments, so their totals must agree
        // before and after.
        QCOMPARE(somme(avant.value(u"par_caissier"_s).toArray(), u"montant"_s), totalAvant);

        // A student with arrears, so that every payment below finds something to settle.
        const QJsonArray retards = m_server.get(u"/retards"_s, m_secretaire).obj().value(u"items"_s).toArray();
        QVERIFY(!retards.isEmpty());
        const QString inscriptionId = retards.first().toObject().value(u"inscription_id"_s).toString();
        // Records a payment and returns its id, or an empty string if it was refused, in which
        // case the reply is logged. The token decides which cashier it is credited to.
        const auto payer = [&](qint64 montant, const QString &mode, const QString &jeton) {
            QJsonObject corps { { u"inscription_id"_s, inscriptionId }, { u"montant"_s, montant }, { u"mode"_s, mode } };
            // Payments other than cash carry an outside reference; the three made below all do.
            if (mode != u"ESPECES"_s)
                corps.insert(u"reference_externe"_s, u"REF-1"_s);
            const HttpReply p = m_server.post(u"/paiements"_s, corps, jeton);
            if (p.status != 201)
                qWarning() << p.body;
            return p.obj().value(u"paiement"_s).toObject().value(u"id"_s).toString();
        };
        QVERIFY(!payer(1000, u"CHEQUE"_s, m_secretaire).isEmpty());
        QVERIFY(!payer(700, u"MOBILE_MONEY"_s, m_admin).isEmpty());
        // Paid by the secretary and cancelled by the administrator. If it still counted, cheques
        // would rise by 6,000 instead of 1,000 and the total by 6,700 instead of 1,700.
        const QString annule = payer(5000, u"CHEQUE"_s, m_secretaire);
        QCOMPARE(m_server.post(u"/paiements/%1/annuler"_s.arg(annule), QJsonObject { { u"motif"_s, u"Erreur"_s } }, m_admin)
                     .status,
            200);

        const QJsonObject apres = encaissements(u"jour"_s);
        QCOMPARE(apres.value(u"periode"_s).toString(), u"jour"_s);
        // Finds the amount on the first line whose field has the given value. No line means 0, so
        // a mode not yet used that day works: 0 before, 1,000 after.
        const auto montantDe = [](const QJsonArray &lignes, const QString &cle, const QString &valeur) {
            for (const QJsonValue &v : lignes) {
                if (v.toObject().value(cle).toString() == valeur)
                    return v.toObject().value(u"montant"_s).toInteger();
            }
            // The type is spelled out because both returns of the lambda must have the same type,
            // and a plain 0 would be an int.
            return qint64(0);
        };
        const QJsonArray modesAvant = avant.value(u"par_mode"_s).toArray();
        const QJsonArray modes = apres.value(u"par_mode"_s).toArray();
        QCOMPARE(montantDe(modes, u"mode"_s, u"CHEQUE"_s), montantDe(modesAvant, u"mode"_s, u"CHEQUE"_s) + 1000);
        // Looks up the same line by its label and by its code, which shows that the two belong
        // together.
        QCOMPARE(montantDe(modes, u"libelle"_s, u"Chèque"_s), montantDe(modes, u"mode"_s, u"CHEQUE"_s));
        QCOMPARE(montantDe(modes, u"mode"_s, u"MOBILE_MONEY"_s), montantDe(modesAvant, u"mode"_s, u"MOBILE_MONEY"_s) + 700);
        QCOMPARE(somme(modes, u"montant"_s), totalAvant + 1700);
        QCOMPARE(somme(apres.value(u"par_caissier"_s).toArray(), u"montant"_s), totalAvant + 1700);
        // Largest first.
        for (qsizetype i = 1; i < modes.size(); ++i)
            QVERIFY(modes.at(i - 1).toObject().value(u"montant"_s).toInteger() >= modes.at(i).toObject().value(u"montant"_s).toInteger());

        const QString secretaire = m_server.get(u"/auth/me"_s, m_secretaire).obj().value(u"nom_complet"_s).toString();
        const QJsonArray caissiersAvant = avant.value(u"par_caissier"_s).toArray();
        // Only her valid cheque of 1,000 is added: the 700 went through the administrator's token
        // and the 5,000 was cancelled.
        QCOMPARE(montantDe(apres.value(u"par_caissier"_s).toArray(), u"nom"_s, secretaire),
            montantDe(caissiersAvant, u"nom"_s, secretaire) + 1000);

        // The year's period holds at least the day's.
        QVERIFY(somme(encaissements(u"annee"_s).value(u"par_mode"_s).toArray(), u"montant"_s) >= totalAvant + 1700);
    }

    // The manager is refused both charts with 403, the secretary may read them, and a request
    // without a token gets 401.
    void rightsAndBadPeriod()
    {
        QCOMPARE(m_server.get(u"/rapports/graphiques/annee"_s, m_gerant).status, 403);
        QCOMPARE(m_server.get(u"/rapports/graphiques/encaissements"_s, m_gerant).status, 403);
        QCOMPARE(m_server.get(u"/rapports/graphiques/annee"_s).status, 401);
        // The period must be one of the known words; other text is answered with 400. The last
        // request then shows that the server still replies normally.
        const HttpReply r = m_server.get(u"/rapports/graphiques/encaissements"_s, m_secretaire,
            QUrlQuery { { u"periode"_s, u"'; DROP TABLE paiements; --"_s } });
        QCOMPARE(r.status, 400);
        QCOMPARE(m_server.get(u"/rapports/graphiques/annee"_s, m_secretaire).status, 200);
    }
};

// The test has no graphical part, so a core application is enough.
QTEST_GUILESS_MAIN(GraphiquesTest)

#include "graphiques_test.moc"
