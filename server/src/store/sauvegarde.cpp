#include "store/sauvegarde.h"

#include "common/database.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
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
            (u"Base endommagée (%1) : %2"_s.arg(chemin, resultat)).toStdString());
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

// The copy holds password hashes and the families' data: readable by its owner only, whatever the
// umask of the shell or timer that runs the backup. O_EXCL: never over an existing file, even one
// that appeared after the check.
void creerCopieVide(const QString &chemin)
{
    const int fd = ::open(QFile::encodeName(chemin).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0) {
        const int erreur = errno;
        if (erreur == EEXIST)
            throw std::runtime_error(
                QString(u"Le fichier de sauvegarde existe déjà : "_s + chemin).toStdString());
        throw std::runtime_error(QString(u"Impossible de créer la sauvegarde "_s + chemin + u" : "_s
            + QString::fromLocal8Bit(std::strerror(erreur))).toStdString());
    }
    ::close(fd);
}

void exigerFichier(const QString &chemin)
{
    if (!QFileInfo(chemin).isFile())
        throw std::runtime_error(QString(u"Fichier introuvable : "_s + chemin).toStdString());
}

} // namespace

void sauvegarderBase(const QString &source, const QString &destination)
{
    exigerFichier(source);
    Database depuis(source);
    depuis.execScript("PRAGMA busy_timeout = 5000;");
    creerCopieVide(destination);
    try {
        Database vers(destination);
        copier(depuis, vers);
        // The copy stands alone: no WAL file beside it.
        vers.execScript("PRAGMA journal_mode = DELETE;");
        verifierIntegrite(vers, destination);
    } catch (...) {
        // No half-made copy left to be mistaken for a good one (nor to block the next attempt).
        QFile::remove(destination);
        throw;
    }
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
