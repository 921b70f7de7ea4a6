#pragma once

#include "app/app_state.h"
#include "core/router/app_router.h"
#include "core/session/theme_controller.h"

#include <QJSEngine>
#include <QtQml/qqml.h>

class QQmlEngine;

namespace app_state_qml {

// The instance is owned by the container, never by the QML engine.
template<typename T> T *servir(T *instance)
{
    if (instance)
        QJSEngine::setObjectOwnership(instance, QJSEngine::CppOwnership);
    return instance;
}

} // namespace app_state_qml

// QML singletons served from the container (C++ ownership).
struct ThemeControllerSingleton {
    Q_GADGET
    QML_FOREIGN(ThemeController)
    QML_NAMED_ELEMENT(ThemeController)
    QML_SINGLETON

public:
    static ThemeController *create(QQmlEngine *, QJSEngine *)
    {
        AppState *state = AppState::courant();
        return app_state_qml::servir(state ? state->themeController() : nullptr);
    }
};

struct AppRouterSingleton {
    Q_GADGET
    QML_FOREIGN(AppRouter)
    QML_NAMED_ELEMENT(AppRouter)
    QML_SINGLETON

public:
    static AppRouter *create(QQmlEngine *, QJSEngine *)
    {
        AppState *state = AppState::courant();
        return app_state_qml::servir(state ? state->appRouter() : nullptr);
    }
};

// The container itself, for its holders (Etat.classesProvider, Etat.session, …) and the two
// invalidation routines.
struct AppStateSingleton {
    Q_GADGET
    QML_FOREIGN(AppState)
    QML_NAMED_ELEMENT(Etat)
    QML_SINGLETON

public:
    static AppState *create(QQmlEngine *, QJSEngine *) { return app_state_qml::servir(AppState::courant()); }
};
