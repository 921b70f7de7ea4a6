/*
 * Keeps at most one establishment store open and hands it out as a shared pointer. Switching
 * establishment closes the old store before the new file is opened, so copies held elsewhere stop
 * working too. Listeners learn of a change of store through dbChanged, and of writes queued for
 * the server through ecritureLocale.
 */
#include "core/offline/offline_facade.h"

#include "core/offline/app_paths.h"
#include "core/offline/connectivity.h"
#include "core/utils/clock.h"

#include <QPointer>
#include <QUuid>

using namespace Qt::StringLiterals;

OfflineFacade::OfflineFacade(
    Connectivity &connectivity, const AppPaths &paths, const Clock &clock, QObject *parent)
    : QObject(parent)
    , m_connectivity(connectivity)
    , m_paths(paths)
    , m_clock(clock)
{ }

// m_ownClock is declared before m_clock, so it exists when the reference is bound to it; the
// member order matters.
OfflineFacade::OfflineFacade(Connectivity &connectivity, const AppPaths &paths, QObject *parent)
    : QObject(parent)
    , m_connectivity(connectivity)
    , m_paths(paths)
    , m_ownClock(std::make_unique<SystemClock>())
    , m_clock(*m_ownClock)
{ }

OfflineFacade::~OfflineFacade()
{
    if (m_db)
        m_db->close();
}

QCoro::Task<bool> OfflineFacade::isOnline() const
{
    co_return m_connectivity.isOnline();
}

QString OfflineFacade::newId()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

static QString eightHex()
{
    // A UUID has its first hyphen at index 8, so the cut holds hexadecimal digits only: 3f2a91bc-…
    // gives 3F2A91BC.
    return OfflineFacade::newId().left(8).toUpper();
}

QString OfflineFacade::provisionalRecu()
{
    return u"REC-LOCAL-"_s + eightHex();
}

QString OfflineFacade::provisionalMatricule()
{
    return u"TMP-"_s + eightHex();
}

std::shared_ptr<LocalDb> OfflineFacade::db() const
{
    return m_db && m_db->isOpen() ? m_db : nullptr;
}

std::shared_ptr<LocalDb> OfflineFacade::openNow(const QString &etablissementId)
{
    if (m_db && m_db->isOpen() && m_db->etablissementId() == etablissementId)
        return m_db;
    // Read before the reset below, because the catch block can no longer tell whether a store was
    // lost.
    const bool hadOne = db() != nullptr;
    if (m_db) {
        m_db->close();
        m_db.reset();
    }
    try {
        m_db = LocalDb::openFile(m_paths.applicationSupportDir(), etablissementId, m_clock);
        // Store holders may outlive the facade, hence the QPointer instead of a bare this.
        m_db->setApresEcriture([self = QPointer<OfflineFacade>(this)] {
            if (self)
                emit self->ecritureLocale();
        });
    } catch (...) {
        if (hadOne)
            emit dbChanged();
        throw;
    }
    emit dbChanged();
    return m_db;
}

QCoro::Task<std::shared_ptr<LocalDb>> OfflineFacade::open(QString etablissementId)
{
    co_return openNow(etablissementId);
}
