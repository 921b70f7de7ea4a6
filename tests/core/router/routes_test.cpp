/*
 * Checks where each kind of session ends up when it asks for a location, and when a live router
 * takes that decision again. The resoudre table hands sessions built by signeEnTantQue and statut
 * straight to Routes::resoudre, without a router, while refreshTrigger and notFound drive an
 * AppRouter through setSession and go, then read back its location and screen. tableAndParameters
 * covers the route lookup alone, and roleSpellings ties the role strings used here to those of the
 * user model. The slots share no state, so they can run in any order.
 */
#include "core/router/app_router.h"
#include "core/router/routes.h"
#include "features/auth/domain/user_role.h"

#include <QSignalSpy>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Builds a signed-in session and derives the forced choice from the two arguments: only an admin
// without an establishment gets it. Passing std::nullopt for a super admin therefore leaves
// doitChoisirEtablissement false. Callers that omit the establishment get "e1".
SessionRoutage signeEnTantQue(const QString &role, std::optional<QString> etablissement = u"e1"_s)
{
    SessionRoutage s;
    s.statut = SessionRoutage::Statut::authentifie;
    s.aUtilisateur = true;
    s.role = role;
    s.etablissementId = std::move(etablissement);
    s.doitChoisirEtablissement = role == routes::admin && !s.etablissementId;
    return s;
}

// Sets the status alone, for sessions without a user; the other fields keep their defaults.
SessionRoutage statut(SessionRoutage::Statut statut)
{
    SessionRoutage s;
    // The parameter hides the function of the same name, so this copies the enum value.
    s.statut = statut;
    return s;
}

} // namespace

// Test data columns carry their values by meta-type, so the session type is declared here, outside
// any namespace and before addColumn names it.
Q_DECLARE_METATYPE(SessionRoutage)

