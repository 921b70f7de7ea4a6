/*
 * Drives one live test server over HTTP to check how school years, classes and billing lines add
 * up to what a class charges for the year. The setup slot starts the server, gets tokens for a
 * manager, a secretary and an administrator of a second school, and keeps the id of the active
 * year for later request paths. Qt Test runs the slots in declaration order against the same
 * server, so what one test creates is still there for the next. Tests on existing classes
 * therefore compare figures before and after a change instead of expecting fixed totals.
 */
#include "server_harness.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// Years, classes, billing lines and per-class instalments.
class BaremeTest : public QObject {
    Q_OBJECT

private:
    // The server's day is pinned so that due dates written in the tests fall before or after it in
    // the same way on every run.
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s } };
    QString m_gerant, m_secretaire, m_adminBaobabs;
    // Id of the active year, read once in initTestCase. It stays right for the whole run because
    // oneActiveYear adds a second year but is refused each time it tries to make it active.
    QString m_annee;

    // Builds one instalment in the shape the API takes. The amount is an integer, so a fractional
    // one has to be written out as a raw object, as invalidInstalments_data does.
    QJsonObject echeance(int ordre, const QString &libelle, qint64 montant, const QString &date)
    {
        return QJsonObject { { u"ordre"_s, ordre }, { u"type"_s, u"SCOLARITE"_s }, { u"libelle"_s, libelle },
            { u"montant"_s, montant }, { u"date_limite"_s, date } };
    }

    // Asks the server for the active year's lines on each call and returns the id of the first
    // whose label matches exactly, case included. An unknown label gives an empty string, which
    // would end up as an empty path segment, so check the result when the label may be missing.
    QString ligneParLibelle(const QString &libelle)
    {
        for (const auto &l : m_server.get(u"/annees/%1/lignes-facturation"_s.arg(m_annee), m_gerant).arr()) {
            if (l.toObject().value(u"libelle"_s).toString() == libelle)
                return l.toObject().value(u"id"_s).toString();
        }
        return {};
    }

    // Creates a class as the manager and returns the reply's body without looking at the status.
    // If the creation is refused the object has no id, and callers reading it get an empty string.
    QJsonObject creerClasse(const QString &nom, const QJsonValue &capacite = QJsonValue::Undefined)
    {
        QJsonObject body { { u"nom"_s, nom } };
        // An undefined capacity is left out of the body altogether, which is not the same request
        // as sending 0 or null.
        if (!capacite.isUndefined())
            body.insert(u"capacite"_s, capacite);
        return m_server.post(u"/classes"_s, body, m_gerant).obj();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_gerant = m_server.jeton(kGerant);
        m_secretaire = m_server.jeton(kSecretaire);
        m_adminBaobabs = m_server.jeton(kAdmin, kEtab2);
        const HttpReply annees = m_server.get(u"/annees"_s, m_gerant);
        QCOMPARE(annees.status, 200);
        // Exactly one year must exist at the start: the first element is taken as the active year,
        // and oneActiveYear later counts on the second school having a single one too.
        QCOMPARE(annees.arr().size(), 1);
        QVERIFY(annees.arr().first().toObject().value(u"active"_s).toBool());
        m_annee = annees.arr().first().toObject().value(u"id"_s).toString();
    }

    void oneActiveYear()
    {
        QJsonObject body { { u"libelle"_s, u"2027-2028"_s }, { u"date_debut"_s, u"2027-09-01"_s },
            { u"date_fin"_s, u"2028-07-31"_s }, { u"active"_s, true } };
        HttpReply r = m_server.post(u"/annees"_s, body, m_gerant);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.code(), u"ANNEE_ACTIVE_UNIQUE"_s);
        // The end, 2027-08-01, now falls before the start, 2027-09-01. The body still asks for an
        // active year as well, so the expected code also shows that the dates are reported ahead
        // of the active-year conflict.
        body.insert(u"date_fin"_s, u"2027-08-01"_s);
        QCOMPARE(m_server.post(u"/annees"_s, body, m_gerant).code(), u"VALIDATION_ERROR"_s);
        // With the dates put right and the year inactive the same body is accepted, which shows
        // that the flag alone caused the first refusal.
        body.insert(u"date_fin"_s, u"2028-07-31"_s);
        body.insert(u"active"_s, false);
        r = m_server.post(u"/annees"_s, body, m_gerant);
        QCOMPARE(r.status, 201);
        const QString suivante = r.obj().value(u"id"_s).toString();
        // The rule must hold on update too, otherwise a year created inactive could be switched on
        // afterwards beside the current one.
        QCOMPARE(
            m_server.patch(u"/annees/"_s + suivante, QJsonObject { { u"active"_s, true } }, m_gerant).code(),
            u"ANNEE_ACTIVE_UNIQUE"_s);
        QCOMPARE(m_server.post(u"/annees"_s, body, m_secretaire).code(), u"ACCES_REFUSE"_s);
        // The second school still counts one year, so the year just created does not leak into its
        // list, and changing it from there answers 404 as if it did not exist.
        QCOMPARE(m_server.get(u"/annees"_s, m_adminBaobabs).arr().size(), 1);
        QCOMPARE(
            m_server.patch(u"/annees/"_s + suivante, QJsonObject { { u"libelle"_s, u"X"_s } }, m_adminBaobabs)
                .status,
            404);
    }

    void classFigures()
    {
        const QJsonObject c = creerClasse(u"CE2 B"_s, 2);
        QCOMPARE(c.value(u"annee_id"_s).toString(), m_annee);
        QCOMPARE(c.value(u"effectif"_s).toInt(), 0);
        // The default passed to toBool is the opposite of the expected value, so a missing field
        // fails the check instead of passing as false.
        QCOMPARE(c.value(u"bareme_pret"_s).toBool(true), false);
        QCOMPARE(c.value(u"total_annee"_s).toInteger(), 0);
        QCOMPARE(c.value(u"capacite"_s).toInt(), 2);
        // Names are compared without regard to case: "ce2 b" collides with the "CE2 B" created
        // above.
        QCOMPARE(m_server.post(u"/classes"_s, QJsonObject { { u"nom"_s, u"ce2 b"_s } }, m_gerant).code(),
            u"CLASSE_DUPLIQUEE"_s);
        QCOMPARE(m_server
                     .post(u"/classes"_s, QJsonObject { { u"nom"_s, u"CE2 C"_s }, { u"capacite"_s, -1 } },
                         m_gerant)
                     .code(),
            u"VALIDATION_ERROR"_s);

        // Capacity 0 means no limit.
        const QString id = c.value(u"id"_s).toString();
        // The class's own name is sent again unchanged, which must not count as a duplicate of
        // itself. The limit of 2 is lifted and reads back as null, not as 0.
        const HttpReply u = m_server.patch(
            u"/classes/"_s + id, QJsonObject { { u"nom"_s, u"CE2 B"_s }, { u"capacite"_s, 0 } }, m_gerant);
        QCOMPARE(u.status, 200);
        QVERIFY(u.obj().value(u"capacite"_s).isNull());
        QCOMPARE(u.obj().value(u"est_pleine"_s).toBool(true), false);
    }

    void replaceClassScale()
    {
        const QString classe = creerClasse(u"CM1 B"_s).value(u"id"_s).toString();
        const QString scolarite = ligneParLibelle(u"SCOLARITE"_s);
        QVERIFY(!scolarite.isEmpty());
        const QString path = u"/lignes-facturation/%1/echeances"_s.arg(scolarite);

        // Two instalments of 40000 and 35000 for a class that had none, so its yearly total must
        // come to 75000.
        HttpReply r = m_server.put(path,
            QJsonObject { { u"classe_id"_s, classe },
                { u"echeances"_s,
                    QJsonArray { echeance(1, u"Tranche 1"_s, 40000, u"2026-10-15"_s),
                        echeance(2, u"Tranche 2"_s, 35000, u"2027-02-15"_s) } } },
            m_gerant);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.arr().size(), 2);
        // The id of the instalment of order 1 is kept to check below that a replacement updates
        // that row instead of creating a new one.
        const QString premiere = r.arr().at(0).toObject().value(u"id"_s).toString();
        QCOMPARE(r.arr().at(0).toObject().value(u"classe_id"_s).toString(), classe);
        QCOMPARE(r.arr().at(0).toObject().value(u"type"_s).toString(), u"SCOLARITE"_s);

        HttpReply c = m_server.get(u"/classes/"_s + classe, m_gerant);
        QCOMPARE(c.obj().value(u"total_annee"_s).toInteger(), 75000);
        QVERIFY(c.obj().value(u"bareme_pret"_s).toBool());
        // The scale counts as ready although it holds no registration fee; the two flags are
        // independent.
        QCOMPARE(c.obj().value(u"frais_inscription_ok"_s).toBool(true), false);

        // Replacing keeps the instalment of an order that stays, and drops the others.
        r = m_server.put(path,
            QJsonObject { { u"classe_id"_s, classe },
                { u"echeances"_s, QJsonArray { echeance(1, u"Tranche unique"_s, 60000, u"2026-11-15"_s) } } },
            m_gerant);
        // Order 1 is in both lists, so it keeps its id and takes the new label, amount and date.
        // Order 2 is missing from the second list and goes, which brings the total from 75000 down
        // to 60000.
        QCOMPARE(r.arr().size(), 1);
        QCOMPARE(r.arr().at(0).toObject().value(u"id"_s).toString(), premiere);
        QCOMPARE(r.arr().at(0).toObject().value(u"montant"_s).toInteger(), 60000);
        QUrlQuery q;
        q.addQueryItem(u"classe_id"_s, classe);
        QCOMPARE(m_server.get(path, m_gerant, q).arr().size(), 1);
        QCOMPARE(
            m_server.get(u"/classes/"_s + classe, m_gerant).obj().value(u"total_annee"_s).toInteger(), 60000);

        // A student enrolled there owes exactly that scale.
        const HttpReply e = m_server.post(u"/eleves"_s,
            QJsonObject { { u"nom"_s, u"Gnagne"_s }, { u"prenom"_s, u"Yves"_s }, { u"classe_id"_s, classe },
                { u"parent_nom"_s, u"Rose Gnagne"_s }, { u"parent_telephone"_s, u"0707070707"_s },
                { u"forcer_capacite"_s, false }, { u"mode_acces"_s, u"NORMAL"_s } },
            m_secretaire);
        QCOMPARE(e.status, 201);
        QCOMPARE(e.obj().value(u"total_du"_s).toInteger(), 60000);
        // The only instalment was due on 2026-11-15, a month before the server's day, and nothing
        // has been paid, so it is already overdue on enrolment.
        QCOMPARE(e.obj().value(u"echeancier"_s).toArray().first().toObject().value(u"etat"_s).toString(),
            u"ECHUE"_s);
        QCOMPARE(
            e.obj().value(u"frais_inscription_payes"_s).toBool(), true); // no registration fee in this scale

        // The student enrolled above blocks the deletion, so this class remains on the server for
        // the tests that follow.
        QCOMPARE(m_server.del(u"/classes/"_s + classe, m_gerant).code(), u"CLASSE_NON_VIDE"_s);
    }

    void invalidInstalments_data()
    {
        QTest::addColumn<QJsonArray>("echeances");
        QTest::addColumn<QString>("code");
        // Amounts and dates are valid in both instalments, so the repeated order is the only thing
        // left to refuse.
        QTest::newRow("same order twice") << QJsonArray { echeance(1, u"A"_s, 1000, u"2026-10-01"_s),
            echeance(1, u"B"_s, 1000, u"2026-11-01"_s) }
                                          << u"ECHEANCE_ORDRE_DUPLIQUE"_s;
        QTest::newRow("zero amount") << QJsonArray { echeance(1, u"A"_s, 0, u"2026-10-01"_s) }
                                     << u"VALIDATION_ERROR"_s;
        // The text is well formed but February 2026 has 28 days, so the date has to be checked
        // against the calendar and not only by its pattern.
        QTest::newRow("bad date") << QJsonArray { echeance(1, u"A"_s, 1000, u"2026-02-30"_s) }
                                  << u"VALIDATION_ERROR"_s;
        // Written by hand because echeance() takes a qint64 and would cut 10.5 down to 10, a valid
        // amount.
        QTest::newRow("fractional amount") << QJsonArray { QJsonObject { { u"ordre"_s, 1 },
            { u"libelle"_s, u"A"_s }, { u"montant"_s, 10.5 }, { u"date_limite"_s, u"2026-10-01"_s } } }
                                           << u"VALIDATION_ERROR"_s;
        QTest::newRow("no label") << QJsonArray { echeance(1, u""_s, 1000, u"2026-10-01"_s) }
                                  << u"VALIDATION_ERROR"_s;
    }

    // Runs once per row. The class's instalments are read before and after the refused request and
    // must be identical, since a replacement that removed the old rows before validating the new
    // ones would lose the scale.
    void invalidInstalments()
    {
        QFETCH(QJsonArray, echeances);
        QFETCH(QString, code);
        const QString classe
            = m_server.get(u"/classes"_s, m_gerant).arr().first().toObject().value(u"id"_s).toString();
        const QString path = u"/lignes-facturation/%1/echeances"_s.arg(ligneParLibelle(u"SCOLARITE"_s));
        QUrlQuery q;
        q.addQueryItem(u"classe_id"_s, classe);
        const QJsonArray avant = m_server.get(path, m_gerant, q).arr();
        const HttpReply r = m_server.put(
            path, QJsonObject { { u"classe_id"_s, classe }, { u"echeances"_s, echeances } }, m_gerant);
        QCOMPARE(r.code(), code);
        QCOMPARE(m_server.get(path, m_gerant, q).arr(), avant);
    }

    void sharedLineForTheWholeSchool()
    {
        // Kept as the reference for the whole test: totals must rise by the line's amount, then
        // come back to these values once it is archived.
        const QJsonArray classesAvant = m_server.get(u"/classes"_s, m_gerant).arr();
        HttpReply r = m_server.post(u"/annees/%1/lignes-facturation"_s.arg(m_annee),
            QJsonObject { { u"libelle"_s, u"Carnet de correspondance"_s }, { u"type"_s, u"AUTRE"_s },
                { u"portee"_s, u"ETABLISSEMENT"_s }, { u"classe_ids"_s, QJsonArray {} },
                { u"differencie_par_classe"_s, false }, { u"obligatoire"_s, true },
                { u"ordre_imputation"_s, 5 }, { u"ordre_affichage"_s, 5 } },
            m_gerant);
        QCOMPARE(r.status, 201);
        const QJsonObject ligne = r.obj();
        QCOMPARE(ligne.value(u"type"_s).toString(), u"AUTRE"_s);
        QCOMPARE(ligne.value(u"actif"_s).toBool(), true);
        QCOMPARE(ligne.value(u"total_echeances"_s).toInt(), 0);
        const QString id = ligne.value(u"id"_s).toString();
        // The label alone is enough to be recognised as a duplicate within the year, even with the
        // other fields left out.
        QCOMPARE(m_server
                     .post(u"/annees/%1/lignes-facturation"_s.arg(m_annee),
                         QJsonObject { { u"libelle"_s, u"Carnet de correspondance"_s } }, m_gerant)
                     .code(),
            u"LIGNE_DUPLIQUEE"_s);

        // No class is named in the request, so the instalment belongs to the whole school and its
        // class reads back as null.
        r = m_server.put(u"/lignes-facturation/%1/echeances"_s.arg(id),
            QJsonObject { { u"echeances"_s,
                QJsonArray { QJsonObject { { u"ordre"_s, 1 }, { u"type"_s, u"AUTRE"_s },
                    { u"libelle"_s, u"Carnet de correspondance"_s }, { u"montant"_s, 2500 },
                    { u"date_limite"_s, u"2027-01-10"_s } } } } },
            m_gerant);
        QCOMPARE(r.status, 200);
        QVERIFY(r.arr().first().toObject().value(u"classe_id"_s).isNull());
        QCOMPARE(m_server.get(u"/annees/%1/lignes-facturation"_s.arg(m_annee), m_gerant).status, 200);

        const QJsonArray classesApres = m_server.get(u"/classes"_s, m_gerant).arr();
        QCOMPARE(classesApres.size(), classesAvant.size());
        // Each class must gain exactly 2500, whatever it charged before. Classes are matched by
        // position, so this relies on the list keeping its order between two reads.
        for (int i = 0; i < classesAvant.size(); ++i)
            QCOMPARE(classesApres.at(i).toObject().value(u"total_annee"_s).toInteger(),
                classesAvant.at(i).toObject().value(u"total_annee"_s).toInteger() + 2500);

        r = m_server.patch(u"/lignes-facturation/"_s + id,
            QJsonObject {
                { u"libelle"_s, u"Carnet"_s }, { u"ordre_imputation"_s, 6 }, { u"ordre_affichage"_s, 2 } },
            m_gerant);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.obj().value(u"libelle"_s).toString(), u"Carnet"_s);
        // Renaming and reordering the line leaves its amount alone.
        QCOMPARE(r.obj().value(u"montant_total_indicatif"_s).toInteger(), 2500);
        QCOMPARE(m_server
                     .patch(u"/lignes-facturation/"_s + id,
                         QJsonObject { { u"recurrence"_s, u"MENSUELLE"_s }, { u"recurrence_jour"_s, 31 } },
                         m_gerant)
                     .code(),
            u"VALIDATION_ERROR"_s);

        // The secretary is refused first, then the manager archives the line, so the success that
        // follows also shows that the refusal had not archived it.
        QCOMPARE(
            m_server.post(u"/lignes-facturation/%1/archiver"_s.arg(id), QJsonObject {}, m_secretaire).code(),
            u"ACCES_REFUSE"_s);
        QVERIFY(m_server.post(u"/lignes-facturation/%1/archiver"_s.arg(id), QJsonObject {}, m_gerant).status
            < 300);
        const QJsonArray classesArchive = m_server.get(u"/classes"_s, m_gerant).arr();
        // An archived line no longer counts: a class that went from 60000 to 62500 is back at
        // 60000.
        for (int i = 0; i < classesAvant.size(); ++i)
            QCOMPARE(classesArchive.at(i).toObject().value(u"total_annee"_s).toInteger(),
                classesAvant.at(i).toObject().value(u"total_annee"_s).toInteger());
        QCOMPARE(m_server.get(u"/annees/%1/lignes-facturation"_s.arg(m_annee), m_adminBaobabs).code(),
            u"RESSOURCE_INTROUVABLE"_s);
        QCOMPARE(m_server.get(u"/lignes-facturation/%1/echeances"_s.arg(id), m_adminBaobabs).status, 404);
    }

    void targetedLine()
    {
        // Needs at least two classes, one targeted and one left out as a control.
        const QJsonArray classes = m_server.get(u"/classes"_s, m_gerant).arr();
        const QString cible = classes.at(0).toObject().value(u"id"_s).toString();
        const qint64 totalCible = classes.at(0).toObject().value(u"total_annee"_s).toInteger();
        const qint64 totalAutre = classes.at(1).toObject().value(u"total_annee"_s).toInteger();
        HttpReply r = m_server.post(u"/annees/%1/lignes-facturation"_s.arg(m_annee),
            QJsonObject { { u"libelle"_s, u"Sortie pédagogique"_s }, { u"portee"_s, u"CLASSES"_s },
                { u"classe_ids"_s, QJsonArray { cible } } },
            m_gerant);
        QCOMPARE(r.status, 201);
        QCOMPARE(r.obj().value(u"classe_ids"_s).toArray(), QJsonArray { cible });
        const QString id = r.obj().value(u"id"_s).toString();
        QCOMPARE(m_server
                     .put(u"/lignes-facturation/%1/echeances"_s.arg(id),
                         QJsonObject { { u"echeances"_s,
                             QJsonArray { echeance(1, u"Sortie"_s, 3000, u"2027-03-01"_s) } } },
                         m_gerant)
                     .status,
            200);
        const QJsonArray apres = m_server.get(u"/classes"_s, m_gerant).arr();
        // Only the targeted class gains the 3000. The line is not archived afterwards, so that
        // class keeps the higher total for the rest of the run.
        QCOMPARE(apres.at(0).toObject().value(u"total_annee"_s).toInteger(), totalCible + 3000);
        QCOMPARE(apres.at(1).toObject().value(u"total_annee"_s).toInteger(), totalAutre);
        // A line limited to classes must name at least one; leaving out the list is refused.
        QCOMPARE(m_server
                     .post(u"/annees/%1/lignes-facturation"_s.arg(m_annee),
                         QJsonObject { { u"libelle"_s, u"Vide"_s }, { u"portee"_s, u"CLASSES"_s } }, m_gerant)
                     .code(),
            u"VALIDATION_ERROR"_s);
    }

    void deleteEmptyClass()
    {
        const QString id = creerClasse(u"Éphémère"_s).value(u"id"_s).toString();
        // The other school is tried first. The 204 that follows proves that its 404 did not delete
        // the class.
        QCOMPARE(m_server.del(u"/classes/"_s + id, m_adminBaobabs).status, 404);
        QCOMPARE(m_server.del(u"/classes/"_s + id, m_gerant).status, 204);
        QCOMPARE(m_server.get(u"/classes/"_s + id, m_gerant).status, 404);
    }
};

// Includes its own moc output below because the Q_OBJECT class is declared in this source file and
// not in a header.
QTEST_GUILESS_MAIN(BaremeTest)
#include "bareme_test.moc"
