#pragma once

#include "core/router/routes.h"

#include <QObject>
#include <QString>

// Holds the current location. Screens move only through go(); the new location replaces the current
// one after the redirect has had its say. Every session state is handed over through setSession,
// which re-runs the redirect for the current location when one of the four values it reads changed.
class AppRouter : public QObject {
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY locationChanged)
    // The path of the location, without its query.
    Q_PROPERTY(QString chemin READ chemin NOTIFY locationChanged)
    // The screen of the route table for the location; empty when no route matches (not found).
    Q_PROPERTY(QString ecran READ ecran NOTIFY locationChanged)
    Q_PROPERTY(bool dansShell READ dansShell NOTIFY locationChanged)
    // The ":id" segment of the location, decoded; empty when the route has none.
    Q_PROPERTY(QString parametre READ parametre NOTIFY locationChanged)

public:
    explicit AppRouter(QObject *parent = nullptr);

    QString location() const { return m_location; }
    QString chemin() const { return Routes::cheminSeul(m_location); }
    QString ecran() const { return m_route ? m_route->ecran : QString(); }
    bool dansShell() const { return m_route && m_route->dansShell; }
    QString parametre() const { return m_parametre; }
    const SessionRoutage &session() const { return m_session; }

    Q_INVOKABLE void go(const QString &path);
    // The refresh trigger: a new session state.
    void setSession(const SessionRoutage &session);

signals:
    void locationChanged();

private:
    void _aller(const QString &location);

    QString m_location;
    std::optional<Route> m_route;
    QString m_parametre;
    SessionRoutage m_session;
};
