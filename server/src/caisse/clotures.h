#pragma once

#include <QDate>
#include <QString>

class Database;

namespace velaro::server {

class Router;

// The cashier's till. A period is what a closing would cover: the cashier's payments that no
// closing covers yet, and the cancellations of the cashier's payments that no closing covers yet (a
// payment of a closed period cancelled later counts, negatively, in the next one). A closing is
// written once and never changed.
//   GET  /caisse/periode-ouverte                         the caller's open period
//   POST /caisse/clotures                                closes it {id, especes_comptees, detail_especes?,
//   commentaire?} GET  /caisse/clotures?du=&au=&utilisateur_id=&limit=&offset= GET  /caisse/clotures/{id} one
//   closing with its lines, to print it again
void registerCaisseRoutes(Router &router);

// The demo school's till: the cashier's payments of each day before today closed at the end of that
// day (with the cancellations among them), a few counts off with their comment; today's stay open.
void seedDemoClotures(
    Database &db, const QString &etablissementId, const QString &utilisateurId, const QDate &aujourdhui);

} // namespace velaro::server
