#pragma once

// Test hook of the crash-injection runs (scripts/chaos.sh): a named point where the process may be
// killed on purpose, to prove that no payment is lost or doubled whatever the moment of a crash.
//
// When the environment variable VELARO_CHAOS_KILL_AT holds "point" or "point:n", the process kills
// itself with SIGKILL the n-th time (1 when omitted) it passes the point of that name. The variable is
// read once; when it is unset (every normal run) a call compares nothing and returns.
//
// Points: "local.ecriture" (a local write with its outbox row, before its commit), "sync.push.reponse"
// (the push's answer received, nothing of it stored yet), "sync.pull" (a pull's rows written, before its
// commit), "serveur.paiement.commit" (a payment's rows written, before its commit),
// "serveur.paiement.reponse" (a payment committed, its answer not yet sent), "serveur.push.commit" (a
// pushed mutation applied, before its commit), "serveur.push.reponse" (a push committed, its answer not
// yet sent).
//
// Only builds configured with VELARO_POINTS_DE_CRASH (the test presets) have the hook. Elsewhere a
// call is evaluated at compile time and leaves nothing in the binary, not even the point's name.
namespace velaro {

#ifdef VELARO_POINTS_DE_CRASH
void pointDeCrash(const char *point);
#else
consteval void pointDeCrash(const char *) { }
#endif

} // namespace velaro
