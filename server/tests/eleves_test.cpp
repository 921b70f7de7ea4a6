/*
 * Runs the student endpoints against a demo school on a fixed date, from listing and searching to
 * creation, changes, departure and deletion, then checks who may do what. Tokens for three users
 * and a map of classes are loaded once in initTestCase; nouvelEleve builds valid request bodies
 * from that map and page wraps the list call. The tests share one server and its data, and Qt runs
 * them in the order they are declared. That order matters: listPages expects exactly 150 active
 * students, so it has to stay ahead of the tests that create some.
 */
#include "server_harness.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// Students against the demo school, with "today" fixed so that due dates are stable.
class ElevesTest : public QObject {
    Q_OBJECT

private:
    // The counts, amounts and due states expected below depend on these arguments; another date
    // would move instalments between due and upcoming.
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s } };
    // The third token is for the administrator working in the second establishment, used to try to
    // reach the first one's data.
    QString m_gerant, m_secretaire, m_adminBaobabs;
    // A snapshot taken before the tests run: "effectif" in it does not follow later enrolments. A
    // test that compares it with live figures needs a class that no earlier test has added to.
    QHash<QString, QJsonObject> m_classes; // by name, Flamboyants

    // Returns a body the server accepts as it stands, so a test can spoil or add one field and
    // know what caused the answer. A class name missing from m_classes gives an empty classe_id.
    QJsonObject nouvelEleve(const QString &nom, const QString &prenom, const QString &classe,
        const QString &telephone = u"+225 07 11 22 33 44"_s)
    {
        return QJsonObject { { u"nom"_s, nom }, { u"prenom"_s, prenom },
            { u"classe_id"_s, m_classes.value(classe).value(u"id"_s).toString() },
            { u"parent_nom"_s, QString(u"Fatou "_s + nom) }, { u"parent_telephone"_s, telephone },
            { u"forcer_capacite"_s, false }, { u"mode_acces"_s, u"NORMAL"_s }, { u"sexe"_s, u"F"_s } };
    }

    // On success returns the page itself; otherwise an object holding only "status", which is how
    // listFilters checks for a 400. Items are a list of pairs and keep their order.
    QJsonObject page(const QString &token, const QList<std::pair<QString, QString>> &items)
    {
        QUrlQuery q;
        for (const auto &[k, v] : items)
            q.addQueryItem(k, v);
        const HttpReply r = m_server.get(u"/eleves"_s, token, q);
        return r.status == 200 ? r.obj() : QJsonObject { { u"status"_s, r.status } };
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_gerant = m_server.jeton(kGerant);
        m_secretaire = m_server.jeton(kSecretaire);
        m_adminBaobabs = m_server.jeton(kAdmin, kEtab2);
        QVERIFY(!m_gerant.isEmpty() && !m_secretaire.isEmpty() && !m_adminBaobabs.isEmpty());
        const HttpReply classes = m_server.get(u"/classes"_s, m_gerant);
        QCOMPARE(classes.status, 200);
        for (const auto &c : classes.arr())
            m_classes.insert(c.toObject().value(u"nom"_s).toString(), c.toObject());
        // The map is keyed by name and a repeated name would overwrite an entry, so a size of 8
        // also proves that the names are distinct.
        QCOMPARE(m_classes.size(), 8);
    }

    void listPages()
    {
        const QJsonObject p1
            = page(m_secretaire, { { u"repertoire"_s, u"actifs"_s }, { u"page"_s, u"1"_s } });
        QCOMPARE(p1.value(u"total"_s).toInt(), 150);
        QCOMPARE(p1.value(u"page"_s).toInt(), 1);
        // The request gave no page_size, so 20 is the default.
        QCOMPARE(p1.value(u"page_size"_s).toInt(), 20);
        const QJsonArray items = p1.value(u"items"_s).toArray();
        QCOMPARE(items.size(), 20);
        for (int i = 1; i < items.size(); ++i) {
            // Compared without case, and equal surnames may follow each other. Only the surname
            // order is checked.
            const QString a = items.at(i - 1).toObject().value(u"nom"_s).toString().toLower();
            const QString b = items.at(i).toObject().value(u"nom"_s).toString().toLower();
            QVERIFY2(a <= b, qPrintable(a + u" > "_s + b));
        }
        const QJsonObject first = items.first().toObject();
        for (const auto &k :
            { u"id"_s, u"matricule"_s, u"classe_id"_s, u"classe_nom"_s, u"inscription_id"_s })
            QVERIFY2(first.value(k).isString(), qPrintable(k));
        QVERIFY(first.value(u"total_du"_s).toInteger() > 0);
        // An overpayment must not show as a negative balance: with 100 due and 120 paid the
        // remainder is 0, not -20.
        QCOMPARE(first.value(u"reste_a_payer"_s).toInteger(),
            qMax<qint64>(
                0, first.value(u"total_du"_s).toInteger() - first.value(u"total_paye"_s).toInteger()));

        // 150 students at 20 a page fill seven pages (140), which leaves 10 for the eighth.
        const QJsonObject p8
            = page(m_secretaire, { { u"repertoire"_s, u"actifs"_s }, { u"page"_s, u"8"_s } });
        QCOMPARE(p8.value(u"items"_s).toArray().size(), 10);
        // A page past the end is not an error: it is empty and still reports the full total.
        const QJsonObject p9
            = page(m_secretaire, { { u"repertoire"_s, u"actifs"_s }, { u"page"_s, u"9"_s } });
        QCOMPARE(p9.value(u"items"_s).toArray().size(), 0);
        QCOMPARE(p9.value(u"total"_s).toInt(), 150);

        // Pages cover every student once.
        QSet<QString> ids;
        // Two pages of up to 100 hold 100 and 50 students. The set drops repeated ids, so 150
        // entries mean that none was shown twice and none was missed.
        for (int p = 1; p <= 2; ++p) {
            const QJsonObject r = page(m_secretaire,
                { { u"repertoire"_s, u"actifs"_s }, { u"page"_s, QString::number(p) },
                    { u"page_size"_s, u"100"_s } });
            for (const auto &it : r.value(u"items"_s).toArray())
                ids.insert(it.toObject().value(u"id"_s).toString());
        }
        QCOMPARE(ids.size(), 150);
    }

    void listFilters()
    {
        const QJsonObject cm1 = m_classes.value(u"CM1"_s);
        const QJsonObject parClasse = page(m_gerant,
            { { u"repertoire"_s, u"actifs"_s }, { u"classe_id"_s, cm1.value(u"id"_s).toString() } });
        // The class's own head count and the filtered list must agree. This compares with the
        // snapshot, which holds because no earlier test enrols anyone in CM1.
        QCOMPARE(parClasse.value(u"total"_s).toInt(), cm1.value(u"effectif"_s).toInt());
        for (const auto &it : parClasse.value(u"items"_s).toArray())
            QCOMPARE(it.toObject().value(u"classe_nom"_s).toString(), u"CM1"_s);

        const QJsonObject un
            = page(m_gerant, { { u"repertoire"_s, u"actifs"_s }, { u"page_size"_s, u"1"_s } });
        const QJsonObject eleve = un.value(u"items"_s).toArray().first().toObject();
        const QString matricule = eleve.value(u"matricule"_s).toString();
        // Sent in lower case to show that the search on the registration number ignores case; one
        // student must match, no more.
        const QJsonObject parMatricule
            = page(m_gerant, { { u"repertoire"_s, u"actifs"_s }, { u"search"_s, matricule.toLower() } });
        QCOMPARE(parMatricule.value(u"total"_s).toInt(), 1);

        const QString nom = eleve.value(u"nom"_s).toString();
        const QString morceau = nom.left(3).toUpper();
        const QJsonObject parNom = page(m_gerant, { { u"search"_s, morceau }, { u"page_size"_s, u"100"_s } });
        QVERIFY(parNom.value(u"total"_s).toInt() >= 1);
        for (const auto &it : parNom.value(u"items"_s).toArray()) {
            const QJsonObject o = it.toObject();
            // A match may come from the surname, the first name or the number, so the three are
            // joined before looking for the fragment.
            const QString texte = (o.value(u"nom"_s).toString() + u' ' + o.value(u"prenom"_s).toString()
                + u' ' + o.value(u"matricule"_s).toString())
                                      .toLower();
            QVERIFY2(texte.contains(morceau.toLower()), qPrintable(texte));
        }

        // Accents and typographic apostrophes do not matter.
        const HttpReply cree = m_server.post(u"/eleves"_s,
            nouvelEleve(u"N’Guessan Kéïta"_s, u"Élodie"_s, u"CE1"_s, u"+225 01 99 88 77 66"_s), m_secretaire);
        QCOMPARE(cree.status, 201);
        // Stored with a typographic apostrophe and accents, found with a straight one and none.
        // The next search does the reverse for the apostrophe and puts the first name ahead of the
        // surname.
        QCOMPARE(page(m_gerant, { { u"search"_s, u"n'guessan keita"_s } }).value(u"total"_s).toInt(), 1);
        QCOMPARE(page(m_gerant, { { u"search"_s, u"elodie n’guessan"_s } }).value(u"total"_s).toInt(), 1);
        // A search made only of spaces must act as no search at all. Both totals are read now, so
        // the student just created does not upset the comparison.
        QCOMPARE(page(m_gerant, { { u"search"_s, u"  "_s }, { u"repertoire"_s, u"actifs"_s } })
                     .value(u"total"_s)
                     .toInt(),
            page(m_gerant, { { u"repertoire"_s, u"actifs"_s } }).value(u"total"_s).toInt());

        // Bad paging values are refused with 400; they are not quietly replaced by the defaults.
        QCOMPARE(page(m_gerant, { { u"page_size"_s, u"0"_s } }).value(u"status"_s).toInt(), 400);
        QCOMPARE(page(m_gerant, { { u"page"_s, u"abc"_s } }).value(u"status"_s).toInt(), 400);
    }

    void createAndReadDetail()
    {
        const HttpReply r
            = m_server.post(u"/eleves"_s, nouvelEleve(u"Bakayoko"_s, u"Nafi"_s, u"CP1"_s), m_secretaire);
        QCOMPARE(r.status, 201);
        const QJsonObject d = r.obj();
        const QJsonObject eleve = d.value(u"eleve"_s).toObject();
        QVERIFY(eleve.value(u"matricule"_s).toString().startsWith(u"EL26-"_s));
        QCOMPARE(eleve.value(u"sexe"_s).toString(), u"F"_s);
        QCOMPARE(d.value(u"inscription"_s).toObject().value(u"statut"_s).toString(), u"INSCRIT"_s);
        // The enrolment date comes from the server's fixed day, not from the machine's clock.
        QCOMPARE(
            d.value(u"inscription"_s).toObject().value(u"date_inscription"_s).toString(), u"2026-12-15"_s);
        QCOMPARE(d.value(u"classe_nom"_s).toString(), u"CP1"_s);
        // CP1: registration 15 000, three tuition instalments of 30 000, uniform 10 000, APE 5 000.
        QCOMPARE(d.value(u"total_du"_s).toInteger(), 120000);
        QCOMPARE(d.value(u"total_paye"_s).toInteger(), 0);
        QCOMPARE(d.value(u"reste_a_payer"_s).toInteger(), 120000);
        QCOMPARE(d.value(u"trop_percu"_s).toInteger(), 0);
        // The default of true makes a missing key fail the check, where a plain toBool() would
        // read it as the expected false.
        QCOMPARE(d.value(u"frais_inscription_payes"_s).toBool(true), false);
        const QJsonArray echeancier = d.value(u"echeancier"_s).toArray();
        // One registration, three tuition instalments, the uniform and the APE fee make six
        // entries.
        QCOMPARE(echeancier.size(), 6);
        QHash<QString, QString> etats;
        for (const auto &e : echeancier)
            etats.insert(
                e.toObject().value(u"libelle"_s).toString(), e.toObject().value(u"etat"_s).toString());
        // On 15 December registration and the first instalment are already due while the other two
        // are still ahead. These four states hold only for the fixed date.
        QCOMPARE(etats.value(u"Frais d’inscription"_s), u"ECHUE"_s);
        QCOMPARE(etats.value(u"1re tranche"_s), u"ECHUE"_s);
        QCOMPARE(etats.value(u"2e tranche"_s), u"A_VENIR"_s);
        QCOMPARE(etats.value(u"3e tranche"_s), u"A_VENIR"_s);
        // Allocation order: registration first.
        QCOMPARE(echeancier.first().toObject().value(u"type"_s).toString(), u"INSCRIPTION"_s);
        QCOMPARE(d.value(u"lignes"_s).toArray().size(), 3);

        const QString id = eleve.value(u"id"_s).toString();
        const HttpReply g = m_server.get(u"/eleves/"_s + id, m_gerant);
        QCOMPARE(g.status, 200);
        QCOMPARE(g.obj().value(u"total_du"_s).toInteger(), 120000);

        // Same child and phone, but with other letter case, no spaces in the number and another
        // class. It still counts as a duplicate, and the reply names the existing student so a
        // client can open that record.
        const HttpReply again = m_server.post(
            u"/eleves"_s, nouvelEleve(u"BAKAYOKO"_s, u"nafi"_s, u"CE1"_s, u"+2250711223344"_s), m_secretaire);
        QCOMPARE(again.status, 409);
        QCOMPARE(again.code(), u"INSCRIPTION_DUPLIQUEE"_s);
        QCOMPARE(again.obj().value(u"details"_s).toObject().value(u"eleve_id"_s).toString(), id);
    }

    void classCapacity()
    {
        const QJsonObject cm2 = m_classes.value(u"CM2"_s);
        // The test needs a class that the demo data has already filled; without this check the
        // refusal below would prove nothing.
        QVERIFY(cm2.value(u"est_pleine"_s).toBool());
        const int effectif = cm2.value(u"effectif"_s).toInt();
        QJsonObject body = nouvelEleve(u"Sidibé"_s, u"Oumar"_s, u"CM2"_s, u"+225 05 00 00 00 01"_s);
        HttpReply r = m_server.post(u"/eleves"_s, body, m_secretaire);
        QCOMPARE(r.status, 409);
        QCOMPARE(r.code(), u"CLASSE_PLEINE"_s);
        QCOMPARE(r.obj().value(u"details"_s).toObject().value(u"effectif"_s).toInt(), effectif);
        QCOMPARE(r.obj().value(u"details"_s).toObject().value(u"capacite"_s).toInt(),
            cm2.value(u"capacite"_s).toInt());
        // Nothing was written by the refusal.
        QCOMPARE(page(m_gerant, { { u"search"_s, u"sidibé"_s } }).value(u"total"_s).toInt(), 0);

        // The same body passes once the flag is set, so capacity was the only obstacle.
        body.insert(u"forcer_capacite"_s, true);
        r = m_server.post(u"/eleves"_s, body, m_secretaire);
        QCOMPARE(r.status, 201);
        const HttpReply c = m_server.get(u"/classes/"_s + cm2.value(u"id"_s).toString(), m_gerant);
        QCOMPARE(c.obj().value(u"effectif"_s).toInt(), effectif + 1);
        // The class now holds more than its capacity, yet the places left stop at 0 and do not go
        // negative.
        QCOMPARE(c.obj().value(u"places_restantes"_s).toInt(), 0);
    }

    void invalidStudents_data()
    {
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QJsonValue>("valeur");
        QTest::addColumn<QString>("code");
        // Spaces alone count as no name.
        QTest::newRow("no name") << u"nom"_s << QJsonValue(u"  "_s) << u"VALIDATION_ERROR"_s;
        // A missing parent contact has its own code, whether sent as null or as an empty text. A
        // phone that is present but malformed gets the general one.
        QTest::newRow("no parent name")
            << u"parent_nom"_s << QJsonValue(QJsonValue::Null) << u"PARENT_CONTACT_REQUIS"_s;
        QTest::newRow("no parent phone")
            << u"parent_telephone"_s << QJsonValue(u""_s) << u"PARENT_CONTACT_REQUIS"_s;
        QTest::newRow("bad phone") << u"parent_telephone"_s << QJsonValue(u"appelez-moi"_s)
                                   << u"VALIDATION_ERROR"_s;
        QTest::newRow("bad sex") << u"sexe"_s << QJsonValue(u"X"_s) << u"VALIDATION_ERROR"_s;
        QTest::newRow("bad access mode") << u"mode_acces"_s << QJsonValue(u"VIP"_s) << u"VALIDATION_ERROR"_s;
        // A number is refused, not turned into the text "12".
        QTest::newRow("name not a text") << u"prenom"_s << QJsonValue(12) << u"VALIDATION_ERROR"_s;
    }

    void invalidStudents()
    {
        QFETCH(QString, champ);
        QFETCH(QJsonValue, valeur);
        QFETCH(QString, code);
        QJsonObject body = nouvelEleve(u"Invalide"_s, u"Cas"_s, u"CE2"_s);
        // Replaces a single valid value, so the field named in the reply must be the one spoilt
        // here.
        body.insert(champ, valeur);
        const HttpReply r = m_server.post(u"/eleves"_s, body, m_secretaire);
        QCOMPARE(r.status, 422);
        QCOMPARE(r.code(), code);
        QVERIFY(r.obj().value(u"details"_s).toObject().value(u"champs"_s).toObject().contains(champ));
    }

    void updateStudent()
    {
        // The phone is given without the country prefix here, and that form is accepted as well.
        const HttpReply c = m_server.post(
            u"/eleves"_s, nouvelEleve(u"Kra"_s, u"Ange"_s, u"CE2"_s, u"0102030405"_s), m_secretaire);
        QCOMPARE(c.status, 201);
        const QJsonObject eleve = c.obj().value(u"eleve"_s).toObject();
        const QString id = eleve.value(u"id"_s).toString();
        // Shows the two ways of not giving a value: parent_lien is sent as null and comes back
        // null, while sexe is left out and keeps its value.
        const HttpReply u = m_server.patch(u"/eleves/"_s + id,
            QJsonObject { { u"nom"_s, u"Kra"_s }, { u"prenom"_s, u"Ange-Marie"_s },
                { u"parent_nom"_s, u"Paul Kra"_s }, { u"parent_telephone"_s, u"0102030405"_s },
                { u"parent_lien"_s, QJsonValue::Null } },
            m_secretaire);
        QCOMPARE(u.status, 200);
        QCOMPARE(u.obj().value(u"prenom"_s).toString(), u"Ange-Marie"_s);
        QVERIFY(u.obj().value(u"parent_lien"_s).isNull());
        QCOMPARE(u.obj().value(u"sexe"_s).toString(), u"F"_s); // absent: unchanged
        QCOMPARE(u.obj().value(u"matricule"_s), eleve.value(u"matricule"_s));
        // Compared as text, and equality is allowed because creation and change may carry the same
        // time.
        QVERIFY(u.obj().value(u"updated_at"_s).toString() >= eleve.value(u"updated_at"_s).toString());
        // Leaving the name out would keep it, but sending it empty is an error.
        const HttpReply bad
            = m_server.patch(u"/eleves/"_s + id, QJsonObject { { u"nom"_s, u""_s } }, m_secretaire);
        QCOMPARE(bad.code(), u"VALIDATION_ERROR"_s);
    }

    void leaveYearThenDelete()
    {
        const HttpReply c = m_server.post(
            u"/eleves"_s, nouvelEleve(u"Zadi"_s, u"Lou"_s, u"6e"_s, u"0708091011"_s), m_secretaire);
        const QString id = c.obj().value(u"eleve"_s).toObject().value(u"id"_s).toString();
        // Any 2xx status is accepted, since only the effect matters; the searches below check that
        // effect.
        QVERIFY(
            m_server.post(u"/eleves/"_s + id + u"/sortir-annee"_s, QJsonValue::Undefined, m_gerant).status
            < 300);
        // Leaving the year moves the student from the active list to the former one. The record
        // and the name of the last class are kept.
        QCOMPARE(page(m_gerant, { { u"repertoire"_s, u"actifs"_s }, { u"search"_s, u"zadi lou"_s } })
                     .value(u"total"_s)
                     .toInt(),
            0);
        const QJsonObject anciens
            = page(m_gerant, { { u"repertoire"_s, u"anciens"_s }, { u"search"_s, u"zadi"_s } });
        QCOMPARE(anciens.value(u"total"_s).toInt(), 1);
        QCOMPARE(anciens.value(u"items"_s).toArray().first().toObject().value(u"classe_nom"_s).toString(),
            u"6e"_s);
        QCOMPARE(m_server.get(u"/eleves/"_s + id, m_gerant)
                     .obj()
                     .value(u"inscription"_s)
                     .toObject()
                     .value(u"statut"_s),
            QJsonValue(u"SORTI"_s));
        // The enrolment is already SORTI, so leaving a second time is a conflict and not a silent
        // success.
        QCOMPARE(
            m_server.post(u"/eleves/"_s + id + u"/sortir-annee"_s, QJsonObject {}, m_gerant).status, 409);

        // The secretary's attempt comes first: the student must still exist for the manager's
        // deletion to answer 204.
        QCOMPARE(m_server.del(u"/eleves/"_s + id, m_secretaire).code(), u"ACCES_REFUSE"_s);
        QCOMPARE(m_server.del(u"/eleves/"_s + id, m_gerant).status, 204);
        QCOMPARE(m_server.get(u"/eleves/"_s + id, m_gerant).code(), u"RESSOURCE_INTROUVABLE"_s);
    }

    void otherEstablishmentIsNeverReadable()
    {
        const QString id = page(m_gerant, { { u"page_size"_s, u"1"_s } })
                               .value(u"items"_s)
                               .toArray()
                               .first()
                               .toObject()
                               .value(u"id"_s)
                               .toString();
        // Answers 404 and not 403, as for an id that does not exist, so the reply does not reveal
        // that another school has this student.
        QCOMPARE(m_server.get(u"/eleves/"_s + id, m_adminBaobabs).status, 404);
        QCOMPARE(m_server.get(u"/eleves/"_s + id, m_adminBaobabs).code(), u"RESSOURCE_INTROUVABLE"_s);
        QCOMPARE(m_server.patch(u"/eleves/"_s + id, QJsonObject { { u"nom"_s, u"Pirate"_s } }, m_adminBaobabs)
                     .status,
            404);
        QCOMPARE(
            m_server.post(u"/eleves/"_s + id + u"/sortir-annee"_s, QJsonObject {}, m_adminBaobabs).status,
            404);
        QCOMPARE(m_server.del(u"/eleves/"_s + id, m_adminBaobabs).status, 404);
        // The owner's school can still read the student, so the refused deletion removed nothing.
        QCOMPARE(m_server.get(u"/eleves/"_s + id, m_gerant).status, 200);
        // Its own list holds only its own students.
        QCOMPARE(page(m_adminBaobabs, { { u"repertoire"_s, u"actifs"_s } }).value(u"total"_s).toInt(), 22);
        // Nor can a student be put in another school's class.
        const HttpReply r
            = m_server.post(u"/eleves"_s, nouvelEleve(u"Intrus"_s, u"Ali"_s, u"CP2"_s), m_adminBaobabs);
        QCOMPARE(r.code(), u"RESSOURCE_INTROUVABLE"_s);
        const QString classe = m_classes.value(u"CP2"_s).value(u"id"_s).toString();
        QCOMPARE(m_server.get(u"/classes/"_s + classe, m_adminBaobabs).status, 404);
    }

    void roles()
    {
        const QString classe = m_classes.value(u"CP2"_s).value(u"id"_s).toString();
        QCOMPARE(m_server.get(u"/classes"_s, m_secretaire).status, 200);
        QCOMPARE(m_server.patch(u"/classes/"_s + classe, QJsonObject { { u"capacite"_s, 50 } }, m_secretaire)
                     .code(),
            u"ACCES_REFUSE"_s);
        QCOMPARE(
            m_server.post(u"/classes"_s, QJsonObject { { u"nom"_s, u"CM3"_s } }, m_secretaire).status, 403);
        // The same request as the secretary's, now accepted: the role made the difference, not the
        // content. CP2 keeps the new capacity afterwards.
        QCOMPARE(
            m_server.patch(u"/classes/"_s + classe, QJsonObject { { u"capacite"_s, 50 } }, m_gerant).status,
            200);

        // The super administrator's token is valid, but it gives no access to a school's students.
        const QString superAdmin = m_server.login(kSuper).obj().value(u"access"_s).toString();
        QCOMPARE(m_server.get(u"/eleves"_s, superAdmin).code(), u"ACCES_REFUSE"_s);

        // An administrator who has not chosen an establishment yet.
        const QString sansChoix = m_server.login(kAdmin).obj().value(u"access"_s).toString();
        QCOMPARE(m_server.get(u"/eleves"_s, sansChoix).code(), u"ETABLISSEMENT_NON_CHOISI"_s);

        // The path with an unknown student also answers 401 and not 404, so sign-in is checked
        // before anything is looked up. An invented token is treated like a missing one.
        for (const auto &path : { u"/eleves"_s, u"/classes"_s, u"/annees"_s, u"/eleves/x"_s }) {
            const HttpReply r = m_server.get(path);
            QCOMPARE(r.status, 401);
            QCOMPARE(r.code(), u"NON_AUTHENTIFIE"_s);
            QCOMPARE(m_server.get(path, u"jeton-invente"_s).status, 401);
        }
    }

    // Last: it adds students. A creation sent again with its client id answers the first student
    // and its enrolment; the id is the student's; another school cannot take it; it must be a UUID.
    void creationWithClientIdIsIdempotent()
    {
        // The client picks the id, so a creation sent again after a lost reply can be recognised
        // as the same one.
        const QString id = u"5d0c7a52-8e0b-4a8e-9a57-0e3c1f2b7d44"_s;
        QJsonObject body = nouvelEleve(u"Idempotent"_s, u"Awa"_s, u"CE2"_s, u"+225 05 44 33 22 11"_s);
        body.insert(u"id"_s, id);
        const HttpReply premier = m_server.post(u"/eleves"_s, body, m_secretaire);
        QCOMPARE(premier.status, 201);
        QCOMPARE(premier.obj().value(u"eleve"_s).toObject().value(u"id"_s).toString(), id);

        // The changed first name shows which data the reply holds: status 200 instead of 201, and
        // still "Awa". The second body is neither applied nor refused as a duplicate.
        body.insert(u"prenom"_s, u"Autre"_s);
        const HttpReply second = m_server.post(u"/eleves"_s, body, m_secretaire);
        QCOMPARE(second.status, 200);
        QCOMPARE(second.obj().value(u"eleve"_s).toObject().value(u"prenom"_s).toString(), u"Awa"_s);
        QCOMPARE(second.obj().value(u"inscription"_s).toObject().value(u"id"_s),
            premier.obj().value(u"inscription"_s).toObject().value(u"id"_s));
        QCOMPARE(page(m_gerant, { { u"search"_s, u"idempotent"_s } }).value(u"total"_s).toInt(), 1);

        QJsonObject ailleurs = body;
        // The class is unknown as well, yet the reply is about the id, so the id is checked before
        // the class.
        ailleurs.insert(u"classe_id"_s, u"inconnue"_s);
        QCOMPARE(m_server.post(u"/eleves"_s, ailleurs, m_adminBaobabs).code(), u"IDENTIFIANT_DEJA_UTILISE"_s);

        // The same UUID in braces, a form QUuid itself can read. Only the bare form is accepted,
        // and the status is 400, not the 422 used for field errors.
        body.insert(u"id"_s, u"{5d0c7a52-8e0b-4a8e-9a57-0e3c1f2b7d44}"_s);
        const HttpReply malforme = m_server.post(u"/eleves"_s, body, m_secretaire);
        QCOMPARE(malforme.status, 400);
        QCOMPARE(malforme.obj().value(u"message"_s).toString(), u"Identifiant d’élève invalide : un UUID est attendu."_s);
    }
};

// Builds a main without a GUI, so the tests also run on a machine with no display.
QTEST_GUILESS_MAIN(ElevesTest)
#include "eleves_test.moc"
