#pragma once

#include "core/offline/local_db.h"

#include <QObject>
#include <QString>

#include <qcoro/qcorotask.h>

#include <memory>

class AppPaths;
class Clock;
class Connectivity;

// What every offline-first repository needs: the connectivity check, fresh
// ids and provisional numbers, and the open establishment's local database.
// One instance, owned by the application container and handed to whoever needs
// it; it also keeps the one open LocalDb (opening another establishment's file
// closes the previous one).
class OfflineFacade : public QObject {
    Q_OBJECT
public:
    // The stores it opens read the time from `clock`, which must outlive them.
    OfflineFacade(Connectivity &connectivity, const AppPaths &paths, const Clock &clock, QObject *parent = nullptr);
    // The same with a system clock of its own.
    OfflineFacade(Connectivity &connectivity, const AppPaths &paths, QObject *parent = nullptr);
    ~OfflineFacade() override;

    // True unless the platform reports no connection (unknown counts as online).
    QCoro::Task<bool> isOnline() const;

    // A UUID v4, lower case, 36 characters.
    static QString newId();
    // "REC-LOCAL-" + 8 upper-case hexadecimal characters.
    static QString provisionalRecu();
    // "TMP-" + 8 upper-case hexadecimal characters.
    static QString provisionalMatricule();

    // The open establishment database, or null while none is open. Holders of
    // the pointer across an await see a closed database (calls throw) once
    // another establishment has been opened.
    std::shared_ptr<LocalDb> db() const;

    // Returns the open database when it is the one of this establishment;
    // otherwise closes it and opens (creating when missing) the other file.
    QCoro::Task<std::shared_ptr<LocalDb>> open(QString etablissementId);
    // The same, without waiting.
    std::shared_ptr<LocalDb> openNow(const QString &etablissementId);

    Connectivity &connectivity() const { return m_connectivity; }

signals:
    void dbChanged();
    // A write was kept in the open store for the server (offline): what screens show may be out of date.
    void ecritureLocale();

private:
    Connectivity &m_connectivity;
    const AppPaths &m_paths;
    std::unique_ptr<Clock> m_ownClock;
    const Clock &m_clock;
    std::shared_ptr<LocalDb> m_db;
};
