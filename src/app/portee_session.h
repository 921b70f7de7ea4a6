#pragma once

#include <QObject>
#include <QString>

#include <optional>

class AuthState;
class ElevesQueryProvider;
class ThemeController;

// What belongs to one user in one establishment and follows every published session state: the
// user's theme preference, and the students' query, which goes back to its initial value when the
// user or the establishment changes (sign-out included) so that nobody finds the previous school's
// class, search or page.
class PorteeSession : public QObject {
    Q_OBJECT

public:
    PorteeSession(ThemeController &theme, ElevesQueryProvider &elevesQuery, QObject *parent = nullptr);

    void appliquer(const AuthState &state);

private:
    ThemeController &m_theme;
    ElevesQueryProvider &m_elevesQuery;
    std::optional<QString> m_utilisateurId;
    std::optional<QString> m_etablissementId;
};
