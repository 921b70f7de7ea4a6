/*
 * Checks that payments stored as UTC text are counted in the right local day. One test calls the
 * day functions directly and verifies that the day found for a text is the one whose bounds
 * enclose it. The other starts a server per time zone, records payments over HTTP, moves their
 * dates in the database, then compares the CSV export and the dashboard with the expected day. The
 * dashboard is read before the payments are made, since its check rests on the difference.
 */
#include "server_harness.h"

#include "common/database.h"
#include "store/jours_locaux.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;
using namespace velaro::server;

// Payments are stored in UTC; "today" and the report periods are the server's local days. Near
// midnight outside UTC a payment must count in the local day it was made on, in the payments
// export and in the dashboard's takings alike.
class JoursLocauxTest : public QObject {
    Q_OBJECT

private slots:
    // The day a collection is kept under is the one whose period sums the text, whatever the text
    // holds (payments written behind the server's back are not checked).
    void eachTextKeptUnderTheDayThatSumsIt_data()
    {
        // False means that the text must yield an invalid date, so it belongs to no day.
        QTest::addColumn<QString>("texte");
        QTest::addColumn<bool>("unJour");
        QTest::newRow("instant") << u"2026-12-15T09:30:00.000Z"_s << true;
        QTest::newRow("near midnight") << u"2026-12-14T23:59:59.999Z"_s << true;
        // In a text comparison 'Z' sorts after '.', so this instant still falls at or after a
        // midnight written with milliseconds.
        QTest::newRow("without milliseconds") << u"2026-12-15T00:00:00Z"_s << true;
        QTest::newRow("a date alone") << u"2026-12-15"_s << true;
        // As text, "2026-1" sorts after anything starting with "2026-09" and before "2026-10-01",
        // so its day is the one whose bounds enclose the turn from September to October.
        QTest::newRow("cut short") << u"2026-1"_s << true;
        QTest::newRow("words") << u"hier"_s << false;
        QTest::newRow("empty") << QString() << false;
    }
    void eachTextKeptUnderTheDayThatSumsIt()
    {
        QFETCH(QString, texte);
        QFETCH(bool, unJour);
        const QDate jour = jourDuTexte(texte);
        QCOMPARE(jour.isValid(), unJour);
        if (jour.isValid()) {
            // Asking for the same first and last day gives the bounds of a single day. The
            // comparison is between texts, with the start included and the end excluded, so an
            // instant at midnight belongs to one day and not to two.
            const InstantsUtc instants = instantsDesJours(jour, jour);
            QVERIFY2(instants.debut <= texte && texte < instants.fin, qPrintable(jour.toString(Qt::ISODate)));
        }
    }

    void paymentsCountInTheirLocalDay_data()
    {
        // Four payments of 100, 200, 400 and 800 at these UTC instants, today fixed to 15/12/2026.
        QTest::addColumn<QString>("zone");
        QTest::addColumn<QStringList>("duJour"); // the instants that fall on the local 15/12
        // Abidjan keeps UTC, so the local day equals the date in the text: 200 + 400 = 600
        // expected.
        QTest::newRow("UTC+0") << u"Africa/Abidjan"_s
                               << QStringList { u"2026-12-15T12:00"_s, u"2026-12-15T23:30"_s };
        // Paris is one hour ahead in December: 23:30 UTC on the 14th is 00:30 on the 15th, and
        // 23:30 on the 15th is already the 16th. Expected takings are 100 + 200 = 300.
        QTest::newRow("UTC+1") << u"Europe/Paris"_s
                               << QStringList { u"2026-12-14T23:30"_s, u"2026-12-15T12:00"_s };
        // New York is five hours behind: 03:00 UTC on the 16th is 22:00 on the 15th, while 23:30
        // on the 14th is 18:30 that same day. Expected takings are 200 + 400 + 800 = 1400.
        QTest::newRow("UTC-5") << u"America/New_York"_s
                               << QStringList { u"2026-12-15T12:00"_s, u"2026-12-15T23:30"_s,
                                      u"2026-12-16T03:00"_s };
    }

