/*
 * Gives handlers their shared request helpers: timestamps, role checks, the active year, fresh
 * identifiers and the actions held back until a transaction ends. Role and year checks read the
 * caller, so it must be filled in first, and they refuse by throwing.
 */
#include "http/context.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace velaro::server {

QString Services::horodatage() const
{
    return maintenant().toString(Qt::ISODateWithMs);
}

void RequestContext::exiger(droits::Action action) const
{
    if (!aLeRole(action))
        throw ApiException::accesRefuse();
}

bool RequestContext::aLeRole(droits::Action action) const
{
    return droits::autorise(roleWire(caller.role), action);
}

QString RequestContext::anneeActive() const
{
    if (caller.anneeId.isEmpty())
        throw ApiException::validation(u"Aucune année scolaire active."_s);
    return caller.anneeId;
}

void RequestContext::terminer(bool valide)
{
    // The chosen list is taken out and both are cleared before anything runs, so the other
    // outcome's actions are dropped and a second call finds nothing.
    auto actions = std::move(valide ? m_apresValidation : m_apresAnnulation);
    m_apresValidation.clear();
    m_apresAnnulation.clear();
    for (const auto &f : actions) {
        // File work after the fact: a failure here must not turn an answer already decided into a 500.
        try {
            f();
        } catch (...) { }
    }
}

ApiException etablissementSuspendu()
{
    return ApiException(
        403, u"ETABLISSEMENT_SUSPENDU"_s, u"Cet établissement est suspendu. Contactez VELARO."_s);
}

QString nouvelId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace velaro::server
