#include "app/app_state.h"

#include "core/router/app_router.h"
#include "core/session/theme_controller.h"
#include "core/theme/apparence_systeme.h"

#include <QPointer>

namespace {
QPointer<AppState> s_courant;
}

AppState::AppState(QObject *parent)
    : QObject(parent)
    , m_apparence(new ApparenceSysteme(this))
    , m_themeController(new ThemeController(this))
    , m_appRouter(new AppRouter(this))
{
    m_themeController->setSystemeSombre(m_apparence->sombre());
    connect(
        m_apparence, &ApparenceSysteme::sombreChanged, m_themeController, &ThemeController::setSystemeSombre);
}

AppState::~AppState() = default;

AppState *AppState::courant()
{
    return s_courant.data();
}

void AppState::definirCourant(AppState *state)
{
    s_courant = state;
}
