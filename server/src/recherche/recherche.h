#pragma once

#include <QString>

namespace velaro::server {

class Router;

// Lower case without accents, for matching what a user types against names.
QString texteRecherche(const QString &s);

// A text matched literally by a LIKE pattern whose escape character is a backslash.
QString echapperLike(const QString &s);

// GET /recherche?q=: students (name, first name, matricule) and receipt numbers.
void registerRechercheRoutes(Router &router);

} // namespace velaro::server
