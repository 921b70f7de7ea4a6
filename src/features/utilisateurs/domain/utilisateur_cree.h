#pragma once

#include "features/auth/domain/user.h"

#include <QJsonObject>
#include <QString>

// A staff account just created, with the temporary password the server chose. Held in memory only,
// for the hand-over dialog, then dropped: never stored nor logged.
struct UtilisateurCree {
    User user;
    QString motDePasseTemporaire;

    // The answer of the creation: a user plus its "mot_de_passe_temporaire" (required). Throws
    // JsonReadError.
    static UtilisateurCree fromJson(const QJsonObject &json);
};
