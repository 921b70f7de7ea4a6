/*
 * Exercises the staff account endpoints through requests to one test server, checking status
 * codes, response bodies and the audit entries the changes leave. Qt Test runs initTestCase first,
 * which starts the server and obtains the access tokens shared by the tests, then runs the slots
 * in declaration order. The server is not reset between them, so accounts created by one test are
 * still there for the next. The tests create accounts through creer, then read the effect back
 * through membre and dernierAudit, which query the server afresh.
 */
#include "server_harness.h"

#include "common/role_wire.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// Staff accounts of an establishment: who may create and manage whom, the temporary password
// that opens a first sign-in, deactivation and deletion ending the member's sign-ins, other
// establishments out of reach, and every change in the audit log.
class UtilisateursTest : public QObject {
    Q_OBJECT

private:
    TestServer m_server;
    // Access tokens, not names or ids: which one is passed decides whose rights and which
    // establishment a request runs under.
    QString m_admin, m_gerant, m_secretaire, m_adminBaobabs;

    // Searches the list as the first establishment's administrator, so it reflects what the server
    // holds now rather than what an earlier reply said.
    QJsonObject membre(const QString &id)
    {
        for (const auto &v : m_server.get(u"/utilisateurs"_s, m_admin).arr()) {
            if (v.toObject().value(u"id"_s).toString() == id)
                return v.toObject();
        }
        // An empty object means the id is not listed, which suppression relies on. Reading a
        // missing key from it gives false or an empty string, not an error.
        return {};
    }

    // A null email leaves the key out of the body, while an empty but non-null one is sent as it
    // is. Omitting the argument is therefore how a test creates an account without e-mail.
    HttpReply creer(const QString &jeton, const QString &nom, const QString &role, const QString &email = {})
    {
        QJsonObject body { { u"nom_complet"_s, nom }, { u"role"_s, role } };
        if (!email.isNull())
            body.insert(u"email"_s, email);
        return m_server.post(u"/utilisateurs"_s, body, jeton);
    }

    // The latest audit entry of the establishment.
    QJsonObject dernierAudit()
    {
        // Relies on the endpoint returning the newest entry first. Call it before another audited
        // action takes that place; with no entries at all, the result is an empty object.
        const HttpReply r = m_server.get(u"/audit-logs"_s, m_admin, QUrlQuery { { u"limit"_s, u"1"_s } });
        return r.obj().value(u"items"_s).toArray().first().toObject();
    }

    static QString role(const QString &wire) { return roleWire::libelle(wire); }

private slots:
    // Qt Test skips the test functions if a check fails here, so they can assume a running server
    // and usable tokens.
    void initTestCase()
    {
        QVERIFY(m_server.start());
        m_admin = m_server.jeton(kAdmin, kEtab1);
        m_gerant = m_server.jeton(kGerant);
        m_secretaire = m_server.jeton(kSecretaire);
        // Same account as m_admin, signed in for the second establishment. Refusals met with this
        // token therefore come from the establishment, not from a lesser role.
        m_adminBaobabs = m_server.jeton(kAdmin, kEtab2);
        QVERIFY(!m_admin.isEmpty() && !m_gerant.isEmpty() && !m_secretaire.isEmpty() && !m_adminBaobabs.isEmpty());
    }

    void listeDesMembres()
    {
        const HttpReply r = m_server.get(u"/utilisateurs"_s, m_gerant);
        QCOMPARE(r.status, 200);
        // Keyed by e-mail so that the checks don't depend on the order of the list.
        QHash<QString, QString> roles;
        for (const auto &v : r.arr()) {
            const QJsonObject u = v.toObject();
            roles.insert(u.value(u"email"_s).toString(), u.value(u"role"_s).toString());
            // Holds for the whole list because this slot runs before the ones that create and
            // deactivate accounts; moving it later could change what it sees.
            QVERIFY(u.value(u"actif"_s).toBool());
            QVERIFY(u.contains(u"matricule"_s) && u.contains(u"nom_complet"_s));
        }
        QCOMPARE(roles.value(kAdmin), roleWire::admin);
        QCOMPARE(roles.value(kGerant), roleWire::gerant);
        QCOMPARE(roles.value(kSecretaire), roleWire::secretaire);
        QVERIFY(!roles.contains(kSuper));

        QCOMPARE(m_server.get(u"/utilisateurs"_s, m_secretaire).status, 403);
    }

