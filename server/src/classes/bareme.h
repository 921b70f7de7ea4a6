#pragma once

#include <QJsonArray>
#include <QString>

namespace velaro::server {

class RequestContext;
class Router;

// The billing line that carries a class's instalments of a fee type ("INSCRIPTION", "SCOLARITE" or
// "AUTRE") in a year: among the year's active lines differentiated by class of that type, the one
// labelled "INSCRIPTION", "SCOLARITE" or "AUTRES FRAIS" first, else the first by display order;
// created only when the year has none.
QString ligneBaremeClasse(RequestContext &ctx, const QString &anneeId, const QString &type);

// Replaces a class's whole fee scale inside the caller's transaction. `echeances`: objects
// {"type", "libelle", "montant", "date_limite"}; orders are the positions within each type.
// The class's instalments on the other active per-class lines are removed, except those that
// already received payments. Returns the class's instalments now stored, by type then order.
QJsonArray remplacerBaremeClasse(RequestContext &ctx, const QString &classeId, const QJsonArray &echeances);

// PUT /classes/{id}/bareme {"echeances": [...]}.
void registerBaremeRoutes(Router &router);

} // namespace velaro::server
