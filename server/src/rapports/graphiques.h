#pragma once

namespace velaro::server {

class Router;

// The figures behind the charts, each from set-based queries over the active year:
// GET /rapports/graphiques/annee: collections against what falls due, month by month, and the
//     recovery of each class;
// GET /rapports/graphiques/encaissements?periode=jour|semaine|mois|annee: the period's valid
//     payments by mode and by cashier.
void registerGraphiquesRoutes(Router &router);

} // namespace velaro::server
