/*
 * Checks how PorteeSession::appliquer acts on the pupils' query and on the theme when the session
 * changes. Each case builds a Fixture over the test object's store, applies one session state
 * after another and compares what the query or the theme controller then holds. Theme changes are
 * polled for, because the stored preference is read asynchronously.
 */
#include "app/portee_session.h"
#include "core/network/secure_store.h"
#include "core/session/theme_controller.h"
#include "features/auth/application/auth_state.h"
#include "features/eleves/application/eleves_query_provider.h"

#include "support/await_task.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// The token has a default so that a row can change it alone, with the same user and establishment.
AuthState connecte(const QString &userId, std::optional<QString> etablissementId, const QString &token = u"a"_s)
{
    User user(userId, etablissementId, u"Awa Diallo"_s, u"awa@ecole.test"_s, std::nullopt, UserRole::admin, true);
    return AuthState(AuthStatus::authenticated, token, user);
}

// These values must differ from a default ElevesQuery, or a reset could not be told from a query
// left alone.
const ElevesQuery::Changements choisie { .classeId = u"c7"_s, .page = 3, .recherche = u"Diallo"_s };

// The store belongs to the test object: a theme restore started by one case may still be reading
// when that case's controller is gone, as the application's store outlives its controller.
struct Fixture {
    explicit Fixture(MemorySecureStore &s)
        : store(s)
    { }
    MemorySecureStore &store;
    // Members are built in declaration order and destroyed in reverse: the theme needs the store,
    // and portee refers to both theme and query, so it comes last.
    ThemeController theme { store };
    ElevesQueryProvider query;
    PorteeSession portee { theme, query };
};

} // namespace

class PorteeSessionTest : public QObject {
    Q_OBJECT

private slots:
    // Each row is the state applied after user u1 in e1 with token "a"; `remise` tells whether the
    // query must return to its default. The last row changes the token alone, which must leave the
    // query as it was.
    void requeteRemiseAZero_data()
    {
        QTest::addColumn<AuthState>("ensuite");
        QTest::addColumn<bool>("remise");

        QTest::newRow("autre établissement") << connecte(u"u1"_s, u"e2"_s) << true;
        QTest::newRow("sans établissement") << connecte(u"u1"_s, std::nullopt) << true;
        QTest::newRow("autre utilisateur") << connecte(u"u2"_s, u"e1"_s) << true;
        QTest::newRow("déconnexion") << AuthState::signedOut() << true;
        QTest::newRow("jeton rafraîchi") << connecte(u"u1"_s, u"e1"_s, u"b"_s) << false;
    }

    void requeteRemiseAZero()
    {
        QFETCH(AuthState, ensuite);
        QFETCH(bool, remise);

        Fixture f(m_store);
        f.portee.appliquer(connecte(u"u1"_s, u"e1"_s));
        f.query.modifier(choisie);
        // Read back rather than rebuilt from `choisie`, so the comparison holds whatever modifier
        // does with the fields.
        const ElevesQuery modifiee = f.query.query();
        f.portee.appliquer(ensuite);
        QCOMPARE(f.query.query(), remise ? ElevesQuery() : modifiee);
    }

    // The theme follows the status: nothing while restoring, the user's preference once signed
    // in, system after sign-out.
    void themeSuitLaSession()
    {
        Fixture f(m_store);
        TestTask::await(f.store.remove(u"velaro_theme_mode_u1"_s));
        // Awaited so that the preference is in the store before u1 signs in and it is looked up.
        TestTask::await(f.store.write(u"velaro_theme_mode_u1"_s, u"sombre"_s));
        // Clair is neither the stored mode nor the one expected after sign-out, so each later
        // change of mode shows.
        f.theme.definir(ThemeController::Mode::Clair);
        f.portee.appliquer(AuthState::initial());
        // Lets pending events run, so that a change queued by the initial state could show before
        // the comparison.
        QTest::qWait(0);
        QCOMPARE(f.theme.mode(), ThemeController::Mode::Clair);

        f.portee.appliquer(connecte(u"u1"_s, u"e1"_s));
        QTRY_COMPARE(f.theme.mode(), ThemeController::Mode::Sombre);
        QCOMPARE(f.theme.utilisateur(), u"u1"_s);

        f.portee.appliquer(AuthState::signedOut());
        QTRY_COMPARE(f.theme.mode(), ThemeController::Mode::Systeme);
        QCOMPARE(f.theme.utilisateur(), std::nullopt);
    }

private:
    MemorySecureStore m_store;
};

// The cases need an event loop for the waits but no window system, so a core application is
// enough.
QTEST_GUILESS_MAIN(PorteeSessionTest)
#include "portee_session_test.moc"
