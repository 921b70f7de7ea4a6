#pragma once

#include "features/auth/domain/user.h"
#include "features/utilisateurs/domain/utilisateur_cree.h"

#include <QList>
#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

class ApiClient;

// The establishment's staff accounts, online only. Every failure, an answer that cannot be read
// included, reaches the caller as an ApiError.
class UtilisateursRepository {
public:
    explicit UtilisateursRepository(ApiClient &api);
    UtilisateursRepository(const UtilisateursRepository &) = delete;
    UtilisateursRepository &operator=(const UtilisateursRepository &) = delete;

    // In the server's order.
    QCoro::Task<QList<User>> lister();
    // "email" is sent only when given and not empty.
    QCoro::Task<UtilisateurCree> creer(std::optional<QString> email, QString nomComplet, UserRole role);
    QCoro::Task<> desactiver(QString id);
    QCoro::Task<> reactiver(QString id);
    QCoro::Task<> supprimer(QString id);

private:
    ApiClient &m_api;
};
