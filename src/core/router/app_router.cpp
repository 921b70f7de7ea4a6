#include "core/router/app_router.h"

using namespace Qt::StringLiterals;

AppRouter::AppRouter(QObject *parent)
    : QObject(parent)
    , m_location(u"/"_s)
{ }

void AppRouter::go(const QString &path)
{
    QString cible = path.trimmed();
    if (cible.isEmpty())
        cible = u"/"_s;
    else if (!cible.startsWith(u'/'))
        cible.prepend(u'/');
    if (cible == m_location)
        return;
    m_location = cible;
    emit locationChanged();
}
