/*
 * Keeps one user's client usable across restarts, online or offline. demarrer lets the session
 * settle, then goes through assurerSession, which signs in, chooses an establishment if needed and
 * records its id in etablissement.txt; when that fails, the recorded id is used to reopen the
 * local store. Waits go through attendreQue or short sleeps, so the event loop keeps running
 * meanwhile. The tokens are read again from their JSON file on every operation, so a new process
 * sees what the previous one saved.
 */
#include "caisse.h"

#include "core/offline/local_db.h"

#include <QCoro/QCoroTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

using namespace Qt::StringLiterals;
using namespace std::chrono_literals;

FichierSecureStore::FichierSecureStore(QString chemin)
    : m_chemin(std::move(chemin))
{ }

// A missing file, an unreadable one and content that is not a JSON object all give an empty map,
// which read() reports as an absent key.
QHash<QString, QString> FichierSecureStore::_lire() const
{
    QHash<QString, QString> valeurs;
    QFile f(m_chemin);
    if (!f.open(QIODevice::ReadOnly))
        return valeurs;
    const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
    for (auto it = o.begin(); it != o.end(); ++it)
        valeurs.insert(it.key(), it.value().toString());
    return valeurs;
}

void FichierSecureStore::_ecrire(const QHash<QString, QString> &valeurs)
{
    QJsonObject o;
    for (auto it = valeurs.begin(); it != valeurs.end(); ++it)
        o.insert(it.key(), it.value());
    QSaveFile f(m_chemin);
    // The tests short-circuit: after a failed open or write, commit() is not reached, so QSaveFile
    // drops its temporary file and the previous tokens stay in place.
    if (!f.open(QIODevice::WriteOnly) || f.write(QJsonDocument(o).toJson()) < 0 || !f.commit())
        throw SecureStoreError(u"Jetons non enregistrés : "_s + m_chemin);
}

QCoro::Task<std::optional<QString>> FichierSecureStore::read(QString key)
{
    const QHash<QString, QString> valeurs = _lire();
    const auto it = valeurs.find(key);
    if (it == valeurs.end())
        co_return std::nullopt;
    co_return *it;
}

QCoro::Task<void> FichierSecureStore::write(QString key, QString value)
{
    QHash<QString, QString> valeurs = _lire();
    valeurs.insert(key, value);
    _ecrire(valeurs);
    co_return;
}

QCoro::Task<void> FichierSecureStore::remove(QString key)
{
    QHash<QString, QString> valeurs = _lire();
    // Removing an absent key leaves the file untouched, so it cannot fail on a write.
    if (valeurs.remove(key) > 0)
        _ecrire(valeurs);
    co_return;
}

// The condition is tested before the clock: one that already holds gives true without suspending,
// even with a delay of 0. The limit is looked at between sleeps, so a wait may overrun it by about
// 40 ms.
QCoro::Task<bool> attendreQue(std::function<bool()> condition, int delaiMs)
{
    QElapsedTimer chrono;
    chrono.start();
    while (!condition()) {
        if (chrono.elapsed() > delaiMs)
            co_return false;
        co_await QCoro::sleepFor(40ms);
    }
    co_return true;
}

namespace {

QString cheminEtablissement(const QString &dossier)
{
    return dossier + u"/etablissement.txt"_s;
}

} // namespace

// Members are initialised in declaration order. paths and store read the member dossier, which
// must stay declared before them; the parameter dossier_ has already been moved from by then.
Caisse::Caisse(const QUrl &base, QString email_, QString dossier_)
    : email(std::move(email_))
    , dossier(std::move(dossier_))
    , paths(dossier)
    , store(dossier + u"/jetons.json"_s)
    , authRepository(base)
    , api(base)
    , session(
          authRepository, tokens, [this](QString id) -> QCoro::Task<void> { co_await offline.open(id); },
          [this]() -> QCoro::Task<bool> { co_return co_await offline.isOnline(); })
{
    QDir().mkpath(dossier);
    session.installerHooks(api);
    // A cashier waits a few seconds, not twenty, before the collection is kept on the desk.
    paiements.setDelaiReponse(5000ms);
}

bool Caisse::connecte() const
{
    return session.statusText() == "authenticated"_L1;
}

// The limit is checked after a failed sign-in, so at least one is attempted even with a delay of
// 0. The final wait for the store gets the full delaiMs again, so the whole call can last longer
// than delaiMs.
QCoro::Task<bool> Caisse::assurerSession(int delaiMs)
{
    QElapsedTimer chrono;
    chrono.start();
    while (!connecte()) {
        bool refuse = false;
        try {
            const QString motDePasse = u"velaro-demo"_s;
            co_await session.login(email, motDePasse);
        } catch (...) {
            // A co_await is not allowed inside a catch handler, so the failure is carried out in a
            // flag and the pause happens below.
            refuse = true;
        }
        if (refuse) {
            if (chrono.elapsed() > delaiMs)
                co_return false;
            co_await QCoro::sleepFor(200ms);
        }
    }
    if (!session.userOrEmpty().etablissementId() && !etablissementVoulu.isEmpty()) {
        bool refuse = false;
        try {
            co_await session.selectEtablissement(etablissementVoulu);
        } catch (...) {
            refuse = true;
        }
        if (refuse)
            co_return false;
    }
    // Read again here because the selection above may have changed the user's establishment.
    const std::optional<QString> etab = session.userOrEmpty().etablissementId();
    if (etab) {
        QSaveFile f(cheminEtablissement(dossier));
        // A failed write is ignored: the online session goes on, and what is lost is the id that a
        // later offline start would use.
        if (f.open(QIODevice::WriteOnly) && f.write(etab->toUtf8()) >= 0)
            f.commit();
    }
    co_return co_await attendreQue([this] { return offline.db() != nullptr; }, delaiMs);
}

QCoro::Task<bool> Caisse::demarrer(int delaiMs)
{
    // The restore started by the session's constructor settles first.
    co_await attendreQue([this] { return session.statusText() != "unknown"_L1; }, delaiMs);
    // With a store already there, a server that does not answer soon means working offline.
    const bool magasinConnu = QFile::exists(cheminEtablissement(dossier));
    // With delaiMs at 15000, a known store brings the sign-in limit down to 3000 ms; a caller
    // asking for less than 3000 keeps its own limit.
    const int delaiSession = magasinConnu ? qMin(delaiMs, 3000) : delaiMs;
    if (co_await assurerSession(delaiSession)) {
        // The first sync of a new store fills it (the students to collect for).
        co_await attendreQue([this] { return sync.hasLastSyncAt(); }, delaiMs);
        // The outcome of the wait above is not looked at: a first sync that is still running after
        // delaiMs does not make the start fail.
        co_return true;
    }
    QFile f(cheminEtablissement(dossier));
    if (!f.open(QIODevice::ReadOnly))
        co_return false;
    try {
        offline.openNow(QString::fromUtf8(f.readAll()).trimmed());
    } catch (...) {
        co_return false;
    }
    co_return offline.db() != nullptr;
}
