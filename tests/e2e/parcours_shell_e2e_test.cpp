// The whole program against its own velaro-server: the secretary signs in through the sign-in
// screen, reaches the dashboard with the school's name in the top bar, opens the search palette
// with Ctrl+K, finds a student and lands on the student's route.

#include "app/app_state.h"
#include "app/demarrage.h"
#include "core/network/secure_store.h"
#include "core/router/app_router.h"
#include "features/recherche/domain/resultat_recherche.h"
#include "support/fake_connectivity.h"
#include "support/fixed_app_paths.h"
#include "support/real_server.h"

#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(VelaroPlugin)

using namespace Qt::StringLiterals;

class ParcoursShellE2eTest : public QObject {
    Q_OBJECT

private:
    // QTest's keyClicks is for widgets only; a window takes one key at a time.
    void taper(const char *texte)
    {
        for (const char *c = texte; *c; ++c)
            QTest::keyClick(m_fenetre, *c);
    }

    QObject *trouver(const QString &nom) const
    {
        return m_fenetre ? m_fenetre->findChild<QObject *>(nom) : nullptr;
    }

    RealServer m_server;
    QTemporaryDir m_dossier;
    std::unique_ptr<AppState> m_state;
    std::unique_ptr<QQmlApplicationEngine> m_engine;
    QQuickWindow *m_fenetre = nullptr;

private slots:
    void initTestCase()
    {
        QVERIFY(m_server.start());
        QQuickStyle::setStyle(u"Material"_s);
        chargerPolicesNunito();

        AppServices services;
        services.secureStore = std::make_unique<MemorySecureStore>();
        services.connectivity = std::make_unique<FakeConnectivity>(true);
        services.paths = std::make_unique<FixedAppPaths>(m_dossier.path());
        services.apiBase = m_server.baseUrl();
        m_state = std::make_unique<AppState>(std::move(services));
        AppState::definirCourant(m_state.get());

        m_engine = std::make_unique<QQmlApplicationEngine>();
        m_engine->addImportPath(u"qrc:/qt/qml"_s);
        m_engine->load(QUrl(u"qrc:/qt/qml/Velaro/app/VelaroApp.qml"_s));
        QVERIFY(!m_engine->rootObjects().isEmpty());
        m_fenetre = qobject_cast<QQuickWindow *>(m_engine->rootObjects().constFirst());
        QVERIFY(m_fenetre);
        m_fenetre->resize(1400, 900);
        QVERIFY(QTest::qWaitForWindowExposed(m_fenetre));
    }

    void cleanupTestCase()
    {
        m_engine.reset();
        AppState::definirCourant(nullptr);
        m_state.reset();
    }

    void secretaireDuTableauDeBordAUnEleve()
    {
        AppRouter *router = m_state->appRouter();
        // The session restore (nothing stored) settles on the public home page first.
        QTRY_COMPARE_WITH_TIMEOUT(m_state->authController()->statusText(), u"unauthenticated"_s, 10000);
        router->go(u"/login"_s);
        QTRY_VERIFY_WITH_TIMEOUT(trouver(u"champIdentifiant"_s), 5000);

        // Typed as a person types: the identifier has the focus, Tab, the password, Enter.
        taper("secretaire@demo.velaro.test");
        QCOMPARE(trouver(u"champIdentifiant"_s)->property("text").toString(), u"secretaire@demo.velaro.test"_s);
        QTest::keyClick(m_fenetre, Qt::Key_Tab);
        taper("velaro-demo");
        QTest::keyClick(m_fenetre, Qt::Key_Return);

        QTRY_COMPARE_WITH_TIMEOUT(router->chemin(), u"/dashboard"_s, 15000);
        QTRY_VERIFY_WITH_TIMEOUT(trouver(u"nomEtablissement"_s), 5000);
        QTRY_COMPARE_WITH_TIMEOUT(
            trouver(u"nomEtablissement"_s)->property("text").toString(), u"Groupe Scolaire Les Flamboyants"_s, 5000);

        // Ctrl+K from the content opens the palette, its field takes the keys.
        QTest::keyClick(m_fenetre, Qt::Key_K, Qt::ControlModifier);
        QTRY_VERIFY_WITH_TIMEOUT(trouver(u"paletteRecherche"_s)
                && trouver(u"paletteRecherche"_s)->property("opened").toBool(),
            5000);
        QTRY_VERIFY_WITH_TIMEOUT(trouver(u"champRecherche"_s)->property("activeFocus").toBool(), 5000);
        taper("Djeneba");

        QObject *palette = m_state->property("paletteRecherche").value<QObject *>();
        QVERIFY(palette);
        QTRY_VERIFY_WITH_TIMEOUT(!palette->property("resultats").toList().isEmpty(), 10000);
        const auto premier = palette->property("resultats").toList().constFirst().value<ResultatRecherche>();
        const QString chemin = premier.chemin;
        QVERIFY2(chemin.startsWith(u"/eleves/"_s), qPrintable(chemin));

        QTest::keyClick(m_fenetre, Qt::Key_Return);
        QTRY_COMPARE_WITH_TIMEOUT(router->location(), chemin, 5000);
        QCOMPARE(router->ecran(), u"EleveDetailPage"_s);
        QTRY_VERIFY_WITH_TIMEOUT(!trouver(u"paletteRecherche"_s)->property("opened").toBool(), 5000);
    }
};

QTEST_MAIN(ParcoursShellE2eTest)
#include "parcours_shell_e2e_test.moc"
