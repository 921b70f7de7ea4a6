/*
 * Exercises the platform routes of one demo server through its HTTP interface, and opens the same
 * SQLite file directly where the replies cannot show what was stored. One super administrator
 * token, taken in initTestCase, serves all the tests. Qt Test runs the slots in the order they are
 * declared, and they share one database: liste counts the two demo schools before provisionnement
 * adds a third, and abonnement leaves the second school on another plan. A slot inserted between
 * them must leave the demo schools as the later ones expect them.
 */
#include "server_harness.h"

#include "common/database.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// The super administrator's platform: nobody else reaches it, a school is provisioned whole or not
// at all, subscriptions take known values only, and a suspended school is closed to its staff
// (old tokens and new sign-ins alike) until it is reactivated.
class PlateformeTest : public QObject {
    Q_OBJECT

private:
    // Members are built in this order and destroyed in reverse. The directory must exist before
    // the path is derived from it, the path before the server receives it, and the server is gone
    // before the directory is removed.
    QTemporaryDir m_dir;
    QString m_dbPath = m_dir.filePath(u"serveur.sqlite"_s);
    TestServer m_server { { u"--demo"_s }, m_dbPath };
    QString m_super;

    // Asks the server again on each call, so a comparison made before and after a request sees the
    // current state. An unknown name gives an empty object, whose id then reads as an empty
    // string.
    QJsonObject ecole(const QString &nom)
    {
        for (const auto &v : m_server.get(u"/plateforme/etablissements"_s, m_super).arr()) {
            if (v[u"nom"_s].toString() == nom)
                return v.toObject();
        }
        return {};
    }

    // A body the server accepts as it stands. Tests that expect a refusal start from it, so the
    // refusal can only come from the caller's role or from the one field they replace.
    static QJsonObject corpsValide(const QString &email)
    {
        return QJsonObject {
            { u"etablissement"_s,
                QJsonObject { { u"nom"_s, u"Lycée Moderne de Korhogo"_s }, { u"type"_s, u"LYCEE"_s },
                    { u"telephone"_s, u"+225 27 36 86 00 00"_s }, { u"devise"_s, u"XOF"_s } } },
            { u"admin"_s,
                QJsonObject { { u"nom_complet"_s, u"Salif Coulibaly"_s }, { u"email"_s, email },
                    { u"mot_de_passe"_s, u"Provisoire-2026"_s } } },
            { u"annee"_s,
                QJsonObject { { u"libelle"_s, u"2025-2026"_s }, { u"date_debut"_s, u"2025-09-01"_s },
                    { u"date_fin"_s, u"2026-07-31"_s } } },
        };
    }

