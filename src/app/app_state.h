#pragma once

#include <QObject>

class AppRouter;
class ApparenceSysteme;
class ThemeController;

// The one container of the application-wide state holders. Created at start-up, it lives
// as long as the process and owns every shared holder; QML reaches them as singletons.
class AppState : public QObject {
    Q_OBJECT

public:
    explicit AppState(QObject *parent = nullptr);
    ~AppState() override;

    ThemeController *themeController() const { return m_themeController; }
    AppRouter *appRouter() const { return m_appRouter; }

    // The container the QML singletons are served from. Only the singleton factories
    // read it; models get their dependencies through their constructors.
    static AppState *courant();
    static void definirCourant(AppState *state);

private:
    ApparenceSysteme *m_apparence = nullptr;
    ThemeController *m_themeController = nullptr;
    AppRouter *m_appRouter = nullptr;
};