class RoutesTest : public QObject {
    Q_OBJECT

private slots:
    // When the last two cells of a row are equal, the request is let through; when they differ, it
    // is redirected. A teacher asking for /eleves, for example, must land on /dashboard.
    void resoudre_data()
    {
        QTest::addColumn<SessionRoutage>("session");
        QTest::addColumn<QString>("demande");
        QTest::addColumn<QString>("attendu");

        // While the session is being restored, public pages stay put but a protected one goes to
        // sign-in at once instead of waiting for the outcome.
        const auto inconnu = statut(SessionRoutage::Statut::inconnu);
        const auto deconnecte = statut(SessionRoutage::Statut::nonAuthentifie);
        QTest::newRow("restoring: landing stays") << inconnu << u"/"_s << u"/"_s;
        QTest::newRow("restoring: sign-up stays") << inconnu << u"/inscription"_s << u"/inscription"_s;
        QTest::newRow("restoring: students go to sign-in") << inconnu << u"/eleves"_s << u"/login"_s;
        // The page must be recognised despite its query, and the query must come back with it.
        QTest::newRow("signed out: query kept on a public page")
            << deconnecte << u"/login?retour=1"_s << u"/login?retour=1"_s;
        // The same unknown path is handed back unchanged to the signed-in admin further down, so
        // the answer depends on the session and not on the path alone.
        QTest::newRow("signed out: unknown path goes to sign-in") << deconnecte << u"/ailleurs"_s << u"/login"_s;

        // Rights differ page by page: the secretary opens /caisse but not /clotures, and the
        // manager rows below expect the reverse. A refused page leads these roles to /dashboard.
        const auto secretaire = signeEnTantQue(routes::secretaire);
        QTest::newRow("secretary: class detail refused") << secretaire << u"/classes/c1"_s << u"/dashboard"_s;
        QTest::newRow("secretary: student detail opens") << secretaire << u"/eleves/x1"_s << u"/eleves/x1"_s;
        QTest::newRow("secretary: arrears open") << secretaire << u"/retards"_s << u"/retards"_s;
        QTest::newRow("secretary: till closing opens") << secretaire << u"/caisse"_s << u"/caisse"_s;
        QTest::newRow("secretary: every closing refused") << secretaire << u"/clotures"_s << u"/dashboard"_s;
        QTest::newRow("secretary: sign-in page leaves") << secretaire << u"/login"_s << u"/dashboard"_s;
        QTest::newRow("secretary: sign-up page leaves") << secretaire << u"/inscription"_s << u"/dashboard"_s;
        // No password change is pending in this session, so the page has nothing to ask and leads
        // home.
        QTest::newRow("secretary: password page moves on")
            << secretaire << u"/changer-mot-de-passe"_s << u"/dashboard"_s;

        const auto gerant = signeEnTantQue(routes::gerant);
        QTest::newRow("manager: arrears refused") << gerant << u"/retards"_s << u"/dashboard"_s;
        QTest::newRow("manager: reports refused") << gerant << u"/rapports"_s << u"/dashboard"_s;
        QTest::newRow("manager: audit opens") << gerant << u"/audit"_s << u"/audit"_s;
        QTest::newRow("manager: closings open") << gerant << u"/clotures"_s << u"/clotures"_s;
        QTest::newRow("manager: till closing refused") << gerant << u"/caisse"_s << u"/dashboard"_s;
        QTest::newRow("manager: platform refused") << gerant << u"/plateforme"_s << u"/dashboard"_s;
        // This sets utilisateurDoitChoisirEtablissement by hand, a different field from the
        // doitChoisirEtablissement that signeEnTantQue computes and that stays false for a
        // manager.
        auto gerantFlag = gerant;
        gerantFlag.utilisateurDoitChoisirEtablissement = true; // only administrators choose
        QTest::newRow("manager flagged to choose: no forced choice")
            << gerantFlag << u"/mes-etablissements"_s << u"/dashboard"_s;

        const auto enseignant = signeEnTantQue(routes::enseignant);
        QTest::newRow("teacher: students refused") << enseignant << u"/eleves"_s << u"/dashboard"_s;
        QTest::newRow("teacher: conflicts open") << enseignant << u"/sync-conflits"_s << u"/sync-conflits"_s;

        // A super admin has no establishment and another home page: refusals, sign-in and landing
        // lead to /plateforme, and the missing establishment must not count as a forced choice.
        const auto super = signeEnTantQue(routes::superAdmin, std::nullopt);
        QTest::newRow("super admin: dashboard refused") << super << u"/dashboard"_s << u"/plateforme"_s;
        QTest::newRow("super admin: sign-in leaves") << super << u"/login"_s << u"/plateforme"_s;
        QTest::newRow("super admin: platform stays") << super << u"/plateforme"_s << u"/plateforme"_s;
        QTest::newRow("super admin: landing leaves") << super << u"/"_s << u"/plateforme"_s;

        // Here the missing establishment does set the forced choice, and it wins even over the
        // password page because no password change is due.
        const auto adminSans = signeEnTantQue(routes::admin, std::nullopt);
        QTest::newRow("admin without school: students go to the choice")
            << adminSans << u"/eleves"_s << u"/mes-etablissements"_s;
        QTest::newRow("admin without school: choice stays")
            << adminSans << u"/mes-etablissements"_s << u"/mes-etablissements"_s;
        QTest::newRow("admin without school: password page goes to the choice")
            << adminSans << u"/changer-mot-de-passe"_s << u"/mes-etablissements"_s;
        const auto admin = signeEnTantQue(routes::admin);
        QTest::newRow("admin: choice page stays") << admin << u"/mes-etablissements"_s << u"/mes-etablissements"_s;
        QTest::newRow("admin: unknown path passes to not-found") << admin << u"/ailleurs"_s << u"/ailleurs"_s;

        // This admin has an establishment, so only the pending password change can explain the two
        // redirects.
        auto mdp = signeEnTantQue(routes::admin);
        mdp.doitChangerMdp = true;
        QTest::newRow("password change: dashboard refused") << mdp << u"/dashboard"_s << u"/changer-mot-de-passe"_s;
        QTest::newRow("password change: not even the landing page")
            << mdp << u"/"_s << u"/changer-mot-de-passe"_s;
    }

    // Compares the whole returned string, so a lost or added query fails the row too.
    void resoudre()
    {
        QFETCH(SessionRoutage, session);
        QFETCH(QString, demande);
        QFETCH(QString, attendu);
        QCOMPARE(Routes::resoudre(session, demande), attendu);
    }

