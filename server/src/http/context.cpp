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

QString nouvelId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

} // namespace velaro::server
