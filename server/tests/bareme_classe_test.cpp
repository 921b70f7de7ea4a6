/*
 * Saves fee scales with PUT /classes/{id}/bareme and checks the result through other routes:
 * billing lines, class totals and the sync pull. The slots share one server and stay apart by each
 * creating classes under new names. A save goes through enregistrer() and is read back with
 * bareme(), whose sorted text lets a slot compare the scale before and after. tuitionLineChoice
 * renames and archives the year's tuition line for the whole server, so a slot placed after it
 * would find other lines than the present ones do.
 */
#include "server_harness.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// A class's whole fee scale saved in one request: all or nothing, removed fee types emptied,
// instalments on the right billing line.
class BaremeClasseTest : public QObject {
    Q_OBJECT

private:
    // The server's date is fixed at 2026-12-15, before the earliest due date used here
    // (2026-12-20), so results do not depend on the day the tests run.
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s } };
    // Tokens taken once in initTestCase. The last one belongs to the administrator tied to kEtab2,
    // which serves as the outsider from another establishment.
    QString m_gerant, m_secretaire, m_adminBaobabs;
    QString m_annee;

    // Builds one instalment of the request. It carries no order number, since the server gives
    // one, and the date is plain text so that a day that does not exist can be sent too.
    static QJsonObject e(const QString &type, const QString &libelle, qint64 montant, const QString &date)
    {
        return { { u"type"_s, type }, { u"libelle"_s, libelle }, { u"montant"_s, montant },
            { u"date_limite"_s, date } };
    }

    // Valid scale of 25000 + 3 x 60000 + 7500 = 212500. Positions matter to the callers: index 3
    // is the third tuition period, and the last entry is the only one of type AUTRE.
    static QJsonArray baremeComplet()
    {
        return { e(u"INSCRIPTION"_s, u"Frais d’inscription"_s, 25000, u"2026-12-30"_s),
            e(u"SCOLARITE"_s, u"Scolarité — période 1"_s, 60000, u"2027-01-15"_s),
            e(u"SCOLARITE"_s, u"Scolarité — période 2"_s, 60000, u"2027-03-15"_s),
            e(u"SCOLARITE"_s, u"Scolarité — période 3"_s, 60000, u"2027-05-15"_s),
            e(u"AUTRE"_s, u"Tenue"_s, 7500, u"2027-01-10"_s) };
    }

    // Gives the id of the new class, or an empty string if the reply holds none. Callers pass
    // different names because the classes stay on the shared server.
    QString nouvelleClasse(const QString &nom)
    {
        return m_server.post(u"/classes"_s, QJsonObject { { u"nom"_s, nom } }, m_gerant)
            .obj()
            .value(u"id"_s)
            .toString();
    }

    // Sends the scale as a whole; a fee type left out of the list counts as removed. An empty
    // token stands for the manager's, since a non-static member cannot be used as a default
    // argument.
    HttpReply enregistrer(const QString &classeId, const QJsonArray &echeances, const QString &jeton = {})
    {
        return m_server.put(u"/classes/%1/bareme"_s.arg(classeId),
            QJsonObject { { u"echeances"_s, echeances } }, jeton.isEmpty() ? m_gerant : jeton);
    }

    // The class's scale as the client reads it: (type, order, label, amount) of every instalment on the
    // year's active per-class lines.
    QStringList bareme(const QString &classeId)
    {
        QStringList out;
        for (const QJsonValue &l :
            m_server.get(u"/annees/%1/lignes-facturation"_s.arg(m_annee), m_gerant).arr()) {
            const QJsonObject ligne = l.toObject();
            // Archived lines and lines not split by class are left out, so an instalment saved on
            // such a line would be missing from the result.
            if (!ligne.value(u"differencie_par_classe"_s).toBool() || !ligne.value(u"actif"_s).toBool())
                continue;
            // A line holds the instalments of many classes; this filter keeps the ones of the
            // class asked for.
            QUrlQuery q;
            q.addQueryItem(u"classe_id"_s, classeId);
            for (const QJsonValue &v :
                m_server
                    .get(u"/lignes-facturation/%1/echeances"_s.arg(ligne.value(u"id"_s).toString()), m_gerant,
                        q)
                    .arr()) {
                const QJsonObject x = v.toObject();
                // Gives for example "SCOLARITE 1 Scolarité — période 1 60000". Due dates are not
                // part of the text, so comparing two results does not notice a changed date.
                out << u"%1 %2 %3 %4"_s.arg(x.value(u"type"_s).toString())
                           .arg(x.value(u"ordre"_s).toInteger())
                           .arg(x.value(u"libelle"_s).toString())
                           .arg(x.value(u"montant"_s).toInteger());
            }
        }
        // Makes two results comparable whatever order the server lists the lines in. It also puts
        // INSCRIPTION before SCOLARITE, which the literal list in paidInstalmentsStay counts on.
        out.sort();
        return out;
    }

    // Unlike bareme(), keeps archived lines and lines not split by class, so that
    // tuitionLineChoice can count every tuition line of the year.
    QList<QJsonObject> lignesDeType(const QString &type)
    {
        QList<QJsonObject> out;
        for (const QJsonValue &l :
            m_server.get(u"/annees/%1/lignes-facturation"_s.arg(m_annee), m_gerant).arr()) {
            if (l.toObject().value(u"type"_s).toString() == type)
                out << l.toObject();
        }
        return out;
    }

    // The since value is "0" for a full pull, or the cursor of an earlier pull to get only what
    // changed after it.
    QJsonObject pull(const QString &since)
    {
        return m_server
            .get(u"/sync/pull"_s, m_gerant,
                QUrlQuery { { u"device_id"_s, u"poste-essai"_s }, { u"since"_s, since } })
            .obj();
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_gerant = m_server.jeton(kGerant);
        m_secretaire = m_server.jeton(kSecretaire);
        m_adminBaobabs = m_server.jeton(kAdmin, kEtab2);
        // Calling first() requires a non-empty list; the demo school's year meets that. The server
        // must be running and the manager's token set before this line.
        m_annee = m_server.get(u"/annees"_s, m_gerant).arr().first().toObject().value(u"id"_s).toString();
    }

    void wholeScaleInOneRequest()
    {
        const QString classe = nouvelleClasse(u"CE1 Z"_s);
        const HttpReply r = enregistrer(classe, baremeComplet());
        QCOMPARE(r.status, 200);
        QStringList recus;
        for (const QJsonValue &v : r.arr())
            recus << u"%1 %2"_s.arg(v[u"type"_s].toString()).arg(v[u"ordre"_s].toInteger());
        // The request gave no numbers: the server counts from 1 within each type and answers in
        // the order of the request.
        QCOMPARE(recus,
            (QStringList {
                u"INSCRIPTION 1"_s, u"SCOLARITE 1"_s, u"SCOLARITE 2"_s, u"SCOLARITE 3"_s, u"AUTRE 1"_s }));
        QCOMPARE(r.arr().at(0)[u"classe_id"_s].toString(), classe);
        const QJsonObject c = m_server.get(u"/classes/"_s + classe, m_gerant).obj();
        // The class total must be the sum of all five instalments, 212500.
        QCOMPARE(c.value(u"total_annee"_s).toInteger(), 25000 + 180000 + 7500);
        QVERIFY(c.value(u"bareme_pret"_s).toBool());
        QVERIFY(c.value(u"frais_inscription_ok"_s).toBool());

        // Rights as for the instalments of a line; another establishment does not see the class.
        QCOMPARE(enregistrer(classe, baremeComplet(), m_secretaire).code(), u"ACCES_REFUSE"_s);
        // The administrator of another establishment gets 404 and not a refusal of rights, as if
        // the class did not exist.
        QCOMPARE(enregistrer(classe, baremeComplet(), m_adminBaobabs).status, 404);
        // A body without the list is an error. Read as an empty scale, it would remove the class's
        // fees.
        QCOMPARE(m_server.put(u"/classes/%1/bareme"_s.arg(classe), QJsonObject {}, m_gerant).code(),
            u"VALIDATION_ERROR"_s);
    }

    // The class's only other fee removed: it is emptied, and the pull says so.
    void removedFeeTypeIsEmptied()
    {
        const QString classe = nouvelleClasse(u"CE1 Y"_s);
        QCOMPARE(enregistrer(classe, baremeComplet()).status, 200);
        // Taken after the first save, so the next pull reports the second save and not the
        // creation of the scale.
        const QString curseur = pull(u"0"_s).value(u"cursor"_s).toString();
        QJsonArray sansAutre = baremeComplet();
        // Drops "Tenue", the only entry of type AUTRE, so the whole type is absent from the second
        // request.
        sansAutre.removeLast();
        const HttpReply r = enregistrer(classe, sansAutre);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.arr().size(), 4);
        QCOMPARE(bareme(classe).size(), 4);
        QVERIFY(!bareme(classe).join(u'|').contains(u"Tenue"_s));
        // The total falls from 212500 to 205000 along with the removed fee.
        QCOMPARE(m_server.get(u"/classes/"_s + classe, m_gerant).obj().value(u"total_annee"_s).toInteger(),
            25000 + 180000);

        const QJsonObject apres = pull(curseur);
        // The |= keeps the flag set once a deleted instalment has been seen, whatever entries
        // follow it.
        bool suppressionVue = false;
        for (const QJsonValue &s : apres.value(u"suppressions"_s).toArray())
            suppressionVue |= s[u"entity"_s].toString() == u"echeances"_s;
        QVERIFY(suppressionVue);
        // The class itself must be in the pull although only its instalments were edited, because
        // its yearly total has changed.
        QStringList classes;
        for (const QJsonValue &c : apres.value(u"classes"_s).toArray())
            classes << c[u"id"_s].toString();
        QVERIFY(classes.contains(classe));
    }

    // One fee type refused: nothing of the request is kept, the previous scale stays whole.
    void refusedSaveLeavesThePreviousScale_data()
    {
        QTest::addColumn<QJsonArray>("echeances");
        QTest::addColumn<QString>("code");
        QJsonArray tuitionAZero = baremeComplet();
        // Only the amount of the third tuition period is wrong. The registration and two periods
        // before it are valid, so a save made piece by piece would leave traces.
        tuitionAZero.replace(3, e(u"SCOLARITE"_s, u"Scolarité — période 3"_s, 0, u"2027-05-15"_s));
        QTest::newRow("tuition at 0") << tuitionAZero << u"VALIDATION_ERROR"_s;
        QJsonArray mauvaiseDate = baremeComplet();
        // February 30 does not exist. The bad entry stands last, after five valid ones, which is
        // the hardest place for an all-or-nothing save.
        mauvaiseDate.append(e(u"AUTRE"_s, u"Cantine"_s, 3000, u"2027-02-30"_s));
        QTest::newRow("last other fee with a bad date") << mauvaiseDate << u"VALIDATION_ERROR"_s;
        QJsonArray typeInconnu = baremeComplet();
        // Here the bad entry comes first and the valid ones follow, so going on after the error
        // would show up as well.
        typeInconnu.prepend(e(u"CANTINE"_s, u"Cantine"_s, 3000, u"2027-02-01"_s));
        QTest::newRow("unknown type") << typeInconnu << u"VALIDATION_ERROR"_s;
    }

    void refusedSaveLeavesThePreviousScale()
    {
        QFETCH(QJsonArray, echeances);
        QFETCH(QString, code);
        // The row's tag goes into the class name, so each row works on a class of its own.
        const QString classe = nouvelleClasse(u"CE2 "_s + QString::fromLatin1(QTest::currentDataTag()));
        // Labels and amounts differ from those of baremeComplet(), so any part of the refused
        // request that got through would show. The total is 10000 + 90000 + 2000 = 102000, checked
        // again at the end.
        QJsonArray ancien { e(u"INSCRIPTION"_s, u"Inscription"_s, 10000, u"2026-12-20"_s),
            e(u"SCOLARITE"_s, u"Année"_s, 90000, u"2027-02-01"_s),
            e(u"AUTRE"_s, u"Assurance"_s, 2000, u"2027-01-05"_s) };
        QCOMPARE(enregistrer(classe, ancien).status, 200);
        const QStringList avant = bareme(classe);
        // The number of billing lines is noted too, because a refused save must not leave behind a
        // line created for it.
        const qsizetype lignesAvant
            = m_server.get(u"/annees/%1/lignes-facturation"_s.arg(m_annee), m_gerant).arr().size();

        QCOMPARE(enregistrer(classe, echeances).code(), code);
        QCOMPARE(bareme(classe), avant);
        QCOMPARE(m_server.get(u"/annees/%1/lignes-facturation"_s.arg(m_annee), m_gerant).arr().size(),
            lignesAvant);
        QCOMPARE(m_server.get(u"/classes/"_s + classe, m_gerant).obj().value(u"total_annee"_s).toInteger(),
            102000);
    }

    // What parents already paid stays billed: a removed fee type keeps its paid instalments, and a
    // present type cannot drop a paid one (the whole save is refused then).
    void paidInstalmentsStay()
    {
        const QString classe = nouvelleClasse(u"CM2 P"_s);
        QCOMPARE(enregistrer(classe, baremeComplet()).status, 200);
        // A pupil is needed because payments are attached to an enrolment; creating the pupil in
        // the class returns that enrolment's id.
        const HttpReply el = m_server.post(u"/eleves"_s,
            QJsonObject { { u"nom"_s, u"Kouadio"_s }, { u"prenom"_s, u"Awa"_s }, { u"classe_id"_s, classe },
                { u"parent_nom"_s, u"Marie Kouadio"_s },
                { u"parent_telephone"_s, u"+225 07 11 22 33 44"_s } },
            m_secretaire);
        QCOMPARE(el.status, 201);
        const QString inscription = el.obj().value(u"inscription"_s).toObject().value(u"id"_s).toString();
        // Registration then the first tuition period receive money.
        QCOMPARE(m_server
                     .post(u"/paiements"_s,
                         QJsonObject { { u"inscription_id"_s, inscription }, { u"montant"_s, 30000 },
                             { u"mode"_s, u"ESPECES"_s } },
                         m_secretaire)
                     .status,
            201);

        const QStringList avant = bareme(classe);
        // The paid tuition instalment brought below what was paid: refused, nothing changes.
        QJsonArray tropCourt { e(u"INSCRIPTION"_s, u"Frais d’inscription"_s, 25000, u"2026-12-30"_s) };
        // The payment of 30000 covers the 25000 of registration and puts 5000 on the first period.
        // An amount of 1000 is below that, so the save is refused.
        tropCourt.append(e(u"SCOLARITE"_s, u"P1"_s, 1000, u"2027-01-15"_s));
        QCOMPARE(enregistrer(classe, tropCourt).code(), u"BAREME_VERROUILLE"_s);
        QCOMPARE(bareme(classe), avant);

        // Tuition and the other fee absent: the paid tuition instalment stays, the unpaid ones and the
        // other fee go.
        const HttpReply r = enregistrer(
            classe, QJsonArray { e(u"INSCRIPTION"_s, u"Frais d’inscription"_s, 25000, u"2026-12-30"_s) });
        QCOMPARE(r.status, 200);
        // Period 1 stays at its full 60000 although only 5000 of it is paid. Periods 2 and 3 and
        // "Tenue" had received nothing and are gone.
        QCOMPARE(bareme(classe),
            (QStringList { u"INSCRIPTION 1 Frais d’inscription 25000"_s,
                u"SCOLARITE 1 Scolarité — période 1 60000"_s }));
    }

    // The tuition goes to the class's tuition line: never to an archived line nor to a fees line of the
    // same label, even renamed; a second tuition line appears only when no active one is left.
    void tuitionLineChoice()
    {
        const QList<QJsonObject> scolarite = lignesDeType(u"SCOLARITE"_s);
        // The demo data and the saves of the earlier slots must have led to one tuition line; the
        // counts of 2 and 3 below start from it.
        QCOMPARE(scolarite.size(), 1);
        const QString ligneScolarite = scolarite.first().value(u"id"_s).toString();
        // Renamed first so that the old label is free for the decoy line below. A server that
        // looked up the tuition line by label would then pick the wrong one.
        QCOMPARE(m_server
                     .patch(u"/lignes-facturation/"_s + ligneScolarite,
                         QJsonObject { { u"libelle"_s, u"Scolarité 2026-2027"_s } }, m_gerant)
                     .status,
            200);
        // A fees-screen line now bears the old label, not split by class.
        const HttpReply homonyme = m_server.post(u"/annees/%1/lignes-facturation"_s.arg(m_annee),
            QJsonObject { { u"libelle"_s, u"SCOLARITE"_s }, { u"type"_s, u"SCOLARITE"_s },
                { u"differencie_par_classe"_s, false }, { u"obligatoire"_s, false } },
            m_gerant);
        QCOMPARE(homonyme.status, 201);
        const QString ligneHomonyme = homonyme.obj().value(u"id"_s).toString();

        const QString classe = nouvelleClasse(u"6ème L"_s);
        HttpReply r = enregistrer(classe, baremeComplet());
        QCOMPARE(r.status, 200);
        // Every tuition period must be on the renamed line, which shows that it was not chosen by
        // its label.
        for (const QJsonValue &v : r.arr()) {
            if (v[u"type"_s].toString() == u"SCOLARITE"_s)
                QCOMPARE(v[u"ligne_facturation_id"_s].toString(), ligneScolarite);
        }
        // The original and the decoy: this save created no line.
        QCOMPARE(lignesDeType(u"SCOLARITE"_s).size(), 2);
        // No class filter here, since the decoy is not split by class; an instalment put there by
        // mistake would be counted.
        QCOMPARE(
            m_server.get(u"/lignes-facturation/%1/echeances"_s.arg(ligneHomonyme), m_gerant).arr().size(), 0);

        // Archived, the tuition line receives nothing more: one new per-class tuition line is made,
        // under a label that no active line bears.
        QVERIFY(
            m_server.post(u"/lignes-facturation/%1/archiver"_s.arg(ligneScolarite), QJsonObject {}, m_gerant)
                .status
            < 300);
        QUrlQuery q;
        q.addQueryItem(u"classe_id"_s, classe);
        // Copy of the archived line's instalments for this class, to prove that the next save
        // neither adds to them nor removes them.
        const QJsonArray archiveesAvant
            = m_server.get(u"/lignes-facturation/%1/echeances"_s.arg(ligneScolarite), m_gerant, q).arr();
        r = enregistrer(classe, baremeComplet());
        QCOMPARE(r.status, 200);
        QString nouvelle;
        // Remembers the line of the last tuition instalment, to be told apart from the archived
        // line and the decoy.
        for (const QJsonValue &v : r.arr()) {
            if (v[u"type"_s].toString() == u"SCOLARITE"_s)
                nouvelle = v[u"ligne_facturation_id"_s].toString();
        }
        QVERIFY(nouvelle != ligneScolarite && nouvelle != ligneHomonyme && !nouvelle.isEmpty());
        QCOMPARE(m_server.get(u"/lignes-facturation/%1/echeances"_s.arg(ligneScolarite), m_gerant, q).arr(),
            archiveesAvant);
        QCOMPARE(
            m_server.get(u"/lignes-facturation/%1/echeances"_s.arg(ligneHomonyme), m_gerant).arr().size(), 0);
        // Leaves out the archived line and the decoy, so only the new line may be counted. Its
        // label cannot be "SCOLARITE", which the active decoy still bears.
        int actives = 0;
        for (const QJsonObject &l : lignesDeType(u"SCOLARITE"_s)) {
            if (l.value(u"actif"_s).toBool() && l.value(u"differencie_par_classe"_s).toBool()) {
                ++actives;
                QVERIFY(l.value(u"libelle"_s).toString() != u"SCOLARITE"_s);
            }
        }
        QCOMPARE(actives, 1);

        // A second class's save uses that line too: no third tuition line.
        QCOMPARE(enregistrer(nouvelleClasse(u"6ème M"_s), baremeComplet()).status, 200);
        // Three in all: the archived original, the decoy and the line created by the second save.
        // The last class reuses that third one.
        QCOMPARE(lignesDeType(u"SCOLARITE"_s).size(), 3);
    }
};

// The class has Q_OBJECT inside a .cpp file, so the generated .moc must be included here for its
// meta-object to be built.
QTEST_GUILESS_MAIN(BaremeClasseTest)
#include "bareme_classe_test.moc"
