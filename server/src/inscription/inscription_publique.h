#pragma once

namespace velaro::server {

class Router;

// A school registers itself, without an account:
//   GET  /public/captcha                    {"captcha_id", "question"}: a small sum, kept 5 minutes
//   POST /public/inscription-etablissement  the platform's provisioning, guarded by the captcha
//                                           (used once, right or wrong), a field robots fill
//                                           ("site_web") and a limit of refusals per address
void registerInscriptionPubliqueRoutes(Router &router);

} // namespace velaro::server
