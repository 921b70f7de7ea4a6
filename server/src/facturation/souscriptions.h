#pragma once

namespace velaro::server {

class Router;

// Subscriptions of an enrolment to the optional billing lines of its class:
//   GET   /inscriptions/{id}/souscriptions   the optional lines that apply, with their state
//   POST  /inscriptions/{id}/souscriptions   {"ligne_facturation_id"}: subscribe
//   PATCH /souscriptions/{id}                {} ends, {"reactiver": true} resumes
// A running subscription adds the line's instalments to the enrolment's situation; an ended
// one keeps only those that already received part of a valid payment (see situation.h).
void registerSouscriptionsRoutes(Router &router);

} // namespace velaro::server
