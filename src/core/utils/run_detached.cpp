#include "core/utils/run_detached.h"

#include "core/utils/logging.h"

using namespace Qt::StringLiterals;

namespace velaro {

void journal(const QString &ligne)
{
    qCWarning(lcJournal).noquote() << ligne;
}

void signalerErreurNonCapturee(const QString &erreur)
{
    // Exceptions carry no stack trace with this toolchain (no <stacktrace> in GCC 12), and the
    // stack at the catch site would only show the event loop.
    journal(u"[VELARO] Erreur non capturée : "_s + erreur + u"\n(pile d’appels indisponible)"_s);
}

void signalerErreurNonCapturee(std::exception_ptr erreur)
{
    try {
        std::rethrow_exception(erreur);
    } catch (const std::exception &e) {
        signalerErreurNonCapturee(QString::fromUtf8(e.what()));
    } catch (...) {
        signalerErreurNonCapturee(u"exception inconnue"_s);
    }
}

} // namespace velaro