    void tableAndParameters()
    {
        QString id;
        // The path is split while still encoded and the id decoded afterwards: a%2Fb is one
        // segment and yields a/b. Decoding first would give /eleves/a/b, which must match no
        // route.
        const auto route = Routes::trouver(u"/eleves/a%2Fb"_s, &id);
        // QVERIFY leaves the slot on failure, which protects the dereferences that follow.
        QVERIFY(route);
        QCOMPARE(route->ecran, u"EleveDetailPage"_s);
        QVERIFY(route->dansShell);
        QCOMPARE(id, u"a/b"_s);
        QVERIFY(!Routes::trouver(u"/eleves/"_s)); // an empty id is no student
        QVERIFY(!Routes::trouver(u"/eleves/a/b"_s));
        QCOMPARE(Routes::trouver(u"/"_s)->ecran, u"LandingPage"_s);
        QVERIFY(!Routes::trouver(u"/"_s)->dansShell);
    }

    // The trigger re-runs the redirect only when status, forced password change, forced choice or
    // establishment changes; a token refresh alone keeps the user where they are.
    void refreshTrigger()
    {
        AppRouter router;
        QSignalSpy moves(&router, &AppRouter::locationChanged);
        // No session has been set yet, so the protected page is refused and the router goes to
        // sign-in.
        router.go(u"/eleves"_s);
        QCOMPARE(router.location(), u"/login"_s);

        SessionRoutage s = signeEnTantQue(routes::secretaire);
        router.setSession(s);
        // No go call was made: setting the session is enough to move the user off the sign-in
        // page.
        QCOMPARE(router.location(), u"/dashboard"_s);
        router.go(u"/eleves/x1?onglet=paiements"_s);
        // The location keeps its query, while the path and the parameter stop before the question
        // mark.
        QCOMPARE(router.chemin(), u"/eleves/x1"_s);
        QCOMPARE(router.parametre(), u"x1"_s);
        QCOMPARE(router.ecran(), u"EleveDetailPage"_s);

        // Same four values, different role: no re-evaluation (the role alone is not watched).
        SessionRoutage memeCles = s;
        memeCles.role = routes::enseignant;
        QVERIFY(s.memesRoutes(memeCles));
        router.setSession(memeCles);
        // The teacher stays on a page that a fresh evaluation would refuse, which shows that none
        // took place.
        QCOMPARE(router.location(), u"/eleves/x1?onglet=paiements"_s);

        // Another establishment re-runs it: a teacher may not stay on a student's file.
        memeCles.etablissementId = u"e2"_s;
        // Going from e1 to e2 triggers the first evaluation made with the teacher role, hence the
        // move to /dashboard.
        router.setSession(memeCles);
        QCOMPARE(router.location(), u"/dashboard"_s);

        router.setSession(statut(SessionRoutage::Statut::nonAuthentifie));
        QCOMPARE(router.location(), u"/login"_s);
        QCOMPARE(router.ecran(), u"LoginPage"_s);
        QVERIFY(!moves.isEmpty());
    }

    // The router spells roles as the user model does.
    void roleSpellings()
    {
        const QList<std::pair<UserRole, QString>> roles {
            { UserRole::superAdmin, routes::superAdmin },
            { UserRole::admin, routes::admin },
            { UserRole::gerant, routes::gerant },
            { UserRole::secretaire, routes::secretaire },
            { UserRole::directeurEtudes, routes::directeurEtudes },
            { UserRole::surveillant, routes::surveillant },
            { UserRole::enseignant, routes::enseignant },
        };
        // Catches a role that exists in the user model but not in this list; the loop alone would
        // skip it silently.
        QCOMPARE(roles.size(), allUserRoles().size());
        for (const auto &[role, wire] : roles)
            QCOMPARE(userRoleWire(role), wire);
    }

    // An unknown path keeps its location but has no screen and no shell. The session is signed in
    // because a signed-out one would be sent to /login before reaching this state.
    void notFound()
    {
        AppRouter router;
        router.setSession(signeEnTantQue(routes::admin));
        router.go(u"/nulle-part"_s);
        QCOMPARE(router.location(), u"/nulle-part"_s);
        QCOMPARE(router.ecran(), QString());
        QVERIFY(!router.dansShell());
    }
};

QTEST_GUILESS_MAIN(RoutesTest)
#include "routes_test.moc"
