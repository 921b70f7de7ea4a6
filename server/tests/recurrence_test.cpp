/*
 * Tests monthly instalments at two levels: datesRecurrence is called directly for the date
 * arithmetic, then the generer-recurrence route is called over HTTP for statuses, messages, stored
 * instalments and sync. initTestCase fetches the tokens and the first school year, under which
 * nouvelleLigne creates a new billing line for each HTTP test or data row, so instalments from one
 * case do not disturb another. generer posts a period for such a line, and dates reduces the
 * instalments to ISO strings that can be compared in order.
 */
#include "server_harness.h"

#include "facturation/recurrence.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// Monthly recurrence of a billing line: due dates, refusals, repeats, and the sync pull.
class RecurrenceTest : public QObject {
    Q_OBJECT

private:
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s } };
    QString m_gerant, m_secretaire, m_adminBaobabs;
    QString m_annee;
    // Number in the label of the latest line. repeatAndOverlap reads it to rebuild the expected
    // label, so it must do so before another line is created.
    int m_lignes = 0;

    // A fresh whole-establishment line, monthly on `jour` when given.
    QString nouvelleLigne(int jour)
    {
        const HttpReply c = m_server.post(u"/annees/%1/lignes-facturation"_s.arg(m_annee),
            QJsonObject { { u"libelle"_s, u"Cantine %1"_s.arg(++m_lignes) }, { u"type"_s, u"AUTRE"_s },
                { u"portee"_s, u"ETABLISSEMENT"_s }, { u"obligatoire"_s, true } },
            m_gerant);
        // An empty id tells the caller that creation failed.
        if (c.status != 201)
            return {};
        const QString id = c.obj().value(u"id"_s).toString();
        // With 0 the line stays without a recurrence, which the "line not monthly" row needs. The
        // PATCH status is not read here, so a refused day shows up only when the test generates.
        if (jour > 0)
            m_server.patch(u"/lignes-facturation/"_s + id,
                QJsonObject { { u"recurrence"_s, u"MENSUELLE"_s }, { u"recurrence_jour"_s, jour } },
                m_gerant);
        return id;
    }

    // An empty jeton means the manager's. The dates are plain strings so that an impossible one,
    // such as 2027-02-30, can be sent.
    HttpReply generer(const QString &ligne, const QJsonValue &montant, const QString &debut,
        const QString &fin, const QString &jeton = {})
    {
        return m_server.post(u"/lignes-facturation/%1/generer-recurrence"_s.arg(ligne),
            QJsonObject { { u"montant"_s, montant }, { u"date_debut"_s, debut }, { u"date_fin"_s, fin } },
            jeton.isEmpty() ? m_gerant : jeton);
    }

    // Keeps the order received, so comparing the result also checks the order of the instalments.
    static QStringList dates(const QJsonArray &echeances)
    {
        QStringList out;
        for (const auto &e : echeances)
            out << e.toObject().value(u"date_limite"_s).toString();
        return out;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_gerant = m_server.jeton(kGerant);
        m_secretaire = m_server.jeton(kSecretaire);
        m_adminBaobabs = m_server.jeton(kAdmin, kEtab2);
        // Takes whichever year is listed first; an empty list ends up as an empty id and stops at
        // the check below.
        m_annee = m_server.get(u"/annees"_s, m_gerant).arr().first().toObject().value(u"id"_s).toString();
        QVERIFY(!m_annee.isEmpty());
    }

    // QtTest pairs this with dueDates by name and runs that test once per row. Values must be
    // streamed in column order with exactly the declared types.
    void dueDates_data()
    {
        QTest::addColumn<int>("jour");
        QTest::addColumn<QDate>("debut");
        QTest::addColumn<QDate>("fin");
        QTest::addColumn<QStringList>("attendues");
        QTest::newRow("school year") << 5 << QDate(2026, 9, 1) << QDate(2027, 5, 31)
                                     << QStringList { u"2026-09-05"_s, u"2026-10-05"_s, u"2026-11-05"_s,
                                            u"2026-12-05"_s, u"2027-01-05"_s, u"2027-02-05"_s,
                                            u"2027-03-05"_s, u"2027-04-05"_s, u"2027-05-05"_s };
        // The day is cut to the month's length each time from 31, not carried over from the
        // previous date: 28 February is followed by 31 March, not 28 March.
        QTest::newRow("31st in short months")
            << 31 << QDate(2027, 1, 1) << QDate(2027, 4, 30)
            << QStringList { u"2027-01-31"_s, u"2027-02-28"_s, u"2027-03-31"_s, u"2027-04-30"_s };
        // 2028 is a leap year, so the 29th needs no cutting in February. 29 March falls after the
        // end on 1 March and is left out.
        QTest::newRow("29th in a leap February") << 29 << QDate(2028, 1, 15) << QDate(2028, 3, 1)
                                                 << QStringList { u"2028-01-29"_s, u"2028-02-29"_s };
        // 30 is cut to 28, which is also the last day of the period, and still counts.
        QTest::newRow("30th in a plain February")
            << 30 << QDate(2027, 2, 1) << QDate(2027, 2, 28) << QStringList { u"2027-02-28"_s };
        // 28 January comes before the start on the 31st. That month is dropped rather than moved
        // to the start date.
        QTest::newRow("first month's day already past") << 28 << QDate(2027, 1, 31) << QDate(2027, 3, 31)
                                                        << QStringList { u"2027-02-28"_s, u"2027-03-28"_s };
        QTest::newRow("bounds included") << 10 << QDate(2027, 3, 10) << QDate(2027, 4, 10)
                                         << QStringList { u"2027-03-10"_s, u"2027-04-10"_s };
        // 5 June is one day before the start and 5 July is after the end.
        QTest::newRow("no day inside") << 5 << QDate(2027, 6, 6) << QDate(2027, 6, 30) << QStringList {};
        // At this level a reversed period gives an empty list; the error message for it belongs to
        // the HTTP route.
        QTest::newRow("end before start") << 5 << QDate(2027, 6, 1) << QDate(2027, 5, 1) << QStringList {};
    }
    void dueDates()
    {
        QFETCH(int, jour);
        QFETCH(QDate, debut);
        QFETCH(QDate, fin);
        QFETCH(QStringList, attendues);
        QStringList obtenues;
        for (const QDate &d : velaro::server::datesRecurrence(jour, debut, fin))
            obtenues << d.toString(Qt::ISODate);
        QCOMPARE(obtenues, attendues);
    }

    // Through HTTP: the line's day (at most 28), the period's bounds, and each refusal.
    void generate_data()
    {
        // Two columns have special readings in generate(): message is compared only when statut is
        // not 201, and an empty attendues with 201 means that 24 instalments are expected.
        QTest::addColumn<int>("jour");
        QTest::addColumn<QString>("debut");
        QTest::addColumn<QString>("fin");
        QTest::addColumn<int>("statut");
        QTest::addColumn<QStringList>("attendues");
        QTest::addColumn<QString>("message");
        QTest::newRow("three months")
            << 5 << u"2026-09-01"_s << u"2026-11-30"_s << 201
            << QStringList { u"2026-09-05"_s, u"2026-10-05"_s, u"2026-11-05"_s } << QString();
        // 28 January precedes the start on the 31st, so the list begins in February.
        QTest::newRow("month ends and February")
            << 28 << u"2027-01-31"_s << u"2027-03-31"_s << 201
            << QStringList { u"2027-02-28"_s, u"2027-03-28"_s } << QString();
        // The due date stays on the 28th although this February has 29 days: the day is not
        // stretched to the month's end.
        QTest::newRow("leap year end") << 28 << u"2028-02-01"_s << u"2028-02-29"_s << 201
                                       << QStringList { u"2028-02-28"_s } << QString();
        QTest::newRow("end before start") << 10 << u"2027-05-31"_s << u"2027-04-01"_s << 422 << QStringList {}
                                          << u"La date de fin doit suivre la date de début."_s;
        // September 2026 to September 2028, both included, touches 25 calendar months, one over
        // the limit.
        QTest::newRow("25 months") << 10 << u"2026-09-01"_s << u"2028-09-30"_s << 422 << QStringList {}
                                   << u"La période ne peut pas dépasser 24 mois."_s;
        // The longest period accepted: the 1st falls 24 times between these bounds, both included.
        QTest::newRow("24 months") << 1 << u"2026-09-01"_s << u"2028-08-31"_s << 201 << QStringList {}
                                   << QString();
        // The same dates give datesRecurrence an empty list; the route turns that into a refusal
        // whose message names the line's day.
        QTest::newRow("no due date inside")
            << 5 << u"2027-06-06"_s << u"2027-06-30"_s << 422 << QStringList {}
            << u"Aucune échéance ne tombe entre ces deux dates le 5 du mois."_s;
        QTest::newRow("not a date") << 5 << u"2027-02-30"_s << u"2027-06-30"_s << 422 << QStringList {}
                                    << u"La date de début doit être une date valide (AAAA-MM-JJ)."_s;
        // Day 0 makes nouvelleLigne skip the PATCH. The message holds a narrow no-break space,
        // U+202F, before the colon and must match to the character.
        QTest::newRow("line not monthly") << 0 << u"2026-09-01"_s << u"2026-11-30"_s << 422 << QStringList {}
                                          << u"Cette ligne n’a pas de récurrence mensuelle\u202F: choisissez "
                                             "d’abord le jour du mois."_s;
    }
    void generate()
    {
        QFETCH(int, jour);
        QFETCH(QString, debut);
        QFETCH(QString, fin);
        QFETCH(int, statut);
        QFETCH(QStringList, attendues);
        QFETCH(QString, message);
        const QString ligne = nouvelleLigne(jour);
        QVERIFY(!ligne.isEmpty());
        const HttpReply r = generer(ligne, 7000, debut, fin);
        QCOMPARE(r.status, statut);
        if (statut != 201) {
            QCOMPARE(r.code(), u"VALIDATION_ERROR"_s);
            QCOMPARE(r.obj().value(u"message"_s).toString(), message);
            // The line was created for this row, so an empty list shows that the refusal stored
            // nothing.
            QCOMPARE(
                m_server.get(u"/lignes-facturation/%1/echeances"_s.arg(ligne), m_gerant).arr().size(), 0);
            // The checks below read an array of instalments, which a refusal does not return.
            return;
        }
        if (attendues.isEmpty()) // only the count matters for the longest period
            QCOMPARE(r.arr().size(), 24);
        else
            QCOMPARE(dates(r.arr()), attendues);
        const QJsonObject premiere = r.arr().first().toObject();
        QCOMPARE(premiere.value(u"montant"_s).toInteger(), 7000);
        QCOMPARE(premiere.value(u"ligne_facturation_id"_s).toString(), ligne);
        // isNull is false for a missing key, so classe_id must be present and null.
        QVERIFY(premiere.value(u"classe_id"_s).isNull());
        QCOMPARE(premiere.value(u"type"_s).toString(), u"AUTRE"_s);
        QVERIFY(premiere.value(u"libelle"_s).toString().startsWith(u"Cantine "_s));
    }

    // Asking again adds nothing; an overlapping period adds only its new months, after the others.
    void repeatAndOverlap()
    {
        const QString ligne = nouvelleLigne(5);
        // Taken after the line is created and before any instalment exists. The line can therefore
        // reach the later pull only if generating instalments marks it as changed.
        const QString curseur = m_server.get(u"/sync/pull"_s, m_gerant).obj().value(u"cursor"_s).toString();
        const HttpReply premier = generer(ligne, 7000, u"2026-09-01"_s, u"2026-11-30"_s);
        QCOMPARE(premier.status, 201);
        QCOMPARE(premier.arr().first().toObject().value(u"libelle"_s).toString(),
            u"Cantine %1 — septembre 2026"_s.arg(m_lignes));

        const HttpReply repete = generer(ligne, 7000, u"2026-09-01"_s, u"2026-11-30"_s);
        // 200 with an empty array, rather than 201, tells the client that nothing was created.
        QCOMPARE(repete.status, 200);
        QCOMPARE(repete.arr().size(), 0);

        const HttpReply chevauche = generer(ligne, 7000, u"2026-10-01"_s, u"2026-12-31"_s);
        QCOMPARE(chevauche.status, 201);
        // October and November already have their instalments, so only December is added. Its
        // ordre is 4 because three come before it.
        QCOMPARE(dates(chevauche.arr()), QStringList { u"2026-12-05"_s });
        QCOMPARE(chevauche.arr().first().toObject().value(u"ordre"_s).toInt(), 4);

        const QJsonArray toutes
            = m_server.get(u"/lignes-facturation/%1/echeances"_s.arg(ligne), m_gerant).arr();
        QCOMPARE(dates(toutes),
            (QStringList { u"2026-09-05"_s, u"2026-10-05"_s, u"2026-11-05"_s, u"2026-12-05"_s }));
        for (const auto &l : m_server.get(u"/annees/%1/lignes-facturation"_s.arg(m_annee), m_gerant).arr()) {
            if (l.toObject().value(u"id"_s).toString() == ligne) {
                QCOMPARE(l.toObject().value(u"total_echeances"_s).toInt(), 4);
                // 4 instalments of 7000 make 28000.
                QCOMPARE(l.toObject().value(u"montant_total_indicatif"_s).toInteger(), 28000);
            }
        }

        // The next pull carries the four instalments and the line.
        const QJsonObject pull
            = m_server
                  .get(u"/sync/pull"_s, m_gerant,
                      QUrlQuery { { u"device_id"_s, u"essai"_s }, { u"since"_s, curseur } })
                  .obj();
        QStringList tirees;
        for (const auto &e : pull.value(u"echeances"_s).toArray()) {
            // The pull can carry instalments of other lines too, so only this line's are kept.
            if (e.toObject().value(u"ligne_facturation_id"_s).toString() == ligne)
                tirees << e.toObject().value(u"date_limite"_s).toString();
        }
        // No order is assumed in the pull. ISO dates sort as text in calendar order, which is the
        // order of toutes.
        tirees.sort();
        QCOMPARE(tirees, dates(toutes));
        bool ligneTiree = false;
        for (const auto &l : pull.value(u"lignes_facturation"_s).toArray())
            ligneTiree = ligneTiree || l.toObject().value(u"id"_s).toString() == ligne;
        QVERIFY(ligneTiree);
    }

    // A month whose instalment was moved out of it by a later edit gets a new one.
    void movedInstalmentFreesItsMonth()
    {
        const QString ligne = nouvelleLigne(5);
        QCOMPARE(generer(ligne, 5000, u"2026-09-01"_s, u"2026-10-31"_s).status, 201);
        const QString path = u"/lignes-facturation/%1/echeances"_s.arg(ligne);
        const QJsonArray actuelles = m_server.get(path, m_gerant).arr();
        QJsonArray remplacees;
        for (const auto &v : actuelles) {
            QJsonObject e = v.toObject();
            // Only the October date changes; the other fields and the September instalment are
            // sent back as they were read.
            if (e.value(u"date_limite"_s).toString() == u"2026-10-05"_s)
                e.insert(u"date_limite"_s, u"2026-11-20"_s);
            remplacees.append(e);
        }
        QCOMPARE(m_server.put(path, QJsonObject { { u"echeances"_s, remplacees } }, m_gerant).status, 200);
        const HttpReply r = generer(ligne, 5000, u"2026-09-01"_s, u"2026-10-31"_s);
        QCOMPARE(r.status, 201);
        // September still has its instalment and is skipped. October is empty again, so what
        // counts is the current due date of the instalments, not what was generated before.
        QCOMPARE(dates(r.arr()), QStringList { u"2026-10-05"_s });
    }

    void refusals()
    {
        const QString ligne = nouvelleLigne(5);
        HttpReply r = generer(ligne, 0, u"2026-09-01"_s, u"2026-11-30"_s);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.obj().value(u"message"_s).toString(), u"Le montant doit être supérieur à 0."_s);
        // The secretary, who belongs to the same establishment, is refused by role. The
        // administrator of the other establishment gets 404 instead, as if the line did not exist.
        QCOMPARE(
            generer(ligne, 7000, u"2026-09-01"_s, u"2026-11-30"_s, m_secretaire).code(), u"ACCES_REFUSE"_s);
        QCOMPARE(generer(ligne, 7000, u"2026-09-01"_s, u"2026-11-30"_s, m_adminBaobabs).status, 404);
        // Archiving comes after the role and establishment checks because it changes the answer
        // for the line: the request that follows is otherwise valid and now gets 409.
        QCOMPARE(m_server.post(u"/lignes-facturation/%1/archiver"_s.arg(ligne), {}, m_gerant).status, 200);
        r = generer(ligne, 7000, u"2026-09-01"_s, u"2026-11-30"_s);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.code(), u"LIGNE_ARCHIVEE"_s);

        // A fee scale line: amounts per class, no recurrence.
        QString scolarite;
        for (const auto &l : m_server.get(u"/annees/%1/lignes-facturation"_s.arg(m_annee), m_gerant).arr()) {
            // There is no break, so the last line with amounts per class is the one used.
            if (l.toObject().value(u"differencie_par_classe"_s).toBool())
                scolarite = l.toObject().value(u"id"_s).toString();
        }
        QVERIFY(!scolarite.isEmpty());
        r = generer(scolarite, 7000, u"2026-09-01"_s, u"2026-11-30"_s);
        QCOMPARE(r.status, 422);
        // A line without a monthly day is also refused with 422, so the text is checked to tell
        // the two reasons apart.
        QVERIFY(r.obj().value(u"message"_s).toString().contains(u"par classe"_s));
        // Reads the first line again: none of the refused calls left an instalment on it.
        QCOMPARE(m_server.get(u"/lignes-facturation/%1/echeances"_s.arg(ligne), m_gerant).arr().size(), 0);
    }
};

// Needs no display: this macro creates a QCoreApplication, which is enough for the event loop.
QTEST_GUILESS_MAIN(RecurrenceTest)
#include "recurrence_test.moc"
