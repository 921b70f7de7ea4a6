#include "http/context.h"

#include <QUuid>

using namespace Qt::StringLiterals;

namespace velaro::server {

QString Services::horodatage() const
{
    return maintenant().toString(Qt::ISODateWithMs);
}

void RequestContext::exiger(std::initializer_list<Role> roles) const
{
    if (!aLeRole(roles))
        throw ApiException::accesRefuse();
}

bool RequestContext::aLeRole(std::initializer_list<Role> roles) const
{
    for (Role r : roles) {
        if (r == caller.role)
            return true;
    }
    return false;
}

QString RequestContext::anneeActive() const
{
    if (caller.anneeId.isEmpty())
        throw ApiException::validation(u"Aucune année scolaire active."_s);
    return caller.anneeId;
}

void RequestContext::terminer(bool valide)
{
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
