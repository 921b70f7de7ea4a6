/*
 * Compares the figures of /dashboard/synthese with sums worked out from the student list, then
 * with the effect of a new payment, and checks what each role receives. One server and one
 * database serve all the tests, and initTestCase adds the missing staff accounts straight into the
 * database before it signs everyone in. The payment test leaves its payment behind, so the tests
 * compare fresh readings with each other rather than with fixed amounts.
 */
#include "server_harness.h"

#include "auth/crypto.h"
#include "common/database.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace velaro::server;
using namespace harness;

// The synthesis of the demo school, checked against what the student list says.
class DashboardTest : public QObject {
    Q_OBJECT

private:
    // The order of these three members matters: the path needs the directory and the server needs
    // the path. Destruction runs the other way, so the server goes before its directory is
    // removed.
    QTemporaryDir m_dir;
    QString m_dbPath = m_dir.filePath(u"dashboard.sqlite"_s);
    // The fixed day keeps the figures the same whenever the test runs; it falls in the year
    // 2026-2027 that the first test expects.
    TestServer m_server { { u"--demo"_s, u"--today"_s, u"2026-12-15"_s, u"--db"_s, m_dbPath } };
    QString m_gerant, m_secretaire, m_enseignant, m_surveillant, m_directeur, m_adminBaobabs;

    // A status other than 200 is only logged here; the caller's own checks then fail on the
    // missing figures.
    QJsonObject synthese(const QString &token)
    {
        const HttpReply r = m_server.get(u"/dashboard/synthese"_s, token);
        if (r.status != 200)
            qWarning() << r.status << r.body;
        return r.obj();
    }

    // Reads the active students page by page, because the figures must be compared with the whole
    // list and not with its first page. The loop is bounded at 19 pages of 100, that is 1900
    // students.
    QJsonArray tousLesEleves(const QString &token)
    {
        QJsonArray out;
        for (int page = 1; page < 20; ++page) {
            const HttpReply r = m_server.get(u"/eleves"_s, token,
                QUrlQuery { { u"repertoire"_s, u"actifs"_s }, { u"page"_s, QString::number(page) },
                    { u"page_size"_s, u"100"_s } });
            const QJsonArray items = r.obj().value(u"items"_s).toArray();
            for (const auto &v : items)
                out.append(v);
            // An empty page also ends the loop, in case the total announced is never reached.
            if (items.isEmpty() || out.size() >= r.obj().value(u"total"_s).toInt())
                break;
        }
        return out;
    }

    // The client's access table: which roles open which section.
    static bool ouvert(const QString &role, const QString &path)
    {
        // Must be kept in step with the client by hand: a section opened to a new role there has
        // to be added here.
        const QList<std::pair<QString, QStringList>> sections {
            { u"/eleves"_s,
                { u"ADMIN"_s, u"GERANT"_s, u"SECRETAIRE"_s, u"DIRECTEUR_ETUDES"_s, u"SURVEILLANT"_s } },
            { u"/classes"_s, { u"ADMIN"_s, u"GERANT"_s } },
            { u"/retards"_s, { u"ADMIN"_s, u"SECRETAIRE"_s } },
            { u"/parametres"_s, { u"ADMIN"_s, u"GERANT"_s } },
        };
        // The match is on the start of the path, so a path with an id or a query after the section
        // counts as that section.
        for (const auto &[prefixe, roles] : sections) {
            if (path.startsWith(prefixe))
                return roles.contains(role);
        }
        // Outside the sections above, only these two exact paths are open, and to every role.
        return path == u"/dashboard"_s || path == u"/sync-conflits"_s;
    }