    // An account without e-mail signs in with its registration number and the temporary password,
    // which appears in the creation's answer only.
    void creationSansEmail()
    {
        const HttpReply r = creer(m_gerant, u"Fatou Diallo"_s, roleWire::secretaire);
        QCOMPARE(r.status, 201);
        const QJsonObject u = r.obj();
        const QString matricule = u.value(u"matricule"_s).toString();
        QVERIFY2(QRegularExpression(u"^SEC-\\d{3}$"_s).match(matricule).hasMatch(), qPrintable(matricule));
        // Without an e-mail the server derives an address from the number: SEC-007 would give
        // sec-007@ followed by the reserved domain.
        QCOMPARE(u.value(u"email"_s).toString(), matricule.toLower() + u'@' + roleWire::domaineSansEmail);
        QCOMPARE(u.value(u"role"_s).toString(), roleWire::secretaire);
        QVERIFY(u.value(u"doit_changer_mdp"_s).toBool());
        const QString motDePasse = u.value(u"mot_de_passe_temporaire"_s).toString();
        // Three dash-separated groups of four letters or digits, where the digits 0 and 1 are not
        // accepted.
        QVERIFY2(QRegularExpression(u"^[a-zA-Z2-9]{4}-[a-zA-Z2-9]{4}-[a-zA-Z2-9]{4}$"_s).match(motDePasse).hasMatch(),
            qPrintable(motDePasse));

        const QJsonObject audit = dernierAudit();
        QCOMPARE(audit.value(u"action"_s).toString(), u"Compte créé"_s);
        QCOMPARE(audit.value(u"entite"_s).toString(), u"Compte"_s);
        // This is the manager whose token made the request; the created person's name is in the
        // details instead.
        QCOMPARE(audit.value(u"utilisateur_nom"_s).toString(), u"Ibrahim Ouédraogo"_s);
        const QJsonObject details = audit.value(u"details"_s).toObject();
        QCOMPARE(details.value(u"nom"_s).toString(), u"Fatou Diallo"_s);
        QCOMPARE(details.value(u"rôle"_s).toString(), u"Secrétaire"_s);
        QCOMPARE(details.value(u"matricule"_s).toString(), matricule);
        // Searches the raw bytes of the reply, so the password would be found in whatever field it
        // appeared.
        QVERIFY(!m_server.get(u"/audit-logs"_s, m_admin).body.contains(motDePasse.toUtf8()));
        QVERIFY(!membre(u.value(u"id"_s).toString()).contains(u"mot_de_passe_temporaire"_s));

        const HttpReply connexion = m_server.login(matricule, motDePasse);
        QCOMPARE(connexion.status, 200);
        QVERIFY(connexion.obj().value(u"user"_s).toObject().value(u"doit_changer_mdp"_s).toBool());
        // A second account of the same role takes the next number.
        const QString suivant = creer(m_admin, u"Awa Bamba"_s, roleWire::secretaire).obj().value(u"matricule"_s).toString();
        // mid(4) drops the "SEC-" prefix: "SEC-007" gives 7, so the next must give 8. The first
        // account was created by the manager and this one by the administrator, so the numbering
        // doesn't depend on who creates.
        QCOMPARE(suivant.mid(4).toInt(), matricule.mid(4).toInt() + 1);
    }

