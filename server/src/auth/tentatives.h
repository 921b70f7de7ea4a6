#pragma once

#include <QHash>
#include <QList>
#include <QMutex>
#include <QString>

namespace velaro::server {

// Failed sign-ins counted per account AND client address. After kEchecsLibres failures the pair
// waits before its next attempt: 30 s, then twice as long after each further failure, up to
// 15 minutes. The same account from another address is not slowed, so nobody can lock a
// colleague out by knowing their e-mail. Shared by the request threads: each call is atomic.
class LimiteurConnexions {
public:
    static constexpr int kEchecsLibres = 5;
    static constexpr qint64 kPremiereAttenteMs = 30 * 1000;
    static constexpr qint64 kAttenteMaxMs = 15 * 60 * 1000;
    // A pair quiet for this long starts again from zero.
    static constexpr qint64 kOubliMs = 24 * 3600 * 1000;

    // Milliseconds this pair must still wait; 0 when it may try now.
    qint64 attente(const QString &compte, const QString &adresse, qint64 maintenantMs);
    void echec(const QString &compte, const QString &adresse, qint64 maintenantMs);
    void reussite(const QString &compte, const QString &adresse);

private:
    struct Etat {
        int echecs = 0;
        qint64 dernierEchec = 0;
        qint64 bloqueJusqua = 0;
    };
    static QString cle(const QString &compte, const QString &adresse) { return compte + u'|' + adresse; }

    QMutex m_verrou;
    QHash<QString, Etat> m_etats;
};

// Refused public registrations per client address: once an address has had kRefusMax refusals
// within kFenetreMs, it waits until the oldest of them leaves the window. Every refusal counts,
// whatever its reason (a wrong answer, a field refused, an address already used, a robot's field).
class LimiteurInscriptions {
public:
    static constexpr int kRefusMax = 20;
    static constexpr qint64 kFenetreMs = 3600 * 1000;

    // Milliseconds this address must still wait; 0 when it may try now.
    qint64 attente(const QString &adresse, qint64 maintenantMs);
    void refus(const QString &adresse, qint64 maintenantMs);

private:
    void oublier(QList<qint64> &instants, qint64 maintenantMs) const;

    QMutex m_verrou;
    QHash<QString, QList<qint64>> m_refus; // by address, oldest first
};

} // namespace velaro::server