    // A failed QVERIFY returns from this helper only: the test is marked as failed, but its caller
    // goes on with the next line.
    static void verifierChemins(const QJsonObject &s, const QString &role)
    {
        for (const auto &v : s.value(u"a_faire"_s).toArray()) {
            const QJsonObject item = v.toObject();
            QVERIFY(item.value(u"type"_s).isString());
            QVERIFY(!item.value(u"label"_s).toString().isEmpty());
            // A to-do with nothing to do must be left out of the list, not sent with a count of 0.
            QVERIFY(item.value(u"count"_s).toInt() > 0);
            QVERIFY2(ouvert(role, item.value(u"path"_s).toString()),
                qPrintable(role + u" → "_s + item.value(u"path"_s).toString()));
        }
        const QJsonObject g = s.value(u"guidance"_s).toObject();
        QVERIFY(!g.value(u"code"_s).toString().isEmpty());
        QVERIFY(!g.value(u"message"_s).toString().isEmpty());
        // The button's path and label come together or not at all. Both keys must be present,
        // since isNull() is false for an absent key and the empty path would then fail the check
        // below.
        QCOMPARE(g.value(u"cta_path"_s).isNull(), g.value(u"cta_label"_s).isNull());
        if (!g.value(u"cta_path"_s).isNull())
            QVERIFY(ouvert(role, g.value(u"cta_path"_s).toString()));
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start());
        {
            // The inner block ends this direct connection before the sign-ins below.
            Database db;
            db.open(m_dbPath);
            const QString etab
                = db.scalar(u"SELECT id FROM etablissements WHERE nom = ?"_s, { kEtab1 }).toString();
            // Staff of the roles that the demo does not have.
            int n = 0;
            for (const QString &role : { u"ENSEIGNANT"_s, u"SURVEILLANT"_s, u"DIRECTEUR_ETUDES"_s }) {
                // The counter is the last digit of the id, so the three ids end in 001, 002 and
                // 003 and stay valid UUIDs.
                const QString id = u"0b8c8a1e-5d0c-4f6e-9a61-2f3a51c0e00%1"_s.arg(++n);
                // The email is the role in lower case, which is what the sign-ins below rely on;
                // the password is stored hashed, like that of a real account.
                db.exec(u"INSERT INTO utilisateurs(id, email, nom_complet, mot_de_passe, created_at, "
                        "updated_at) VALUES (?, ?, 'Paul Essai', ?, '2026-01-01', '2026-01-01')"_s,
                    { id, QString(role.toLower() + u"@demo.velaro.test"_s),
                        crypto::hashPassword(kMotDePasse) });
                // The account belongs to the school only through this row, which also carries its
                // role.
                db.exec(u"INSERT INTO adhesions(utilisateur_id, etablissement_id, role, created_at) "
                        "VALUES (?, ?, ?, '2026-01-01')"_s,
                    { id, etab, role });
            }
        }
        m_gerant = m_server.jeton(kGerant);
        m_secretaire = m_server.jeton(kSecretaire);
        m_enseignant = m_server.jeton(u"enseignant@demo.velaro.test"_s);
        m_surveillant = m_server.jeton(u"surveillant@demo.velaro.test"_s);
        m_directeur = m_server.jeton(u"directeur_etudes@demo.velaro.test"_s);
        // The same administrator account as elsewhere, but signed in to the second school.
        m_adminBaobabs = m_server.jeton(kAdmin, kEtab2);
        QVERIFY(!m_gerant.isEmpty() && !m_secretaire.isEmpty() && !m_enseignant.isEmpty()
            && !m_surveillant.isEmpty() && !m_directeur.isEmpty() && !m_adminBaobabs.isEmpty());
    }

    void figuresAgreeWithTheStudents()
    {
        const QJsonObject s = synthese(m_secretaire);
        const QJsonObject annee = s.value(u"annee"_s).toObject();
        QCOMPARE(annee.value(u"libelle"_s).toString(), u"2026-2027"_s);
        QCOMPARE(annee.value(u"date_debut"_s).toString(), u"2026-09-01"_s);
        QVERIFY(annee.value(u"id"_s).isString() && annee.value(u"date_fin"_s).isString());

        // The sums are made with the same token as the synthesis, so both describe the same
        // school.
        const QJsonArray eleves = tousLesEleves(m_secretaire);
        qint64 du = 0, paye = 0, reste = 0, retards = 0, fraisPayes = 0;
        for (const auto &v : eleves) {
            du += v[u"total_du"_s].toInteger();
            paye += v[u"total_paye"_s].toInteger();
            reste += v[u"reste_a_payer"_s].toInteger();
            retards += v[u"en_retard"_s].toBool() ? 1 : 0;
            fraisPayes += v[u"frais_inscription_payes"_s].toBool() ? 1 : 0;
        }
        QCOMPARE(s.value(u"nb_inscrits"_s).toInteger(), qint64(eleves.size()));
        // The classes are read with the manager's token, since the secretary is not among the
        // roles that open them.
        QCOMPARE(
            s.value(u"nb_classes"_s).toInteger(), qint64(m_server.get(u"/classes"_s, m_gerant).arr().size()));
        QCOMPARE(s.value(u"nb_classes_sans_bareme"_s).toInteger(), 0);
        QCOMPARE(s.value(u"inscriptions_payees"_s).toInteger(), fraisPayes);
        // Each student counts either as paid or as due, so the two figures add up to the number
        // enrolled.
        QCOMPARE(s.value(u"inscriptions_dues"_s).toInteger(), qint64(eleves.size()) - fraisPayes);
        QCOMPARE(s.value(u"encaisse_annee"_s).toInteger(), paye);
        QCOMPARE(s.value(u"reste_global"_s).toInteger(), reste);
        // Integer division drops the fraction: with 300000 due and 100000 left, 200000 × 100 /
        // 300000 gives 66. It needs at least one student with an amount due, or it would divide by
        // zero.
        QCOMPARE(s.value(u"taux_recouvrement_pct"_s).toInteger(), (du - reste) * 100 / du);
        QCOMPARE(s.value(u"nb_eleves_en_retard"_s).toInteger(), retards);
        // The demo has students in arrears, some paid in full and some up to date.
        QVERIFY(retards > 0 && retards < eleves.size() / 2);
        QVERIFY(s.value(u"montant_retard_total"_s).toInteger() > 0);
        // Month ≥ week holds because of the fixed day: 15 December 2026 is a Tuesday, so its week
        // lies wholly inside the month. Early in a month the week could reach back into the
        // previous one and this check could fail.
        QVERIFY(s.value(u"encaisse_mois"_s).toInteger() >= s.value(u"encaisse_semaine"_s).toInteger());
        QVERIFY(s.value(u"encaisse_semaine"_s).toInteger() >= s.value(u"encaisse_jour"_s).toInteger());
        QVERIFY(s.value(u"encaisse_mois"_s).toInteger() > 0);

        const QJsonArray top = s.value(u"top_retards"_s).toArray();
        // At most five students are listed, and the demo must have at least one.
        QVERIFY(!top.isEmpty() && top.size() <= 5);
        for (int i = 0; i < top.size(); ++i) {
            const QJsonObject t = top.at(i).toObject();
            for (const auto &k : { u"eleve_id"_s, u"nom"_s, u"classe"_s, u"parent_tel"_s })
                QVERIFY2(t.value(k).isString(), qPrintable(k));
            QVERIFY(t.value(u"reste"_s).toInteger() > 0);
            // Largest amount left first; equal amounts may follow each other in either order.
            if (i > 0)
                QVERIFY(top.at(i - 1)[u"reste"_s].toInteger() >= t.value(u"reste"_s).toInteger());
        }
        const QJsonArray derniers = s.value(u"derniers_paiements"_s).toArray();
        QVERIFY(!derniers.isEmpty());
        // Dates are compared as text, which gives the order of time for ISO dates; the newest
        // comes first.
        for (int i = 1; i < derniers.size(); ++i)
            QVERIFY(derniers.at(i - 1)[u"date"_s].toString() >= derniers.at(i)[u"date"_s].toString());
        verifierChemins(s, u"SECRETAIRE"_s);
        QCOMPARE(s.value(u"guidance"_s)[u"cta_path"_s].toString(), u"/retards"_s);
    }

    void aPaymentTodayMovesTheFigures()
    {
        const QJsonObject avant = synthese(m_secretaire);
        QString inscription;
        for (const auto &v : tousLesEleves(m_secretaire)) {
            // The student must owe at least the 5000 paid below, so that the whole amount comes
            // off what is left to pay.
            if (v[u"reste_a_payer"_s].toInteger() >= 5000) {
                inscription = v[u"inscription_id"_s].toString();
                break;
            }
        }
        const HttpReply r = m_server.post(u"/paiements"_s,
            QJsonObject {
                { u"inscription_id"_s, inscription }, { u"montant"_s, 5000 }, { u"mode"_s, u"ESPECES"_s } },
            m_secretaire);
        QCOMPARE(r.status, 201);
        const QString id = r.obj()[u"paiement"_s][u"id"_s].toString();
        const QJsonObject apres = synthese(m_secretaire);
        // A payment made today belongs to the day, the week, the month and the year at once, so
        // all four rise by the same 5000.
        for (const auto &k :
            { u"encaisse_jour"_s, u"encaisse_semaine"_s, u"encaisse_mois"_s, u"encaisse_annee"_s })
            QCOMPARE(apres.value(k).toInteger(), avant.value(k).toInteger() + 5000);
        QCOMPARE(
            apres.value(u"reste_global"_s).toInteger(), avant.value(u"reste_global"_s).toInteger() - 5000);
        bool trouve = false;
        // The payment is looked for by its id and not by its place, as others may share its date.
        for (const auto &v : apres.value(u"derniers_paiements"_s).toArray())
            trouve = trouve || v[u"id"_s].toString() == id;
        QVERIFY(trouve);
    }

    void eachRoleSeesWhatItMayOpen()
    {
        const QJsonObject g = synthese(m_gerant);
        verifierChemins(g, u"GERANT"_s);
        // The manager cannot open the arrears screen: the guidance does not send him there.
        QVERIFY(g.value(u"guidance"_s)[u"cta_path"_s].isNull());

        const QJsonObject e = synthese(m_enseignant);
        verifierChemins(e, u"ENSEIGNANT"_s);
        // The number enrolled is no money figure, so a teacher gets it too.
        QVERIFY(e.value(u"nb_inscrits"_s).toInteger() > 0);

        // Another establishment counts its own students.
        const QJsonObject b = synthese(m_adminBaobabs);
        verifierChemins(b, u"ADMIN"_s);
        QCOMPARE(b.value(u"nb_inscrits"_s).toInteger(), qint64(tousLesEleves(m_adminBaobabs).size()));
        // The two schools must differ in size, otherwise a figure taken from the wrong school
        // would go unnoticed.
        QVERIFY(b.value(u"nb_inscrits"_s).toInteger()
            != synthese(m_secretaire).value(u"nb_inscrits"_s).toInteger());
    }

    // Money (amounts, enrolment fees paid or due, arrears with the parents' telephones, receipts)
    // only for the roles that see payments: the manager and the school staff get null figures and
    // empty lists, and no to-do or guidance about payments.
    void moneyOnlyForTheRolesThatSeePayments()
    {
        const QStringList argent { u"inscriptions_payees"_s, u"inscriptions_dues"_s, u"encaisse_jour"_s,
            u"encaisse_semaine"_s, u"encaisse_mois"_s, u"encaisse_annee"_s, u"reste_global"_s,
            u"taux_recouvrement_pct"_s, u"nb_eleves_en_retard"_s, u"montant_retard_total"_s };
        const QJsonObject secretaire = synthese(m_secretaire);
        // Checked first for a role that does see money: a misspelt key would fail here.
        for (const QString &k : argent)
            QVERIFY2(secretaire.value(k).isDouble(), qPrintable(k));

        const QList<std::pair<QString, QString>> autres { { u"GERANT"_s, m_gerant },
            { u"ENSEIGNANT"_s, m_enseignant }, { u"SURVEILLANT"_s, m_surveillant },
            { u"DIRECTEUR_ETUDES"_s, m_directeur } };
        for (const auto &[role, jeton] : autres) {
            const QJsonObject s = synthese(jeton);
            // The key must be there with a null value: isNull() is false for an absent key, so
            // leaving it out fails.
            for (const QString &k : argent)
                QVERIFY2(s.value(k).isNull(), qPrintable(role + u' ' + k));
            QVERIFY2(s.value(u"top_retards"_s).toArray().isEmpty(), qPrintable(role));
            QVERIFY2(s.value(u"derniers_paiements"_s).toArray().isEmpty(), qPrintable(role));
            // Only to-dos that say nothing about payments may remain for these roles.
            for (const auto &v : s.value(u"a_faire"_s).toArray())
                QVERIFY2(v[u"type"_s].toString() == u"CLASSES_SANS_BAREME"_s
                        || v[u"type"_s].toString() == u"CONFLITS_SYNC"_s,
                    qPrintable(role + u' ' + v[u"type"_s].toString()));
            const QString message = s.value(u"guidance"_s)[u"message"_s].toString();
            // The sentence itself could give money away, so its words are checked as well as the
            // figures.
            QVERIFY2(!message.contains(u"F CFA"_s) && !message.contains(u"retard"_s), qPrintable(message));
            QCOMPARE(s.value(u"nb_inscrits"_s), secretaire.value(u"nb_inscrits"_s));
        }
    }
};

QTEST_MAIN(DashboardTest)
#include "dashboard_test.moc"