    // Qt Test calls this first, then runs refusALaCreation once per row. An empty champ means the
    // row checks only the status and that nothing was created.
    void refusALaCreation_data()
    {
        QTest::addColumn<QString>("qui");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("role");
        QTest::addColumn<QString>("email");
        QTest::addColumn<int>("statut");
        QTest::addColumn<QString>("champ");
        QTest::newRow("gérant → administrateur") << "gerant" << "A" << roleWire::admin << "a@ecole.test" << 403 << "";
        QTest::newRow("gérant → gérant") << "gerant" << "A" << roleWire::gerant << "" << 403 << "";
        QTest::newRow("secrétaire") << "secretaire" << "A" << roleWire::enseignant << "" << 403 << "";
        // Refused as an invalid role value with 422, even for an administrator, rather than as a
        // missing right with 403.
        QTest::newRow("super administrateur") << "admin" << "A" << roleWire::superAdmin << "s@ecole.test" << 422 << "role";
        QTest::newRow("rôle inconnu") << "admin" << "A" << "DIRECTEUR" << "" << 422 << "role";
        // An administrator account needs an e-mail, and one made only of spaces counts as missing.
        QTest::newRow("administrateur sans e-mail") << "admin" << "A" << roleWire::admin << "  " << 422 << "email";
        QTest::newRow("nom vide") << "admin" << "   " << roleWire::enseignant << "" << 422 << "nom_complet";
        QTest::newRow("e-mail sans arobase") << "admin" << "A" << roleWire::enseignant << "a.ecole.test" << 422 << "email";
        // The domain is upper-cased to check that the reserved address is recognised whatever its
        // case.
        QTest::newRow("adresse réservée") << "admin" << "A" << roleWire::enseignant
                                         << u"x@"_s + roleWire::domaineSansEmail.toUpper() << 422 << "email";
        // Upper case again: an address differing only by case is the same address, hence a
        // conflict (409) and not a validation error.
        QTest::newRow("e-mail déjà pris") << "admin" << "A" << roleWire::enseignant << kGerant.toUpper() << 409 << "email";
        QTest::newRow("nom avec un caractère de contrôle") << "admin" << u"A\u0007"_s << roleWire::enseignant << "" << 422 << "";
    }

    void refusALaCreation()
    {
        QFETCH(QString, qui);
        QFETCH(QString, nom);
        QFETCH(QString, role);
        QFETCH(QString, email);
        QFETCH(int, statut);
        QFETCH(QString, champ);
        // Any value of qui other than "admin" or "gerant" falls through to the secretary's token.
        const QString jeton = qui == u"admin"_s ? m_admin : qui == u"gerant"_s ? m_gerant : m_secretaire;
        // Counted afresh for each row, since earlier tests have already added accounts.
        const int avant = int(m_server.get(u"/utilisateurs"_s, m_admin).arr().size());
        const HttpReply r = creer(jeton, nom, role, email);
        QCOMPARE(r.status, statut);
        // The rejected field is expected as a key under details.champs; the body is printed when
        // it is absent.
        if (!champ.isEmpty())
            QVERIFY2(r.obj().value(u"details"_s).toObject().value(u"champs"_s).toObject().contains(champ),
                r.body.constData());
        QCOMPARE(int(m_server.get(u"/utilisateurs"_s, m_admin).arr().size()), avant);
    }

