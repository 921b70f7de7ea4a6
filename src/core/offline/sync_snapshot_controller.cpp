#include "core/offline/sync_snapshot_controller.h"

#include "core/network/api_error.h"
#include "core/network/http_failure.h"
#include "core/offline/connectivity.h"
#include "core/offline/local_db.h"
#include "core/offline/offline_facade.h"
#include "core/offline/sync_engine.h"
#include "core/utils/clock.h"
#include "core/utils/run_detached.h"
#include "features/auth/application/auth_controller.h"

#include <QJSEngine>
#include <QPointer>

using namespace Qt::StringLiterals;

namespace {

// Outside the coroutines: GCC 12 rejects initializer lists inside them.
void appeler(const QJSValue &rappel, const QJSValue &argument)
{
    rappel.call(QJSValueList { argument });
}

} // namespace

SyncSnapshotController::SyncSnapshotController(SyncEngine &engine, OfflineFacade &offline,
    Connectivity &connectivity, AuthController &session, Clock &clock, QObject *parent)
    : QObject(parent)
    , _engine(engine)
    , m_offline(offline)
    , m_session(session)
    , m_clock(clock)
{
    QPointer<SyncSnapshotController> self(this);
    m_listenerKey = _engine.addListener([self](const SyncSnapshot &snapshot) {
        if (self)
            self->_onSnap(snapshot);
    });
    connect(&connectivity, &Connectivity::onlineChanged, this, &SyncSnapshotController::_onConnectivity);
    connect(&session, &AuthController::stateChanged, this, &SyncSnapshotController::_onSession);
    _onSession();
}

SyncSnapshotController::~SyncSnapshotController()
{
    _engine.removeListener(m_listenerKey);
}

void SyncSnapshotController::_setState(SyncSnapshot snapshot)
{
    m_snapshot = std::move(snapshot);
    emit snapshotChanged();
}

void SyncSnapshotController::_onSnap(const SyncSnapshot &snapshot)
{
    _setState(snapshot);
}

void SyncSnapshotController::_onSession()
{
    const AuthState &state = m_session.state();
    if (state.status() != AuthStatus::authenticated || !state.user() || !state.user()->etablissementId())
        return;
    velaro::lancerSansAttendre(_bootstrap(*state.user()->etablissementId()));
}

void SyncSnapshotController::_onConnectivity(bool online)
{
    // Consecutive identical reports count once.
    if (m_dernierRapport == online)
        return;
    m_dernierRapport = online;
    velaro::lancerSansAttendre(_recheck());
}

QCoro::Task<bool> SyncSnapshotController::isOnline()
{
    co_return co_await m_offline.isOnline();
}

QCoro::Task<void> SyncSnapshotController::syncNow()
{
    QPointer<SyncSnapshotController> self(this);
    const bool online = co_await isOnline();
    if (!self)
        co_return;
    co_await _engine.syncNow(online);
}

QCoro::Task<void> SyncSnapshotController::_bootstrap(QString etablissementId)
{
    QPointer<SyncSnapshotController> self(this);
    co_await _engine.ensureOpen(etablissementId);
    if (!self)
        co_return;
    co_await syncNow();
    if (!self)
        co_return;
    m_timer.reset();
    m_timer = m_clock.startPeriodic(periode, [self] {
        if (self)
            velaro::lancerSansAttendre(self->syncNow());
    });
}

QCoro::Task<void> SyncSnapshotController::_recheck()
{
    QPointer<SyncSnapshotController> self(this);
    const bool online = co_await isOnline();
    if (!self)
        co_return;
    if (online) {
        co_await syncNow();
        co_return;
    }
    const std::shared_ptr<LocalDb> db = m_offline.db();
    _setState(m_snapshot.copyWith(SyncStatus::offline, db ? db->countPendingOutbox() : 0));
}

void SyncSnapshotController::synchroniser()
{
    velaro::lancerSansAttendre(syncNow());
}

QVariantList SyncSnapshotController::conflitsOuverts() const
{
    QVariantList list;
    if (const std::shared_ptr<LocalDb> db = m_offline.db()) {
        for (const QJsonObject &conflict : db->openConflicts())
            list.append(conflict.toVariantMap());
    }
    return list;
}

void SyncSnapshotController::resoudreConflit(
    const QString &conflictId, const QString &resolution, const QJSValue &rappel)
{
    velaro::lancerSansAttendre(_resoudre(conflictId, resolution, rappel));
}

QCoro::Task<void> SyncSnapshotController::_resoudre(QString conflictId, QString resolution, QJSValue rappel)
{
    QPointer<SyncSnapshotController> self(this);
    std::optional<ApiError> echec;
    try {
        co_await _engine.resolveConflict(conflictId, resolution);
    } catch (const HttpFailure &failure) {
        echec = ApiError::fromHttpFailure(failure);
    }
    if (!self)
        co_return;
    if (!echec)
        co_await syncNow();
    if (!self || !rappel.isCallable())
        co_return;
    if (!echec) {
        appeler(rappel, QJSValue(QJSValue::NullValue));
        co_return;
    }
    QJSEngine *engine = qjsEngine(this);
    if (!engine)
        co_return;
    QJSValue objet = engine->newObject();
    objet.setProperty(u"apiError"_s, true);
    objet.setProperty(u"code"_s, echec->code());
    objet.setProperty(u"message"_s, echec->message());
    objet.setProperty(u"statusCode"_s, echec->statusCode().value_or(0));
    appeler(rappel, objet);
}