    void paymentsCountInTheirLocalDay()
    {
        QFETCH(QString, zone);
        QFETCH(QStringList, duJour);
        // A new directory for each row gives each zone its own database, without the payments of
        // the previous row.
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString dbPath = dir.filePath(u"jours.sqlite"_s);
        TestServer server({ u"--demo"_s, u"--today"_s, u"2026-12-15"_s }, dbPath);
        // The zone must be in the server's environment before it starts; the test's own process
        // keeps its zone.
        server.setEnv(u"TZ"_s, zone);
        QVERIFY(server.start());
        const QString admin = server.jeton(kAdmin, kEtab1);
        const QString secretaire = server.jeton(kSecretaire);
        QVERIFY(!admin.isEmpty() && !secretaire.isEmpty());

        const auto encaisseJour = [&] {
            return server.get(u"/dashboard/synthese"_s, admin).obj().value(u"encaisse_jour"_s).toInteger();
        };
        // The demo data may already hold takings for this day, so the final check compares the
        // increase and not the total.
        const qint64 avant = encaisseJour();

        // A class of its own with an enrolment fee, so that each new student owes something.
        const QString gerant = server.jeton(kGerant);
        const HttpReply c = server.post(u"/classes"_s, QJsonObject { { u"nom"_s, u"Minuit"_s } }, gerant);
        QCOMPARE(c.status, 201);
        const QString classeId = c.obj().value(u"id"_s).toString();
        QString ligneInscription;
        for (const auto &v :
            server
                .get(u"/annees/%1/lignes-facturation"_s.arg(c.obj().value(u"annee_id"_s).toString()), gerant)
                .arr()) {
            if (v.toObject().value(u"libelle"_s).toString() == u"INSCRIPTION"_s)
                ligneInscription = v.toObject().value(u"id"_s).toString();
        }
        // A single instalment of 10 000 on the enrolment line is far above the largest payment of
        // 800, so no payment here is refused for want of something to pay.
        QCOMPARE(
            server
                .put(u"/lignes-facturation/%1/echeances"_s.arg(ligneInscription),
                    QJsonObject { { u"classe_id"_s, classeId },
                        { u"echeances"_s,
                            QJsonArray { QJsonObject { { u"ordre"_s, 1 }, { u"libelle"_s, u"Inscription"_s },
                                { u"montant"_s, 10000 }, { u"date_limite"_s, u"2026-09-15"_s } } } } },
                    gerant)
                .status,
            200);
        const QStringList instants { u"2026-12-14T23:30"_s, u"2026-12-15T12:00"_s, u"2026-12-15T23:30"_s,
            u"2026-12-16T03:00"_s };
        QHash<QString, QString> numeroA;
        qint64 attendu = 0;
        {
            // The test writes to the same file as the running server. The block ends the life of
            // this connection before the export and the dashboard are read.
            Database db;
            db.open(dbPath);
            for (qsizetype i = 0; i < instants.size(); ++i) {
                const HttpReply e = server.post(u"/eleves"_s,
                    QJsonObject { { u"nom"_s, u"Minuit"_s }, { u"prenom"_s, instants.at(i) },
                        { u"classe_id"_s, classeId }, { u"parent_nom"_s, u"Parent"_s },
                        { u"parent_telephone"_s, u"+225 07 00 00 01"_s } },
                    secretaire);
                QCOMPARE(e.status, 201);
                // Doubling amounts (100, 200, 400, 800) give each subset of payments its own sum:
                // a wrong total tells which instants were counted.
                const qint64 montant = 100LL << i;
                const HttpReply p = server.post(u"/paiements"_s,
                    QJsonObject { { u"inscription_id"_s,
                                      e.obj().value(u"inscription"_s).toObject().value(u"id"_s).toString() },
                        { u"montant"_s, montant }, { u"mode"_s, u"ESPECES"_s } },
                    secretaire);
                QCOMPARE(p.status, 201);
                const QJsonObject paiement = p.obj().value(u"paiement"_s).toObject();
                // The request carries no date, so the instant under test is written into the row
                // afterwards, completed to the stored form, as in "2026-12-14T23:30:00.000Z".
                db.exec(u"UPDATE paiements SET date_paiement = ? WHERE id = ?"_s,
                    QVariantList {
                        QString(instants.at(i) + u":00.000Z"_s), paiement.value(u"id"_s).toString() });
                numeroA.insert(instants.at(i), paiement.value(u"numero_recu"_s).toString());
                if (duJour.contains(instants.at(i)))
                    attendu += montant;
            }
        }

        const HttpReply r
            = server.get(u"/rapports/encaissements.csv"_s, admin, QUrlQuery { { u"periode"_s, u"jour"_s } });
        QCOMPARE(r.status, 200);
        // Receipt number → the day written in the export's first column.
        QHash<QString, QString> jourDu;
        // The piece after a final line break has no second field and is skipped. Other lines may
        // enter the map without harm, since it is looked up by the four receipt numbers.
        for (const QByteArray &ligne : r.body.split('\n')) {
            const QList<QByteArray> champs = ligne.split(';');
            if (champs.size() > 1)
                jourDu.insert(QString::fromUtf8(champs.at(1)), QString::fromUtf8(champs.at(0)));
        }
        for (const QString &instant : instants) {
            const QString numero = numeroA.value(instant);
            // Comparing the two booleans checks both directions: an expected payment must be
            // exported and an unexpected one must be absent.
            QVERIFY2(jourDu.contains(numero) == duJour.contains(instant), qPrintable(instant));
            // The export must show the local date even where the stored text says the 14th or the
            // 16th.
            if (jourDu.contains(numero))
                QCOMPARE(jourDu.value(numero), u"15/12/2026"_s);
        }
        QCOMPARE(encaisseJour() - avant, attendu);
    }
};

QTEST_GUILESS_MAIN(JoursLocauxTest)
#include "jours_locaux_test.moc"
