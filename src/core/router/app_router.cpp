/*
 * Turns a requested path or a changed session into one resolved location, derives the screen and
 * its parameter from it, and signals only when the location differs.
 */
#include "core/router/app_router.h"

using namespace Qt::StringLiterals;

AppRouter::AppRouter(QObject *parent)
    : QObject(parent)
    , m_location(u"/"_s)
    , m_route(Routes::trouver(u"/"_s))
{ }

void AppRouter::go(const QString &path)
{
    QString cible = path.trimmed();
    if (cible.isEmpty())
        cible = u"/"_s;
    else if (!cible.startsWith(u'/'))
        cible.prepend(u'/');
    _aller(cible);
}

void AppRouter::setSession(const SessionRoutage &session)
{
    const bool memes = m_session.memesRoutes(session);
    m_session = session;
    if (!memes)
        _aller(m_location);
}

void AppRouter::_aller(const QString &location)
{
    const QString cible = Routes::resoudre(m_session, location);
    if (cible == m_location)
        return;
    m_location = cible;
    // trouver writes the parameter only on a match, so an unknown path would otherwise keep the
    // previous id.
    m_parametre.clear();
    m_route = Routes::trouver(Routes::cheminSeul(cible), &m_parametre);
    emit locationChanged();
}
