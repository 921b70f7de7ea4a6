#pragma once

#include <QDate>
#include <QString>

#include <optional>

namespace velaro::server {

class Router;

// The days a report period covers, both ends included, on the server's date. "annee" has no
// bounds (the whole active year); an unknown period gives nothing.
struct BornesPeriode {
    QDate debut;
    QDate fin;
};
std::optional<BornesPeriode> bornesPeriode(const QString &periode, const QDate &aujourdhui);

// GET /rapports/encaissements.csv?periode=jour|semaine|mois|annee.
void registerEncaissementsCsvRoutes(Router &router);

} // namespace velaro::server
