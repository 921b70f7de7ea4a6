#pragma once

namespace velaro::server {

class Router;

// GET /recus/verifier?code=…: the payment behind a receipt's verification code (or behind a
// provisional receipt's marker "P-…"), for the staff of the receipt's establishment. Case, dashes and
// spaces are ignored; an unknown or altered code, or another establishment's, answers 404.
void registerVerificationRecusRoutes(Router &router);

} // namespace velaro::server