    // Deactivation ends the member's sign-ins at once; reactivation lets them in again.
    void desactivationEtReactivation()
    {
        const HttpReply cree = creer(m_admin, u"Koffi Yao"_s, roleWire::enseignant, u"koffi@ecole.test"_s);
        QCOMPARE(cree.status, 201);
        const QString id = cree.obj().value(u"id"_s).toString();
        const QString motDePasse = cree.obj().value(u"mot_de_passe_temporaire"_s).toString();
        // Obtained before the deactivation, to check that a token already issued stops working
        // too.
        const QString sonJeton = m_server.login(u"koffi@ecole.test"_s, motDePasse).obj().value(u"access"_s).toString();
        QCOMPARE(m_server.get(u"/auth/me"_s, sonJeton).status, 200);

        const HttpReply d = m_server.post(u"/utilisateurs/%1/desactiver"_s.arg(id), QJsonObject {}, m_gerant);
        QCOMPARE(d.status, 200);
        QCOMPARE(d.obj().value(u"actif"_s).toBool(), false);
        QCOMPARE(membre(id).value(u"actif"_s).toBool(), false);
        QCOMPARE(m_server.get(u"/auth/me"_s, sonJeton).status, 401);
        // The password is still right, so the answer is 403 for an inactive account, unlike the
        // 401 a deleted one gets in suppression.
        QCOMPARE(m_server.login(u"koffi@ecole.test"_s, motDePasse).status, 403);
        // Still the latest entry although a sign-in was refused just before: that refusal must not
        // add a newer one.
        QCOMPARE(dernierAudit().value(u"action"_s).toString(), u"Compte désactivé"_s);
        QCOMPARE(dernierAudit().value(u"details"_s).toObject().value(u"nom"_s).toString(), u"Koffi Yao"_s);

        const HttpReply a = m_server.patch(u"/utilisateurs/%1"_s.arg(id), QJsonObject { { u"actif"_s, true } }, m_gerant);
        QCOMPARE(a.status, 200);
        QCOMPARE(a.obj().value(u"actif"_s).toBool(), true);
        QCOMPARE(dernierAudit().value(u"action"_s).toString(), u"Compte réactivé"_s);
        // The temporary password survives both its earlier use and the deactivation, as it was
        // never changed.
        QCOMPARE(m_server.login(u"koffi@ecole.test"_s, motDePasse).status, 200);

        const HttpReply renomme = m_server.patch(
            u"/utilisateurs/%1"_s.arg(id), QJsonObject { { u"nom_complet"_s, u"Koffi Yao Kouassi"_s } }, m_admin);
        QCOMPARE(renomme.status, 200);
        QCOMPARE(renomme.obj().value(u"nom_complet"_s).toString(), u"Koffi Yao Kouassi"_s);
        const QJsonObject audit = dernierAudit();
        QCOMPARE(audit.value(u"action"_s).toString(), u"Compte modifié"_s);
        QCOMPARE(audit.value(u"details"_s).toObject().value(u"ancien nom"_s).toString(), u"Koffi Yao"_s);
        // A patch must change something, and actif must be a JSON boolean: an empty body and the
        // string "oui" are both rejected.
        QCOMPARE(m_server.patch(u"/utilisateurs/%1"_s.arg(id), QJsonObject {}, m_admin).status, 422);
        QCOMPARE(m_server.patch(u"/utilisateurs/%1"_s.arg(id), QJsonObject { { u"actif"_s, u"oui"_s } }, m_admin).status, 422);
    }

