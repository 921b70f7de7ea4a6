/*
 * Exercises the server's account API over HTTP: sign-in, token refresh, logout, password change,
 * choice of establishment, throttling and first start. Each slot sends requests through a
 * TestServer, then checks status, JSON fields and error code, usually feeding the token of one
 * reply into the next request. Slots that can live with default options share m_server, started
 * once in initTestCase, so they must leave its accounts and passwords as they found them. Slots
 * that change a password, block an account or need other options or data start a server of their
 * own.
 */
#include "server_harness.h"

#include <QtTest>

using namespace Qt::StringLiterals;
using namespace harness;

// Qt Test finds the private slots through the meta-object and runs them in declaration order. Two
// names are special: initTestCase runs first, and login_data only supplies rows to login.
class AuthTest : public QObject {
    Q_OBJECT

private slots:
    // A failure here makes Qt Test skip the test slots, so a server that cannot start is reported
    // once instead of once per slot.
    void initTestCase() { QVERIFY(m_server.start()); }

    // Sent without a token, because the route must answer a caller that has not signed in.
    void health()
    {
        const HttpReply r = m_server.get(u"/health"_s);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.obj().value(u"status"_s).toString(), u"ok"_s);
    }

    // Rows for login(). The code column stays empty on the 200 rows because login() reads it only
    // after a failure. Wrong passwords for kSecretaire reach the shared server, and
    // repeatedFailuresAreThrottled shows that five in a row block an account, so adding many such
    // rows could turn later sign-ins into 429.
    void login_data()
    {
        QTest::addColumn<QString>("identifiant");
        QTest::addColumn<QString>("motDePasse");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("code");
        QTest::newRow("e-mail") << kSecretaire << kMotDePasse << 200 << QString();
        // The lookup must ignore case. As login() compares the returned e-mail with kSecretaire,
        // the reply has to carry the stored spelling and not the one typed here.
        QTest::newRow("e-mail in other case")
            << u"Secretaire@Demo.Velaro.TEST"_s << kMotDePasse << 200 << QString();
        QTest::newRow("matricule") << u"SEC-001"_s << kMotDePasse << 200 << QString();
        // This row and the unknown account expect the same status and code, so the two replies do
        // not tell a caller which of the two was wrong.
        QTest::newRow("wrong password")
            << kSecretaire << u"velaro-demo"_s << 401 << u"IDENTIFIANTS_INVALIDES"_s;
        QTest::newRow("unknown account")
            << u"personne@demo.velaro.test"_s << kMotDePasse << 401 << u"IDENTIFIANTS_INVALIDES"_s;
        // An empty password counts as an invalid request, hence 422 and not the 401 of a failed
        // sign-in.
        QTest::newRow("empty password") << kSecretaire << QString() << 422 << u"VALIDATION_ERROR"_s;
    }

    void login()
    {
        QFETCH(QString, identifiant);
        QFETCH(QString, motDePasse);
        QFETCH(int, status);
        QFETCH(QString, code);
        const HttpReply r = m_server.login(identifiant, motDePasse);
        QCOMPARE(r.status, status);
        // Failures share one envelope: code, a readable message, a request_id and a details
        // object, which must be present as an object even if it has nothing to add. The return
        // keeps these rows away from the token checks below.
        if (status != 200) {
            QCOMPARE(r.code(), code);
            QVERIFY(!r.obj().value(u"message"_s).toString().isEmpty());
            QVERIFY(!r.obj().value(u"request_id"_s).toString().isEmpty());
            QVERIFY(r.obj().value(u"details"_s).isObject());
            return;
        }
        const QJsonObject o = r.obj();
        QVERIFY(!o.value(u"access"_s).toString().isEmpty());
        QVERIFY(!o.value(u"refresh"_s).toString().isEmpty());
        // The default of true makes an absent or non-boolean field read as true, so this passes
        // only if the server really sends false. The same device is used for the other flags
        // expected to be false.
        QCOMPARE(o.value(u"doit_choisir_etablissement"_s).toBool(true), false);
        const QJsonObject user = o.value(u"user"_s).toObject();
        QCOMPARE(user.value(u"role"_s).toString(), u"SECRETAIRE"_s);
        QCOMPARE(user.value(u"email"_s).toString(), kSecretaire);
        QCOMPARE(user.value(u"etablissement"_s).toObject().value(u"nom"_s).toString(), kEtab1);
        QCOMPARE(user.value(u"etablissement_id"_s).toString(),
            user.value(u"etablissement"_s).toObject().value(u"id"_s).toString());
        // With a single establishment there is nothing to choose, which agrees with the false flag
        // above.
        QCOMPARE(o.value(u"etablissements"_s).toArray().size(), 1);
    }

    // The same anonymous request sent twice must fail the same way but under two different request
    // ids, so that an id points to one request.
    void requestIdsAreFresh()
    {
        const HttpReply a = m_server.get(u"/auth/me"_s);
        const HttpReply b = m_server.get(u"/auth/me"_s);
        QCOMPARE(a.status, 401);
        QCOMPARE(a.code(), u"NON_AUTHENTIFIE"_s);
        QVERIFY(a.obj().value(u"request_id"_s).toString() != b.obj().value(u"request_id"_s).toString());
    }

    // An account with several establishments signs in in two steps: the first token is tied to
    // none, and select-etablissement exchanges it for tokens tied to the chosen one.
    void adminChoosesAnEstablishment()
    {
        const HttpReply r = m_server.login(kAdmin);
        QCOMPARE(r.status, 200);
        QVERIFY(r.obj().value(u"doit_choisir_etablissement"_s).toBool());
        const QJsonObject user = r.obj().value(u"user"_s).toObject();
        // A missing key would be Undefined, for which isNull() is false, so the field must be
        // there and hold null.
        QVERIFY(user.value(u"etablissement_id"_s).isNull());
        QCOMPARE(user.value(u"role"_s).toString(), u"ADMIN"_s);
        const QString access = r.obj().value(u"access"_s).toString();

        // The token without an establishment must already be enough for this list, since the
        // client needs an id from it before it can choose.
        const HttpReply list = m_server.get(u"/auth/mes-etablissements"_s, access);
        QCOMPARE(list.status, 200);
        QCOMPARE(list.arr().size(), 2);
        QString baobabs;
        for (const auto &e : list.arr()) {
            if (e.toObject().value(u"nom"_s).toString() == kEtab2)
                baobabs = e.toObject().value(u"id"_s).toString();
        }
        // Stops here if the name was not found; otherwise an empty id would be posted and the
        // failure would look like a refused choice.
        QVERIFY(!baobabs.isEmpty());

        const HttpReply choix = m_server.post(
            u"/auth/select-etablissement"_s, QJsonObject { { u"etablissement_id"_s, baobabs } }, access);
        QCOMPARE(choix.status, 200);
        QCOMPARE(choix.obj().value(u"user"_s).toObject().value(u"etablissement_id"_s).toString(), baobabs);
        QCOMPARE(choix.obj().value(u"doit_choisir_etablissement"_s).toBool(true), false);
        const QString scoped = choix.obj().value(u"access"_s).toString();
        // Asking again with the new token shows that the choice is tied to the token and not just
        // echoed in the reply.
        const HttpReply me = m_server.get(u"/auth/me"_s, scoped);
        QCOMPARE(me.status, 200);
        QCOMPARE(me.obj().value(u"etablissement"_s).toObject().value(u"nom"_s).toString(), kEtab2);
        // The tokens of the choice replace the previous ones.
        QCOMPARE(m_server.get(u"/auth/me"_s, access).status, 401);
    }

    // The secretary's own list does not hold the second establishment, so its id is read from the
    // administrator's login reply. With an id that exists, the refusal is about rights: 403 and
    // not 404.
    void foreignEstablishmentCannotBeChosen()
    {
        const QString secretaire = m_server.login(kSecretaire).obj().value(u"access"_s).toString();
        const HttpReply admin = m_server.login(kAdmin);
        QString baobabs;
        for (const auto &e : admin.obj().value(u"etablissements"_s).toArray()) {
            if (e.toObject().value(u"nom"_s).toString() == kEtab2)
                baobabs = e.toObject().value(u"id"_s).toString();
        }
        const HttpReply r = m_server.post(
            u"/auth/select-etablissement"_s, QJsonObject { { u"etablissement_id"_s, baobabs } }, secretaire);
        QCOMPARE(r.status, 403);
        QCOMPARE(r.code(), u"TENANT_INTERDIT"_s);
    }

    void refreshRotates()
    {
        // With a grace of 0 a refresh token is good for one exchange, so the reuse below is
        // refused at once and the test needs no waiting.
        TestServer server({ u"--demo"_s, u"--refresh-grace"_s, u"0"_s });
        QVERIFY(server.start());
        const HttpReply l = server.login(kGerant);
        const QString refresh1 = l.obj().value(u"refresh"_s).toString();
        const HttpReply r1 = server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, refresh1 } });
        QCOMPARE(r1.status, 200);
        const QString refresh2 = r1.obj().value(u"refresh"_s).toString();
        const QString access2 = r1.obj().value(u"access"_s).toString();
        QVERIFY(!refresh2.isEmpty() && refresh2 != refresh1);
        // The role is read through the new access token, which proves both that the token works
        // and that it still belongs to the same user.
        QCOMPARE(server.get(u"/auth/me"_s, access2).obj().value(u"role"_s).toString(), u"GERANT"_s);

        // Second use of refresh1, already exchanged for refresh2 above. It has to come before
        // refresh2 is tried, because this reuse is what ends refresh2.
        const HttpReply again = server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, refresh1 } });
        QCOMPARE(again.status, 401);
        QCOMPARE(again.code(), u"NON_AUTHENTIFIE"_s);
        // Reuse of a rotated token ends the whole sign-in: its successor is dead too.
        QCOMPARE(server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, refresh2 } }).status, 401);
        // A token the server has not issued gets the same 401 as a used one.
        QCOMPARE(server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, u"inconnu"_s } }).status, 401);
    }

    // Two requests that meet a 401 together both refresh with the stored token.
    void concurrentRefreshWithinGrace()
    {
        // The two posts follow each other, so the second one presents a token that is already
        // used. The grace must be long enough for both, yet end well before the 10000 ms of the
        // last check, which posts refresh0 again and again until it gets 401.
        TestServer server({ u"--demo"_s, u"--refresh-grace"_s, u"2"_s });
        QVERIFY(server.start());
        const QString refresh0 = server.login(kGerant).obj().value(u"refresh"_s).toString();
        const HttpReply a = server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, refresh0 } });
        const HttpReply b = server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, refresh0 } });
        QCOMPARE(a.status, 200);
        QCOMPARE(b.status, 200);
        // Each exchange hands out its own successor; the second caller is not given the first
        // one's token.
        QVERIFY(a.obj().value(u"refresh"_s) != b.obj().value(u"refresh"_s));
        // Whichever the client keeps works.
        QCOMPARE(
            server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, a.obj().value(u"refresh"_s) } })
                .status,
            200);
        // Comes after the first successor was itself exchanged, so it also shows that using one
        // branch does not end the other.
        QCOMPARE(
            server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, b.obj().value(u"refresh"_s) } })
                .status,
            200);
        // After the grace the used token is refused for good.
        QTRY_COMPARE_WITH_TIMEOUT(
            server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, refresh0 } }).status, 401, 10000);
    }

    // Logout receives only the refresh token, yet the access token of the same sign-in must stop
    // working too. That token is used once beforehand, so the later 401 can only come from the
    // logout.
    void logoutRevokes()
    {
        const HttpReply l = m_server.login(kGerant);
        const QString access = l.obj().value(u"access"_s).toString();
        const QString refresh = l.obj().value(u"refresh"_s).toString();
        QCOMPARE(m_server.get(u"/auth/me"_s, access).status, 200);
        QVERIFY(m_server.post(u"/auth/logout"_s, QJsonObject { { u"refresh"_s, refresh } }).status < 300);
        QCOMPARE(m_server.get(u"/auth/me"_s, access).status, 401);
        QCOMPARE(m_server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, refresh } }).status, 401);
        // Signing out twice, or with an unknown token, is harmless.
        QVERIFY(m_server.post(u"/auth/logout"_s, QJsonObject { { u"refresh"_s, refresh } }).status < 300);
    }

    void changePassword()
    {
        // The manager's password really changes here, so a separate server keeps it away from the
        // other slots that sign in as kGerant. Two sign-ins are opened in order to compare what
        // happens to each.
        TestServer server;
        QVERIFY(server.start());
        const HttpReply a = server.login(kGerant);
        const HttpReply b = server.login(kGerant);
        const QString access = a.obj().value(u"access"_s).toString();

        // A wrong old password gives 400, not the 401 of a dead token, so a client can tell a
        // typing error from a lost session.
        HttpReply r = server.post(u"/auth/changer-mot-de-passe"_s,
            QJsonObject { { u"ancien_mot_de_passe"_s, u"faux"_s },
                { u"nouveau_mot_de_passe"_s, u"Nouveau-mdp-2026"_s } },
            access);
        QCOMPARE(r.status, 400);
        QCOMPARE(r.code(), u"MOT_DE_PASSE_INCORRECT"_s);
        // The old password is right and the new one is refused. The refusal must leave the old one
        // in force, since the next request presents it again.
        r = server.post(u"/auth/changer-mot-de-passe"_s,
            QJsonObject {
                { u"ancien_mot_de_passe"_s, kMotDePasse }, { u"nouveau_mot_de_passe"_s, u"court"_s } },
            access);
        QCOMPARE(r.code(), u"VALIDATION_ERROR"_s);
        r = server.post(u"/auth/changer-mot-de-passe"_s,
            QJsonObject { { u"ancien_mot_de_passe"_s, kMotDePasse },
                { u"nouveau_mot_de_passe"_s, u"Nouveau-mdp-2026"_s } },
            access);
        QCOMPARE(r.status, 200);
        QCOMPARE(r.obj().value(u"doit_changer_mdp"_s).toBool(true), false);
        // Called without a password, login() sends the old one, which must now fail like any wrong
        // password.
        QCOMPARE(server.login(kGerant).code(), u"IDENTIFIANTS_INVALIDES"_s);
        QCOMPARE(server.login(kGerant, u"Nouveau-mdp-2026"_s).status, 200);
        // The session that changed the password goes on; the other sign-in ends.
        QCOMPARE(server.get(u"/auth/me"_s, access).status, 200);
        QCOMPARE(server.get(u"/auth/me"_s, b.obj().value(u"access"_s).toString()).status, 401);
    }

    void expiredAccessToken()
    {
        // An access lifetime of 1 lets the token expire while the test runs. The check that it
        // works must follow the login directly, before that lifetime is over.
        TestServer server({ u"--demo"_s, u"--access-ttl"_s, u"1"_s });
        QVERIFY(server.start());
        const HttpReply l = server.login(kSecretaire);
        const QString access = l.obj().value(u"access"_s).toString();
        QCOMPARE(server.get(u"/auth/me"_s, access).status, 200);
        // Polls instead of sleeping for a fixed time: it goes on at the first 401 and gives up
        // after 10000 ms.
        QTRY_COMPARE_WITH_TIMEOUT(server.get(u"/auth/me"_s, access).status, 401, 10000);
        // The refresh token still gives a fresh access token.
        const HttpReply r
            = server.post(u"/auth/refresh"_s, QJsonObject { { u"refresh"_s, l.obj().value(u"refresh"_s) } });
        QCOMPARE(r.status, 200);
        QCOMPARE(server.get(u"/auth/me"_s, r.obj().value(u"access"_s).toString()).status, 200);
    }

    void repeatedFailuresAreThrottled()
    {
        // The block would shut the secretary out for other slots, hence a separate server.
        TestServer server;
        QVERIFY(server.start());
        // Turns 0, 2 and 4 use the e-mail, 1 and 3 the matricule: three failures and two. A count
        // kept per identifier would not reach five, so the block below proves that the count
        // belongs to the account.
        for (int i = 0; i < 5; ++i) {
            // Alternating e-mail and matricule counts against the same account.
            const HttpReply r = server.login(i % 2 ? u"SEC-001"_s : kSecretaire, u"devine-%1"_s.arg(i));
            QCOMPARE(r.code(), u"IDENTIFIANTS_INVALIDES"_s);
        }
        // The sixth attempt has the right password and is still refused, so the block does not
        // depend on what is typed.
        const HttpReply bloque = server.login(kSecretaire);
        QCOMPARE(bloque.status, 429);
        QCOMPARE(bloque.code(), u"TROP_DE_TENTATIVES"_s);
        // Other accounts are not affected.
        QCOMPARE(server.login(kGerant).status, 200);
    }

    void demoIsSeededOnce()
    {
        // Declared before the servers and so destroyed after them; the directory and its database
        // file are deleted only once neither server object is left.
        QTemporaryDir dir;
        const QString db = dir.filePath(u"demo.sqlite"_s);
        QJsonObject avant;
        {
            // The inner scope ends the life of this server before the second one is built on the
            // same file.
            TestServer first({ u"--demo"_s }, db);
            QVERIFY(first.start());
            avant = first.get(u"/eleves"_s, first.jeton(kGerant)).obj();
        }
        TestServer second({ u"--demo"_s }, db);
        QVERIFY(second.start());
        const QString jeton = second.jeton(kGerant);
        // A second seeding would raise this total. It is compared with the first run's value, so
        // the check holds whatever the number of pupils in the demo data.
        QCOMPARE(second.get(u"/eleves"_s, jeton).obj().value(u"total"_s), avant.value(u"total"_s));
        QCOMPARE(second.get(u"/classes"_s, jeton).arr().size(), 8);
        QCOMPARE(second.get(u"/annees"_s, jeton).arr().size(), 1);
    }

    // Starts without the demo option: the arguments name one administrator and one school, and the
    // password comes from the environment. That password is provisional and must be changed before
    // the school's data can be read.
    void firstAdministratorOfARealSchool()
    {
        TestServer server(
            { u"--admin-email"_s, u"direction@ecole.test"_s, u"--etablissement"_s, u"École du Plateau"_s });
        // Set before start(), so that the server has the password when it creates the account.
        server.setEnv(u"VELARO_ADMIN_PASSWORD"_s, u"Provisoire-2026"_s);
        QVERIFY(server.start());
        const HttpReply l = server.login(u"direction@ecole.test"_s, u"Provisoire-2026"_s);
        QCOMPARE(l.status, 200);
        const QJsonObject user = l.obj().value(u"user"_s).toObject();
        QVERIFY(user.value(u"doit_changer_mdp"_s).toBool());
        QCOMPARE(user.value(u"etablissement"_s).toObject().value(u"nom"_s).toString(), u"École du Plateau"_s);
        const QString access = l.obj().value(u"access"_s).toString();
        // The token is valid but the classes route stays closed until the password is changed.
        QCOMPARE(server.get(u"/classes"_s, access).code(), u"CHANGEMENT_MDP_REQUIS"_s);
        const HttpReply c = server.post(u"/auth/changer-mot-de-passe"_s,
            QJsonObject { { u"ancien_mot_de_passe"_s, u"Provisoire-2026"_s },
                { u"nouveau_mot_de_passe"_s, u"Definitif-2026!"_s } },
            access);
        QCOMPARE(c.status, 200);
        QCOMPARE(c.obj().value(u"doit_changer_mdp"_s).toBool(true), false);
        // The access token from before the change now passes, so no new sign-in is needed. A new
        // school has no class but already has one school year.
        QCOMPARE(server.get(u"/classes"_s, access).arr().size(), 0);
        QCOMPARE(server.get(u"/annees"_s, access).arr().size(), 1);
    }

    // An unknown path gives 404, while a known path called with a method it does not offer gives
    // 405.
    void unknownPathsAndMethods()
    {
        QCOMPARE(m_server.get(u"/inexistant"_s).code(), u"RESSOURCE_INTROUVABLE"_s);
        QCOMPARE(m_server.get(u"/inexistant"_s).status, 404);
        QCOMPARE(m_server.del(u"/auth/login"_s).status, 405);
    }

    void malformedBody()
    {
        // The body is valid JSON but an array where an object is expected. That gives 400, while
        // the empty password in login_data gives 422, though both carry the same code.
        const HttpReply r = m_server.request("POST", u"/auth/login"_s, QJsonArray { 1, 2 });
        QCOMPARE(r.status, 400);
        QCOMPARE(r.code(), u"VALIDATION_ERROR"_s);
    }

private:
    // Shared by the slots that start no server of their own, so state left by one is seen by the
    // next.
    TestServer m_server;
};

// Generates a main() with a QCoreApplication, so no display is needed. The .moc include must
// follow because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(AuthTest)
#include "auth_test.moc"
