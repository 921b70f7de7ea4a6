#include "store/sauvegarde.h"

#include "common/database.h"

#include <QFileInfo>

#include <sqlite3.h>

#include <stdexcept>

using namespace Qt::StringLiterals;

namespace velaro::server {

namespace {

void verifierIntegrite(Database &db, const QString &chemin)
{
    Statement verification(db, "PRAGMA integrity_check");
    const QString resultat = verification.step() ? verification.columnText(0) : QString();
    if (resultat != u"ok"_s)
        throw std::runtime_error(
            (u"Base endommagée (%1) : %2"_s.arg(chemin, resultat)).toStdString());
}

// Copies every page of `depuis` into `vers`, retrying while a writer holds the lock.
void copier(Database &depuis, Database &vers)
{
    sqlite3_backup *copie = sqlite3_backup_init(vers.handle(), "main", depuis.handle(), "main");
    if (!copie)
        throw SqliteError(sqlite3_errcode(vers.handle()), QString::fromUtf8(sqlite3_errmsg(vers.handle())));
    int rc = SQLITE_OK;
    do {
        // A few hundred pages at a time, so that the server's writers are never held up for long.
        rc = sqlite3_backup_step(copie, 256);
        if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
            sqlite3_sleep(20);
    } while (rc == SQLITE_OK || rc == SQLITE_BUSY || rc == SQLITE_LOCKED);
    sqlite3_backup_finish(copie);
    if (rc != SQLITE_DONE)
        throw SqliteError(rc, QString::fromUtf8(sqlite3_errstr(rc)));
}

void exigerFichier(const QString &chemin)
{
    if (!QFileInfo(chemin).isFile())
        throw std::runtime_error(QString(u"Fichier introuvable : "_s + chemin).toStdString());
}

} // namespace

void sauvegarderBase(const QString &source, const QString &destination)
{
    exigerFichier(source);
    if (QFileInfo::exists(destination))
        throw std::runtime_error(
            QString(u"Le fichier de sauvegarde existe déjà : "_s + destination).toStdString());
    Database depuis(source);
    depuis.execScript("PRAGMA busy_timeout = 5000;");
    Database vers(destination);
    copier(depuis, vers);
    // The copy stands alone: no WAL file beside it.
    vers.execScript("PRAGMA journal_mode = DELETE;");
    verifierIntegrite(vers, destination);
}

void restaurerBase(const QString &copie, const QString &destination)
{
    exigerFichier(copie);
    Database depuis(copie);
    verifierIntegrite(depuis, copie);
    Database vers(destination);
    vers.execScript("PRAGMA busy_timeout = 5000;");
    copier(depuis, vers);
    verifierIntegrite(vers, destination);
}

} // namespace velaro::server