    // Who may manage whom: a manager not an administrator nor another manager; nobody themselves;
    // nobody an account of another establishment.
    void limitesDeGestion()
    {
        QString idAdmin, idGerant, idSecretaire;
        for (const auto &v : m_server.get(u"/utilisateurs"_s, m_admin).arr()) {
            const QString email = v.toObject().value(u"email"_s).toString();
            const QString id = v.toObject().value(u"id"_s).toString();
            if (email == kAdmin)
                idAdmin = id;
            else if (email == kGerant)
                idGerant = id;
            else if (email == kSecretaire)
                idSecretaire = id;
        }
        // Without this guard a missing account would put an empty id in the paths below and the
        // refusals would mean something else.
        QVERIFY(!idAdmin.isEmpty() && !idGerant.isEmpty() && !idSecretaire.isEmpty());
        const auto desactiver = [&](const QString &id, const QString &jeton) {
            return m_server.post(u"/utilisateurs/%1/desactiver"_s.arg(id), QJsonObject {}, jeton);
        };
        QCOMPARE(desactiver(idAdmin, m_gerant).status, 403);
        // The target is both a manager and the caller's own account; the expected answer is the
        // 403 for the role, not the 409 an administrator gets on their own account.
        QCOMPARE(desactiver(idGerant, m_gerant).status, 403);
        QCOMPARE(m_server.del(u"/utilisateurs/"_s + idAdmin, m_gerant).status, 403);
        QCOMPARE(desactiver(idSecretaire, m_secretaire).status, 403);
        const HttpReply soiMeme = desactiver(idAdmin, m_admin);
        QCOMPARE(soiMeme.status, 409);
        QCOMPARE(soiMeme.code(), u"PROPRE_COMPTE"_s);
        QCOMPARE(m_server.del(u"/utilisateurs/"_s + idAdmin, m_admin).code(), u"PROPRE_COMPTE"_s);
        // The demo secretary works in the first school only.
        QCOMPARE(desactiver(idSecretaire, m_adminBaobabs).status, 404);
        QCOMPARE(m_server.del(u"/utilisateurs/"_s + idSecretaire, m_adminBaobabs).status, 404);
        // An unknown id gets the same 404 as an account of another establishment, so the status
        // doesn't reveal that the latter exists.
        QCOMPARE(desactiver(u"inconnu"_s, m_admin).status, 404);
        // Confirms that the refused calls left both accounts in place and active.
        QVERIFY(membre(idSecretaire).value(u"actif"_s).toBool());
        QVERIFY(membre(idAdmin).value(u"actif"_s).toBool());
    }

    // Deleting frees the address; the author's name stays on what the account did.
    void suppression()
    {
        const HttpReply cree = creer(m_admin, u"Aminata Sow"_s, roleWire::gerant, u"aminata@ecole.test"_s);
        QCOMPARE(cree.status, 201);
        const QString id = cree.obj().value(u"id"_s).toString();
        const QString matricule = cree.obj().value(u"matricule"_s).toString();
        const QString motDePasse = cree.obj().value(u"mot_de_passe_temporaire"_s).toString();
        QVERIFY(matricule.startsWith(u"GER-"_s));
        // Signing in before the deletion provides a live token, whose refusal is checked
        // afterwards.
        const QString sonJeton = m_server.login(matricule, motDePasse).obj().value(u"access"_s).toString();
        QVERIFY(!sonJeton.isEmpty());

        QCOMPARE(m_server.del(u"/utilisateurs/"_s + id, m_admin).status, 204);
        QVERIFY(membre(id).isEmpty());
        QCOMPARE(m_server.get(u"/auth/me"_s, sonJeton).status, 401);
        // Neither the number nor the e-mail signs in any more, and the 401 is that of an unknown
        // account.
        QCOMPARE(m_server.login(matricule, motDePasse).status, 401);
        QCOMPARE(m_server.login(u"aminata@ecole.test"_s, motDePasse).status, 401);
        const QJsonObject audit = dernierAudit();
        QCOMPARE(audit.value(u"action"_s).toString(), u"Compte supprimé"_s);
        // The role is kept in the entry as a readable label, since the account can no longer be
        // looked up.
        QCOMPARE(audit.value(u"details"_s).toObject().value(u"rôle"_s).toString(), u"Gérant"_s);
        QCOMPARE(m_server.del(u"/utilisateurs/"_s + id, m_admin).status, 404);

        const HttpReply encore = creer(m_admin, u"Aminata Sow"_s, roleWire::gerant, u"aminata@ecole.test"_s);
        QCOMPARE(encore.status, 201);
        // The address can be reused after a deletion, but the registration number is not handed
        // out again.
        QVERIFY(encore.obj().value(u"matricule"_s).toString() != matricule);
    }
};

// Runs the tests under QCoreApplication, so no display is needed. The .moc include must follow
// because the Q_OBJECT class is defined in this .cpp.
QTEST_GUILESS_MAIN(UtilisateursTest)
#include "utilisateurs_test.moc"
