// Every kind of demo account signs in against the real velaro-server and lands where the route
// table sends it from "/login"; the administrator of two schools chooses one and reaches the
// dashboard; a wrong password shows the server's message.

#include "core/network/api_error.h"
#include "core/network/secure_store.h"
#include "core/network/token_storage.h"
#include "core/router/routes.h"
#include "features/auth/application/auth_controller.h"
#include "features/auth/application/session_routage.h"
#include "features/auth/data/auth_repository.h"
#include "support/await_task.h"
#include "support/real_server.h"

#include <QTest>

using namespace Qt::StringLiterals;

namespace {

// Members are built in declaration order and destroyed in reverse, so the session comes last: it
// is handed the repository and the tokens, and its callback writes to basesOuvertes through this.
struct Client {
    MemorySecureStore store;
    TokenStorage tokens { store };
    AuthRepository repository;
    QStringList basesOuvertes;
    AuthController session;

    explicit Client(const QUrl &base)
        : repository(base)
        , session(
              repository, tokens,
              [this](QString id) -> QCoro::Task<void> {
                  // Records the id and finishes at once, so a test can read which school was asked
                  // for without a local database being opened.
                  basesOuvertes.append(id);
                  co_return;
              },
              []() -> QCoro::Task<bool> { co_return true; }, nullptr, false)
    { }

    // Resolved afresh from the current session state at each call, so the same client can give
    // another route after a school is chosen.
    QString destination() const { return Routes::resoudre(sessionRoutage(session.state()), u"/login"_s); }
};

} // namespace

class ConnexionE2eTest : public QObject {
    Q_OBJECT

private slots:
    // One server serves the whole class; if it does not start, Qt Test runs none of the test
    // functions.
    void initTestCase() { QVERIFY(m_server.start()); }

    // Qt Test pairs this with chaqueCompteDeDemo by its name and runs that function once per row;
    // the column names must match the QFETCH names there.
    void chaqueCompteDeDemo_data()
    {
        QTest::addColumn<QString>("email");
        QTest::addColumn<QString>("destination");
        QTest::newRow("super administrateur") << u"super@velaro.test"_s << u"/plateforme"_s;
        QTest::newRow("administrateur de deux écoles") << u"admin@demo.velaro.test"_s << u"/mes-etablissements"_s;
        QTest::newRow("gérant") << u"gerant@demo.velaro.test"_s << u"/dashboard"_s;
        QTest::newRow("secrétaire") << u"secretaire@demo.velaro.test"_s << u"/dashboard"_s;
    }

    void chaqueCompteDeDemo()
    {
        QFETCH(QString, email);
        QFETCH(QString, destination);
        Client c(m_server.baseUrl());
        TestTask::await(c.session.login(email, u"velaro-demo"_s));
        QCOMPARE(c.session.statusText(), u"authenticated"_s);
        QCOMPARE(c.destination(), destination);
    }

    void administrateurChoisitSonEcole()
    {
        Client c(m_server.baseUrl());
        TestTask::await(c.session.login(u"admin@demo.velaro.test"_s, u"velaro-demo"_s));
        const QList<EtablissementHub> hub = c.session.state().etablissementsHub();
        // A failed comparison returns from the test here, which keeps at(1) below within the list.
        QCOMPARE(hub.size(), 2);
        TestTask::await(c.session.selectEtablissement(hub.at(1).id()));
        QCOMPARE(c.session.state().user()->etablissementId(), hub.at(1).id());
        QCOMPARE(c.basesOuvertes.last(), hub.at(1).id());
        // With a school chosen, the same state gives two answers: the list of schools stays
        // reachable when asked for, while "/login" leads to the dashboard.
        QCOMPARE(Routes::resoudre(sessionRoutage(c.session.state()), u"/mes-etablissements"_s),
            u"/mes-etablissements"_s);
        QCOMPARE(c.destination(), u"/dashboard"_s);
    }

    void mauvaisMotDePasse()
    {
        Client c(m_server.baseUrl());
        const auto erreur = TestTask::failure<ApiError>(c.session.login(u"gerant@demo.velaro.test"_s, u"faux"_s));
        // Must precede the dereferences below: without an ApiError there is nothing to read.
        QVERIFY(erreur);
        QCOMPARE(erreur->code(), u"IDENTIFIANTS_INVALIDES"_s);
        // Only the code is compared exactly; the message may be reworded on the server but not
        // left empty.
        QVERIFY(!erreur->message().isEmpty());
        QVERIFY(!c.session.isAuthenticated());
    }

private:
    RealServer m_server;
};

QTEST_GUILESS_MAIN(ConnexionE2eTest)
#include "connexion_e2e_test.moc"
