#pragma once

#include <QString>

namespace velaro::server {

struct Services;

// First start of a real school: creates the establishment, its active school year and its
// administrator, who must change the password at first sign-in. Nothing happens when that
// account exists already. Throws std::runtime_error with a French message (weak password, …).
void creerPremierAdministrateur(
    Services &services, const QString &email, const QString &nomEtablissement, const QString &motDePasse);

} // namespace velaro::server