    // Row counts in a fixed order that callers rely on: indexes 0 to 3 are the tables that
    // provisioning fills, and index 4 is the audit log. Comparing two of these lists shows whether
    // a request left rows behind.
    QList<qint64> lignes()
    {
        Database db;
        db.open(m_dbPath);
        QList<qint64> n;
        // Table names cannot be bound as SQL parameters, so they are joined to the text; they come
        // from this fixed list alone.
        for (const char *table : { "etablissements", "utilisateurs", "adhesions", "annees", "audit_logs" })
            n << db.count(u"SELECT count(*) FROM "_s + QLatin1StringView(table));
        return n;
    }

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_server.start());
        // A failure here makes Qt Test skip the other slots, which could not tell a missing token
        // from a refused request.
        m_super = m_server.jeton(kSuper);
        QVERIFY(!m_super.isEmpty());
    }

    void reserveAuSuperAdministrateur()
    {
        // The id of a real school, so that a 403 below cannot be mistaken for an unknown school.
        const QString id = ecole(kEtab1).value(u"id"_s).toString();
        QVERIFY(!id.isEmpty());
        for (const QString &qui : { kAdmin, kGerant, kSecretaire }) {
            const QString jeton = m_server.jeton(qui);
            QCOMPARE(m_server.get(u"/plateforme/etablissements"_s, jeton).status, 403);
            // The body is valid, so the role is the only ground left for refusing it.
            QCOMPARE(
                m_server.post(u"/plateforme/etablissements"_s, corpsValide(u"x@ecole.test"_s), jeton).status,
                403);
            QCOMPARE(
                m_server.post(u"/plateforme/etablissements/%1/suspendre"_s.arg(id), {}, jeton).status, 403);
            QCOMPARE(
                m_server.post(u"/plateforme/etablissements/%1/reactiver"_s.arg(id), {}, jeton).status, 403);
            QCOMPARE(m_server
                         .patch(u"/plateforme/etablissements/%1/abonnement"_s.arg(id),
                             QJsonObject { { u"plan"_s, u"PREMIUM"_s } }, jeton)
                         .status,
                403);
        }
        // Without any token the answer is 401, not 403: the caller is unknown rather than known
        // and not allowed.
        QCOMPARE(m_server.get(u"/plateforme/etablissements"_s).status, 401);
        QVERIFY(ecole(kEtab1).value(u"actif"_s).toBool());
        // Still the trial plan, although each of the three accounts has just asked for PREMIUM:
        // the refusal came before any write.
        QCOMPARE(ecole(kEtab1).value(u"plan"_s).toString(), u"ESSAI"_s);
    }

    void liste()
    {
        const HttpReply r = m_server.get(u"/plateforme/etablissements"_s, m_super);
        QCOMPARE(r.status, 200);
        // Exactly the two demo schools. This holds only while no earlier slot has provisioned
        // another.
        QCOMPARE(r.arr().size(), 2);
        const QJsonObject e = ecole(kEtab1);
        QCOMPARE(e.value(u"type"_s).toString(), u"PRIMAIRE"_s);
        QCOMPARE(e.value(u"statut_abonnement"_s).toString(), u"ACTIF"_s);
        QCOMPARE(e.value(u"admin_email"_s).toString(), kAdmin);
        QVERIFY(e.value(u"nb_utilisateurs"_s).toInt() >= 3);
        QVERIFY(e.value(u"actif"_s).toBool());
    }

    void provisionnement()
    {
        // Counted before the request, to be compared with the counts taken just after it and
        // before the new administrator signs in.
        const QList<qint64> avant = lignes();
        const HttpReply r = m_server.post(
            u"/plateforme/etablissements"_s, corpsValide(u"direction@korhogo.test"_s), m_super);
        QCOMPARE(r.status, 201);
        // The provisional password must not come back anywhere in the reply, so the raw body is
        // searched rather than chosen fields.
        QVERIFY(!r.body.contains("Provisoire-2026"));
        const QJsonObject e = r.obj()[u"etablissement"_s].toObject();
        QCOMPARE(e.value(u"nom"_s).toString(), u"Lycée Moderne de Korhogo"_s);
        QCOMPARE(e.value(u"type"_s).toString(), u"LYCEE"_s);
        QCOMPARE(e.value(u"admin_email"_s).toString(), u"direction@korhogo.test"_s);
        QCOMPARE(e.value(u"nb_utilisateurs"_s).toInt(), 1);
        // The request names no plan, so this is the one a new school starts on.
        QCOMPARE(e.value(u"plan"_s).toString(), u"ESSAI"_s);
        QCOMPARE(r.obj()[u"admin"_s][u"email"_s].toString(), u"direction@korhogo.test"_s);
        QCOMPARE(r.obj()[u"admin"_s][u"nom_complet"_s].toString(), u"Salif Coulibaly"_s);
        QCOMPARE(r.obj()[u"annee"_s][u"libelle"_s].toString(), u"2025-2026"_s);
        QCOMPARE(r.obj()[u"annee"_s][u"date_fin"_s].toString(), u"2026-07-31"_s);
        const QList<qint64> apres = lignes();
        // One school, one user, one membership and one year, each exactly one row more. The loop
        // stops before index 4 because the audit log is checked by its content further down.
        for (int i = 0; i < 4; ++i)
            QCOMPARE(apres.at(i), avant.at(i) + 1);

        // The administrator signs in, must change the password, then works in the new school only.
        const HttpReply connexion = m_server.login(u"direction@korhogo.test"_s, u"Provisoire-2026"_s);
        QCOMPARE(connexion.status, 200);
        QVERIFY(connexion.obj()[u"user"_s][u"doit_changer_mdp"_s].toBool());
        const QString jeton = connexion.obj()[u"access"_s].toString();
        // The sign-in succeeds and gives a token, but an ordinary route answers with this code
        // until the password has been changed.
        QCOMPARE(m_server.get(u"/classes"_s, jeton).code(), u"CHANGEMENT_MDP_REQUIS"_s);
        QCOMPARE(m_server
                     .post(u"/auth/changer-mot-de-passe"_s,
                         QJsonObject { { u"ancien_mot_de_passe"_s, u"Provisoire-2026"_s },
                             { u"nouveau_mot_de_passe"_s, u"Korhogo-Lycee-2026"_s } },
                         jeton)
                     .status,
            200);
        // The token obtained before the change is used again here without a new sign-in. Empty
        // lists show that the pupils and classes of the demo schools do not leak into the new one.
        QCOMPARE(m_server.get(u"/classes"_s, jeton).arr().size(), 0);
        QCOMPARE(m_server.get(u"/eleves"_s, jeton).obj()[u"total"_s].toInt(), 0);

        Database db;
        db.open(m_dbPath);
        // The password was changed above, so this is the hash stored by the change route, in the
        // Argon2id text format.
        QVERIFY(db.scalar(u"SELECT mot_de_passe FROM utilisateurs WHERE email = 'direction@korhogo.test'"_s)
                    .toString()
                    .startsWith(u"$argon2id$"_s));
        // Sign-ins are left out and the oldest remaining entry is taken, so the creation of the
        // school must be the first thing its log records.
        QCOMPARE(
            db.scalar(u"SELECT action FROM audit_logs WHERE etablissement_id = ? AND action <> 'CONNEXION' "
                      "ORDER BY created_at LIMIT 1"_s,
                  { e.value(u"id"_s).toString() })
                .toString(),
            u"ETABLISSEMENT_CREE"_s);
        // Searches the details of every school's entries, since the password could have been
        // written under another school than the new one.
        QVERIFY(!db.exists(u"SELECT 1 FROM audit_logs WHERE details LIKE '%Provisoire%'"_s));
    }

    // Each row names one field by its object and key, the value that replaces it in the valid
    // body, and the status expected. The types declared here must match those fetched by the test.
    void provisionnementRefuse_data()
    {
        QTest::addColumn<QString>("objet");
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QJsonValue>("valeur");
        QTest::addColumn<int>("statut");
        // The address of an existing account in capitals: uniqueness ignores case. It is a
        // conflict with stored data, hence 409 where the malformed values below give 422.
        QTest::newRow("e-mail déjà pris") << "admin"
                                          << "email" << QJsonValue(kSecretaire.toUpper()) << 409;
        QTest::newRow("mot de passe de 7") << "admin"
                                           << "mot_de_passe" << QJsonValue(u"Abcdef1"_s) << 422;
        // Two spaces, not an empty text: a name made of blanks counts as missing.
        QTest::newRow("nom d’école vide") << "etablissement"
                                          << "nom" << QJsonValue(u"  "_s) << 422;
        QTest::newRow("nom d’administrateur vide") << "admin"
                                                   << "nom_complet" << QJsonValue(u""_s) << 422;
        QTest::newRow("type inconnu") << "etablissement"
                                      << "type" << QJsonValue(u"ECOLE"_s) << 422;
        // The valid body starts the year on 2025-09-01, so this end falls on the same day. The end
        // must be strictly later than the start.
        QTest::newRow("fin égale au début") << "annee"
                                            << "date_fin" << QJsonValue(u"2025-09-01"_s) << 422;
        QTest::newRow("fin avant le début") << "annee"
                                            << "date_fin" << QJsonValue(u"2025-06-30"_s) << 422;
        // Well formed, but February has no 30th. Read as plain text it still comes before the end
        // date, so the order of the two dates cannot be what refuses it.
        QTest::newRow("date impossible") << "annee"
                                         << "date_debut" << QJsonValue(u"2025-02-30"_s) << 422;
        QTest::newRow("devise inconnue") << "etablissement"
                                         << "devise" << QJsonValue(u"cfa"_s) << 422;
    }

    void provisionnementRefuse()
    {
        QFETCH(QString, objet);
        QFETCH(QString, cle);
        QFETCH(QJsonValue, valeur);
        QFETCH(int, statut);
        QJsonObject corps = corpsValide(u"nouvelle@ecole.test"_s);
        // toObject gives a copy. The changed part must be put back into the body, or the request
        // would go out unchanged and be accepted.
        QJsonObject partie = corps.value(objet).toObject();
        partie.insert(cle, valeur);
        corps.insert(objet, partie);
        const QList<qint64> avant = lignes();
        const HttpReply r = m_server.post(u"/plateforme/etablissements"_s, corps, m_super);
        QCOMPARE(r.status, statut);
        // The reply names the faulty field by its full path, such as annee.date_fin for the row
        // whose end equals its start. On failure the body is printed, to show which fields were
        // named instead.
        QVERIFY2(
            r.obj()[u"details"_s][u"champs"_s].toObject().contains(objet + u'.' + cle), r.body.constData());
        QVERIFY(!r.obj().value(u"message"_s).toString().isEmpty());
        QVERIFY(!r.body.contains("Provisoire-2026"));
        // All five counts, the audit log included, are as before. A refusal must leave no school
        // without its administrator or its year, and no trace of a creation.
        QCOMPARE(lignes(), avant);
    }

    void abonnement_data()
    {
        QTest::addColumn<QJsonObject>("corps");
        QTest::addColumn<int>("statut");
        QTest::newRow("plan inconnu")
            << QJsonObject { { u"plan"_s, u"GOLD"_s }, { u"statut_abonnement"_s, u"ACTIF"_s } } << 422;
        // The plan is a known one and only the status is wrong, so this row also shows that the
        // good half of a bad request is not saved.
        QTest::newRow("statut inconnu")
            << QJsonObject { { u"plan"_s, u"STANDARD"_s }, { u"statut_abonnement"_s, u"PAYE"_s } } << 422;
        QTest::newRow("rien") << QJsonObject {} << 422;
        QTest::newRow("valide") << QJsonObject { { u"plan"_s, u"PREMIUM"_s },
            { u"statut_abonnement"_s, u"EXPIRE"_s } }
                                << 200;
    }

    void abonnement()
    {
        QFETCH(QJsonObject, corps);
        QFETCH(int, statut);
        // Each row takes its own picture of the school, so the refused rows hold whether they run
        // before or after the valid one.
        const QJsonObject avant = ecole(kEtab2);
        const HttpReply r = m_server.patch(
            u"/plateforme/etablissements/%1/abonnement"_s.arg(avant.value(u"id"_s).toString()), corps,
            m_super);
        QCOMPARE(r.status, statut);
        if (statut != 200) {
            QCOMPARE(ecole(kEtab2), avant);
            return;
        }
        QCOMPARE(r.obj().value(u"plan"_s).toString(), u"PREMIUM"_s);
        QCOMPARE(r.obj().value(u"statut_abonnement"_s).toString(), u"EXPIRE"_s);
        QCOMPARE(ecole(kEtab2).value(u"plan"_s).toString(), u"PREMIUM"_s);
        // Obtaining the administrator's token comes first and leaves a newer entry of its own. The
        // list starts with the most recent, so the subscription change is at index 1, and a limit
        // of 2 is just enough to reach it.
        const QJsonObject audit
            = m_server
                  .get(u"/audit-logs"_s, m_server.jeton(kAdmin, kEtab2), QUrlQuery { { u"limit"_s, u"2"_s } })
                  .obj()[u"items"_s][1]
                  .toObject();
        QCOMPARE(audit.value(u"action"_s).toString(), u"Abonnement modifié"_s);
        // The school's own log names the super administrator, though that account is not one of
        // its staff.
        QCOMPARE(audit.value(u"utilisateur_nom"_s).toString(), u"Super Administrateur"_s);
        // The same body has just been accepted for a real school, so the 404 comes from the id
        // alone.
        QCOMPARE(
            m_server.patch(u"/plateforme/etablissements/inconnu/abonnement"_s, corps, m_super).status, 404);
    }

    // The demo administrator works in both schools, the secretary in the first only.
    void suspensionPuisReactivation()
    {
        const QString id = ecole(kEtab1).value(u"id"_s).toString();
        // These tokens are taken while the school is open. They must be old ones when the
        // suspension falls, to show that it reaches sessions already begun.
        const QString secretaire = m_server.jeton(kSecretaire);
        const QString adminBaobabs = m_server.jeton(kAdmin, kEtab2);
        const QString adminFlamboyants = m_server.jeton(kAdmin, kEtab1);
        QCOMPARE(m_server.get(u"/classes"_s, secretaire).status, 200);

        const HttpReply s = m_server.post(u"/plateforme/etablissements/%1/suspendre"_s.arg(id), {}, m_super);
        QCOMPARE(s.status, 200);
        // The default is true, so a reply without this key fails the comparison instead of passing
        // for a suspended school.
        QCOMPARE(s.obj().value(u"actif"_s).toBool(true), false);
        QCOMPARE(m_server.post(u"/plateforme/etablissements/inconnu/suspendre"_s, {}, m_super).status, 404);

        const QString message = u"Cet établissement est suspendu. Contactez VELARO."_s;
        // All five requests are made before the first pass of the loop. Four use tokens older than
        // the suspension and one is a new sign-in; reading, synchronising and signing in must all
        // give the same code and message.
        for (const HttpReply &r : { m_server.get(u"/classes"_s, secretaire),
                 m_server.get(u"/auth/me"_s, secretaire), m_server.get(u"/sync/pull"_s, secretaire),
                 m_server.login(kSecretaire), m_server.get(u"/etablissement"_s, adminFlamboyants) }) {
            QCOMPARE(r.status, 403);
            QCOMPARE(r.code(), u"ETABLISSEMENT_SUSPENDU"_s);
            QCOMPARE(r.obj().value(u"message"_s).toString(), message);
        }
        // The administrator of both opens on the other school, which still works; choosing the
        // suspended one is refused.
        const HttpReply connexion = m_server.login(kAdmin);
        QCOMPARE(connexion.status, 200);
        QCOMPARE(connexion.obj()[u"user"_s][u"etablissement"_s][u"nom"_s].toString(), kEtab2);
        // The suspended school is missing from the choices offered at sign-in, which leaves one of
        // the administrator's two.
        QCOMPARE(connexion.obj()[u"etablissements"_s].toArray().size(), 1);
        QCOMPARE(m_server.get(u"/classes"_s, adminBaobabs).status, 200);
        // Uses the id kept from before, since the sign-in no longer offers it: leaving a school
        // out of the list is not enough, the choice itself must be refused.
        const HttpReply choix = m_server.post(u"/auth/select-etablissement"_s,
            QJsonObject { { u"etablissement_id"_s, id } }, connexion.obj()[u"access"_s].toString());
        QCOMPARE(choix.code(), u"ETABLISSEMENT_SUSPENDU"_s);
        // The super administrator is never blocked.
        QCOMPARE(m_server.get(u"/plateforme/etablissements"_s, m_super).status, 200);

        const HttpReply a = m_server.post(u"/plateforme/etablissements/%1/reactiver"_s.arg(id), {}, m_super);
        QCOMPARE(a.status, 200);
        QVERIFY(a.obj().value(u"actif"_s).toBool());
        // The secretary's first token works again without a new sign-in, so the suspension blocked
        // it but did not revoke it.
        QCOMPARE(m_server.get(u"/classes"_s, secretaire).status, 200);
        QCOMPARE(m_server.login(kSecretaire).status, 200);

        Database db;
        db.open(m_dbPath);
        // One entry for each accepted request. The attempts refused in
        // reserveAuSuperAdministrateur aimed at this same school, so a total of exactly 2 also
        // shows that they were not logged as done.
        QCOMPARE(db.count(u"SELECT count(*) FROM audit_logs WHERE etablissement_id = ? "
                          "AND action IN ('ETABLISSEMENT_SUSPENDU', 'ETABLISSEMENT_REACTIVE')"_s,
                     { id }),
            2);
    }
};

// Runs the class under a plain core application, with no display needed. The include that follows
// brings in the meta-object code that Q_OBJECT requires when the class is declared in a .cpp file.
QTEST_GUILESS_MAIN(PlateformeTest)
#include "plateforme_test.moc"
