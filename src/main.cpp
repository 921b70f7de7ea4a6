#include "app/app_state.h"
#include "app/demarrage.h"
#include "core/router/app_router.h"
#include "core/session/theme_controller.h"
#include "core/utils/logging.h"
#include "core/utils/run_detached.h"

#include <QQmlApplicationEngine>
#include <QQuickWindow>
#include <QQuickStyle>
#include <QtQml/qqmlextensionplugin.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(VelaroPlugin)

using namespace Qt::StringLiterals;

int main(int argc, char *argv[])
{
    velaro::installerJournalConsole();
    // Everything below runs inside one guard: what escapes is reported, never silent.
    try {
        VelaroApplication app(argc, argv);
        QGuiApplication::setApplicationName(u"velaro"_s);
        QGuiApplication::setApplicationDisplayName(u"VELARO"_s);
        // Wayland shells match the window to its menu entry (name, icon) by this id.
        QGuiApplication::setDesktopFileName(u"app.velaro.Velaro"_s);

        initSqliteDesktop();
        verifierDonneesFrancaises();
        chargerTraductionsQt();
        QQuickStyle::setStyle(u"Material"_s);
        chargerPolicesNunito();

        AppServices services = AppServices::reels();
        services.restaurerSessionPlusTard = true;
        AppState state(std::move(services));
        AppState::definirCourant(&state);
        // Only for screenshots and demonstrations: this theme mode for the whole run, whoever signs in.
        const QString themeDemande = qEnvironmentVariable("VELARO_THEME");
        if (!themeDemande.isEmpty())
            state.themeController()->imposer(ThemeController::modeDepuisTexte(themeDemande));
        // Likewise a starting location (scripts/screenshot.sh --login opens "/login").
        const QString departDemande = qEnvironmentVariable("VELARO_START");
        if (!departDemande.isEmpty())
            state.appRouter()->go(departDemande);
        // And a location to open once signed in and inside the workspace (screenshot.sh --route).
        const QString routeDemandee = qEnvironmentVariable("VELARO_ROUTE");
        if (!routeDemandee.isEmpty()) {
            AppRouter *router = state.appRouter();
            auto connexion = std::make_shared<QMetaObject::Connection>();
            *connexion = QObject::connect(router, &AppRouter::locationChanged, router, [router, connexion, routeDemandee] {
                if (!router->dansShell())
                    return;
                QObject::disconnect(*connexion);
                router->go(routeDemandee);
            });
        }

        QQmlApplicationEngine engine;
        installerCrochetErreursQml(&engine);
        // Qt 6.4 does not look for modules under qrc:/qt/qml by itself.
        engine.addImportPath(u"qrc:/qt/qml"_s);
        engine.load(QUrl(u"qrc:/qt/qml/Velaro/app/VelaroApp.qml"_s));
        if (engine.rootObjects().isEmpty())
            return 1;
        // The home page first; the keychain (session bus, keyring) once it is on screen.
        if (auto *fenetre = qobject_cast<QQuickWindow *>(engine.rootObjects().constFirst()))
            QObject::connect(fenetre, &QQuickWindow::frameSwapped, &state, &AppState::restaurerSession,
                Qt::SingleShotConnection);
        else
            state.restaurerSession();
        // bench_cold_start: say when the first frame is on screen, then leave.
        if (qEnvironmentVariableIsSet("VELARO_BENCH_PREMIERE_IMAGE"))
            signalerPremiereImage(engine);
        return QGuiApplication::exec();
    } catch (...) {
        velaro::signalerErreurNonCapturee(std::current_exception());
    }
    return 1;
}
