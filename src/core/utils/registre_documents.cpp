/*
 * Gives one run of the program a randomly named session folder inside a private folder, with a
 * lock file beside it, and clears both away. The folder is made on first request and its path
 * reused until a cleanup, which the destructor also triggers. A separate static sweep handles
 * leftovers in the same private folder: it deletes a session folder only after taking its lock.
 * Both sides depend on the same naming rule, folder path plus lock suffix.
 */
#include "core/utils/registre_documents.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>

using namespace Qt::StringLiterals;

namespace {

const QString kPrefixe = u"session-"_s;
const QString kSuffixeVerrou = u".lock"_s;

QString aleatoire()
{
    quint64 valeurs[2];
    QRandomGenerator::system()->fillRange(valeurs);
    // Each 64-bit value is padded with zeros to 16 hexadecimal digits, so the name part always has
    // 32 characters: a value of 255 becomes fourteen zeros followed by "ff".
    return u"%1%2"_s.arg(valeurs[0], 16, 16, QChar(u'0')).arg(valeurs[1], 16, 16, QChar(u'0'));
}

} // namespace

RegistreDocumentsTemporaires::RegistreDocumentsTemporaires(QString dossierPrive)
    : m_dossierPrive(std::move(dossierPrive))
{ }

RegistreDocumentsTemporaires::~RegistreDocumentsTemporaires()
{
    nettoyer();
}

QString RegistreDocumentsTemporaires::dossierSession()
{
    if (!m_dossierSession.isEmpty())
        return m_dossierSession;
    // A taken lock or a failed mkdir leads to another random name, up to eight times. When mkdir
    // fails, the local lock is destroyed at the end of the pass, which releases it before the next
    // try.
    for (int essai = 0; essai < 8; ++essai) {
        const QString candidat = QDir(m_dossierPrive).filePath(kPrefixe + aleatoire());
        auto verrou = std::make_unique<QLockFile>(candidat + kSuffixeVerrou);
        // The lock first: a sweep from another start never sees this folder without its lock.
        if (!verrou->tryLock(0))
            continue;
        if (QDir().mkdir(candidat, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner)) {
            // The lock must move into the member, or it would be released on return while the
            // folder is still in use.
            m_verrou = std::move(verrou);
            m_dossierSession = candidat;
            return m_dossierSession;
        }
    }
    return {};
}

void RegistreDocumentsTemporaires::inscrire(const QString &chemin)
{
    if (!m_documents.contains(chemin))
        m_documents.append(chemin);
}

void RegistreDocumentsTemporaires::nettoyer()
{
    // Recorded files are removed by their own path first, so one recorded outside the session
    // folder goes as well. The lock is released last, after the folder has been removed.
    for (const QString &chemin : std::as_const(m_documents))
        QFile::remove(chemin);
    m_documents.clear();
    if (!m_dossierSession.isEmpty())
        QDir(m_dossierSession).removeRecursively();
    // With the path empty, a later dossierSession() starts again with a new folder and lock.
    m_dossierSession.clear();
    // Unlocking removes the lock file.
    m_verrou.reset();
}

int RegistreDocumentsTemporaires::balayerRestes(const QString &dossierPrive)
{
    const QDir prive(dossierPrive);
    // An empty path must stop here, because QDir reads it as the current directory and the sweep
    // would then delete from there.
    if (dossierPrive.isEmpty() || !prive.exists())
        return 0;
    int retires = 0;
    const QFileInfoList entrees
        = prive.entryInfoList(QDir::Dirs | QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
    for (const QFileInfo &info : entrees) {
        // Lock files are left for the second pass; removing them here would take away the marker
        // the folder check relies on.
        if (info.fileName().endsWith(kSuffixeVerrou) && info.isFile())
            continue;
        // isDir() follows links, so the link test comes first: a link to a folder is removed
        // itself and its target is not entered.
        if (info.isSymLink() || !info.isDir()) {
            QFile::remove(info.absoluteFilePath());
            ++retires;
            continue;
        }
        // A folder of a run still going keeps its lock; a lock left by a dead process is stale
        // and tryLock takes it over. Folders without a lock come from older versions.
        QLockFile verrou(info.absoluteFilePath() + kSuffixeVerrou);
        if (!verrou.tryLock(0))
            continue;
        // The lock is held during the removal and released, with its file, when it goes out of
        // scope at the end of the pass.
        QDir(info.absoluteFilePath()).removeRecursively();
        ++retires;
    }
    // Locks whose folder is gone.
    const QFileInfoList verrous = prive.entryInfoList({ u"*"_s + kSuffixeVerrou }, QDir::Files | QDir::Hidden);
    for (const QFileInfo &info : verrous) {
        // For example "session-ab.lock" loses its five last characters and gives "session-ab", the
        // folder it belonged to.
        const QString dossier = info.absoluteFilePath().chopped(kSuffixeVerrou.size());
        if (QFileInfo::exists(dossier))
            continue;
        QLockFile verrou(info.absoluteFilePath());
        // The file is deleted through the lock itself: taking it and then unlocking removes it. A
        // lock that cannot be taken stays, as when another start has locked its name but not yet
        // made the folder.
        if (verrou.tryLock(0))
            verrou.unlock();
    }
    return retires;
}
