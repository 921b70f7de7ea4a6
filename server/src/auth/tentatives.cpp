/*
 * Slows down repeated failed sign-ins and refused registrations, with counts held in memory under
 * a mutex. The caller supplies the clock and asks attente before a try; attente adds nothing to
 * the count, so the outcome must then be reported through echec, reussite or refus.
 */
#include "auth/tentatives.h"

#include <QMutexLocker>

#include <algorithm>

namespace velaro::server {

qint64 LimiteurConnexions::attente(const QString &compte, const QString &adresse, qint64 maintenantMs)
{
    const QMutexLocker verrou(&m_verrou);
    const auto it = m_etats.constFind(cle(compte, adresse));
    if (it == m_etats.cend())
        return 0;
    return std::max<qint64>(0, it->bloqueJusqua - maintenantMs);
}

void LimiteurConnexions::echec(const QString &compte, const QString &adresse, qint64 maintenantMs)
{
    const QMutexLocker verrou(&m_verrou);
    // Many addresses guessing at once must not grow the table without end.
    if (m_etats.size() > 10000)
        m_etats.removeIf([&](const auto &e) { return e.value().dernierEchec < maintenantMs - kOubliMs; });
    Etat &e = m_etats[cle(compte, adresse)];
    // The purge above runs only on a large table, so a pair's stale count is also reset here.
    if (e.echecs > 0 && e.dernierEchec < maintenantMs - kOubliMs)
        e = Etat {};
    ++e.echecs;
    e.dernierEchec = maintenantMs;
    if (e.echecs >= kEchecsLibres) {
        // The fifth failure gives 30 s, the sixth 60 s, the ninth 480 s; the tenth would give 960
        // s and is cut to 900 s. Capping the shift at 20 keeps it from overflowing.
        const int doublements = std::min(e.echecs - kEchecsLibres, 20);
        const qint64 delai = std::min(kPremiereAttenteMs << doublements, kAttenteMaxMs);
        e.bloqueJusqua = maintenantMs + delai;
    }
}

void LimiteurConnexions::reussite(const QString &compte, const QString &adresse)
{
    const QMutexLocker verrou(&m_verrou);
    m_etats.remove(cle(compte, adresse));
}

void LimiteurInscriptions::oublier(QList<qint64> &instants, qint64 maintenantMs) const
{
    // Instants are appended in order, so the scan stops at the first one still inside the window.
    while (!instants.isEmpty() && instants.first() <= maintenantMs - kFenetreMs)
        instants.removeFirst();
}

qint64 LimiteurInscriptions::attente(const QString &adresse, qint64 maintenantMs)
{
    const QMutexLocker verrou(&m_verrou);
    const auto it = m_refus.find(adresse);
    if (it == m_refus.end())
        return 0;
    oublier(*it, maintenantMs);
    if (it->size() < kRefusMax)
        return 0;
    // The refusal whose departure brings the count under the limit.
    return it->at(it->size() - kRefusMax) + kFenetreMs - maintenantMs;
}

void LimiteurInscriptions::refus(const QString &adresse, qint64 maintenantMs)
{
    const QMutexLocker verrou(&m_verrou);
    // Many addresses at once must not grow the table without end.
    if (m_refus.size() > 10000) {
        // Each list is trimmed before the test, so an address goes only when none of its refusals
        // still counts.
        m_refus.removeIf([&](auto it) {
            oublier(it.value(), maintenantMs);
            return it.value().isEmpty();
        });
    }
    QList<qint64> &instants = m_refus[adresse];
    oublier(instants, maintenantMs);
    instants.append(maintenantMs);
    // Only the latest kRefusMax matter.
    while (instants.size() > kRefusMax)
        instants.removeFirst();
}

} // namespace velaro::server
