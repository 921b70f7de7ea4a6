#pragma once

namespace velaro::server {

class Router;

// The super administrator's view of every establishment (403 for every other role):
//   GET   /plateforme/etablissements                    every establishment with its subscription
//   POST  /plateforme/etablissements                    a new school, its administrator and first year
//   POST  /plateforme/etablissements/{id}/suspendre     its staff can no longer sign in nor work
//   POST  /plateforme/etablissements/{id}/reactiver
//   PATCH /plateforme/etablissements/{id}/abonnement    "plan", "statut_abonnement"
// Each action is written to the audit log of the establishment concerned.
void registerPlateformeRoutes(Router &router);

} // namespace velaro::server
