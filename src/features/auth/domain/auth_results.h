#pragma once

#include "features/auth/domain/etablissement.h"
#include "features/auth/domain/user.h"

#include <QJsonObject>
#include <QList>

// The answer of a token refresh.
struct RefreshResult {
    QString access;
    QString refresh;

    static RefreshResult fromJson(const QJsonObject &json);
};

// The answer of sign-in and of an establishment selection.
struct LoginResult {
    QString access;
    QString refresh;
    User user;
    bool doitChoisirEtablissement = false;
    QList<EtablissementHub> etablissements;

    static LoginResult fromJson(const QJsonObject &json);
};
