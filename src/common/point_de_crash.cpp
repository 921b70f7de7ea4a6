/*
 * Ends the process at a chosen named point. The environment setting is parsed on the first call
 * and kept in a function static, whose counter goes down only when the name matches.
 */
#include "common/point_de_crash.h"

#include <QByteArray>
#include <QtGlobal>

#include <csignal>
#include <cstdlib>
#include <cstring>

#ifdef Q_OS_UNIX
#include <unistd.h>
#endif

namespace velaro {

namespace {

struct Armement {
    QByteArray point;
    int restant = 0;
};

Armement lireArmement()
{
    Armement a;
    const QByteArray valeur = qgetenv("VELARO_CHAOS_KILL_AT");
    if (valeur.isEmpty())
        return a;
    const qsizetype deuxPoints = valeur.indexOf(':');
    a.point = deuxPoints < 0 ? valeur : valeur.left(deuxPoints);
    bool ok = true;
    a.restant = deuxPoints < 0 ? 1 : valeur.mid(deuxPoints + 1).toInt(&ok);
    // "sync.pull:3" leaves 3; a count that is empty, unreadable or below 1 becomes 1.
    if (!ok || a.restant < 1)
        a.restant = 1;
    return a;
}

} // namespace

void pointDeCrash(const char *point)
{
    static Armement armement = lireArmement();
    if (armement.point.isEmpty() || std::strcmp(armement.point.constData(), point) != 0)
        return;
    if (--armement.restant > 0)
        return;
#ifdef Q_OS_UNIX
    ::kill(::getpid(), SIGKILL);
#endif
    // Ends the process where SIGKILL is not available.
    std::abort();
}

} // namespace velaro
