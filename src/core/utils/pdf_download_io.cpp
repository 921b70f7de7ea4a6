/*
 * Writes a document's bytes to a new file in a private temporary folder, then shows it in the
 * attached view or through the desktop. The path is built level by level: the user's folder, the
 * run's folder given by the registry, a random folder, then the cleaned name. The registry is
 * created with the first document and is what `nettoyer` later relies on. Failures while writing
 * or showing are raised as DocumentErreur, while sweeping and removing swallow an unusable folder.
 */
#include "core/utils/pdf_download_io.h"
#include "core/utils/registre_documents.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>
#endif

using namespace Qt::StringLiterals;

DocumentErreur::DocumentErreur(const QString &message)
    : std::runtime_error(message.toStdString())
    , m_message(message)
{ }

AfficheurDocuments::~AfficheurDocuments() = default;

PdfDownloadIo::PdfDownloadIo(DocumentOpener &opener, QString dossierTemporaire)
    : m_opener(opener)
    , m_dossierTemporaire(std::move(dossierTemporaire))
{ }

PdfDownloadIo::~PdfDownloadIo() = default;

// "reçu n° 12.pdf" becomes "re_u_n_12.pdf". Slashes are replaced too, so the result is one file
// name and cannot lead into another folder.
QString PdfDownloadIo::nettoyerNom(const QString &nom)
{
    static const QRegularExpression interdits(u"[^A-Za-z0-9_.\\-]+"_s);
    QString propre = nom;
    propre.replace(interdits, u"_"_s);
    // "." and ".." would name a folder, not a file.
    if (propre.isEmpty() || propre == u"."_s || propre == u".."_s)
        propre = u"document"_s;
    return propre;
}

namespace {

const QString kDossierNonSur = u"Le dossier temporaire des documents n’est pas utilisable."_s;

QString aleatoire()
{
    quint64 valeurs[2];
    QRandomGenerator::system()->fillRange(valeurs);
    // Each 64-bit value is padded to 16 hexadecimal digits, so the name always has 32 characters.
    return u"%1%2"_s.arg(valeurs[0], 16, 16, QChar(u'0')).arg(valeurs[1], 16, 16, QChar(u'0'));
}

#ifdef Q_OS_UNIX
// The folder must be ours, a real folder (not a link), and closed to everyone else.
void verifierDossierPrive(const QString &chemin)
{
    const QByteArray natif = QFile::encodeName(chemin);
    // An existing entry is accepted at this point only because the checks below decide whether it
    // can be used.
    if (::mkdir(natif.constData(), 0700) != 0 && errno != EEXIST)
        throw DocumentErreur(kDossierNonSur);
    struct stat st { };
    // lstat describes a link itself instead of its target, so a link to a folder fails the S_ISDIR
    // test. The owner is checked before the mode is changed.
    if (::lstat(natif.constData(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        throw DocumentErreur(kDossierNonSur);
    // 077 selects the group's and others' bits: a folder of mode 0755 leaves 055 and is closed to
    // 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(natif.constData(), 0700) != 0)
        throw DocumentErreur(kDossierNonSur);
}
#endif

} // namespace

QString PdfDownloadIo::dossierPrive() const
{
    if (m_dossierTemporaire.isEmpty() || !QDir().mkpath(m_dossierTemporaire))
        throw DocumentErreur(kDossierNonSur);
#ifdef Q_OS_UNIX
    // The user's number in the name lets several accounts share the same temporary folder.
    const QString chemin = QDir(m_dossierTemporaire).filePath(u"velaro-%1"_s.arg(::geteuid()));
    verifierDossierPrive(chemin);
#else
    // The temporary folder is already per user on the other desktops.
    const QString chemin = QDir(m_dossierTemporaire).filePath(u"velaro-documents"_s);
    if (!QDir().mkpath(chemin))
        throw DocumentErreur(kDossierNonSur);
#endif
    return chemin;
}

void PdfDownloadIo::balayerRestes() const
{
    try {
        RegistreDocumentsTemporaires::balayerRestes(dossierPrive());
    } catch (const DocumentErreur &) {
        // Nothing to sweep in a folder that cannot be used.
    }
}

void PdfDownloadIo::nettoyer()
{
    // Without a registry no document was written in this run, so there is nothing to remove.
    if (m_registre)
        m_registre->nettoyer();
}

QString PdfDownloadIo::openPdfBytes(const QByteArray &octets, const QString &nomFichier, bool recuApresEncaissement)
{
    const QString prive = dossierPrive();
    if (!m_registre)
        m_registre = std::make_unique<RegistreDocumentsTemporaires>(prive);
    const QString session = m_registre->dossierSession();
    if (session.isEmpty())
        throw DocumentErreur(kDossierNonSur);

    // A fresh folder with an unforeseeable name keeps the file's own name readable in the viewer.
    QString dossier;
    // mkdir fails on a name already in use, so the folder kept is one just created here. Another
    // name is tried up to eight times before giving up.
    for (int essai = 0; essai < 8 && dossier.isEmpty(); ++essai) {
        const QString candidat = QDir(session).filePath(aleatoire());
        if (QDir().mkdir(candidat, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner))
            dossier = candidat;
    }
    if (dossier.isEmpty())
        throw DocumentErreur(kDossierNonSur);

    const QString nom = nettoyerNom(nomFichier);
    const QString chemin = QDir(dossier).filePath(nom);
    QFile fichier(chemin);
    // NewOnly refuses an existing file, and the owner-only permissions apply from its creation.
    // Each step runs only if the one before succeeded, and a write shorter than the data, as on a
    // full disk, counts as a failure.
    const bool ecrit
        = fichier.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFile::ReadOwner | QFile::WriteOwner)
        && fichier.write(octets) == octets.size() && fichier.flush()
#ifdef Q_OS_UNIX
        && ::fsync(fichier.handle()) == 0
#endif
        ;
    // Closed before it is shown or removed, since some systems refuse to remove an open file.
    fichier.close();
    if (!ecrit) {
        QFile::remove(chemin);
        QDir(dossier).removeRecursively();
        throw DocumentErreur(u"Impossible d’enregistrer le document «\u202F%1\u202F»."_s.arg(nom));
    }
    // Registered before it is shown, so the registry knows the file even when opening it fails
    // below.
    m_registre->inscrire(chemin);
    // An attached view takes the document in place of the desktop. The pointer is not owned: the
    // view must stay alive while it is set here.
    if (m_afficheur) {
        m_afficheur->afficher(chemin, nom, recuApresEncaissement);
        return chemin;
    }
    if (!m_opener.ouvrir(chemin))
        throw DocumentErreur(
            u"Impossible d’ouvrir le document «\u202F%1\u202F»\u202F: aucune application n’est disponible."_s.arg(nom));
    return chemin;
}

void PdfDownloadIo::retirer(const QString &chemin) const
{
    if (chemin.isEmpty())
        return;
    QString prive;
    try {
        prive = QFileInfo(dossierPrive()).canonicalFilePath();
    } catch (const DocumentErreur &) {
        return;
    }
    // Only a file of one of our own document folders: <private folder>/<run>/<random>/<name>.
    const QFileInfo fichier(chemin);
    // Canonical paths resolve links and "..", so the comparison is between real folders. For
    // <private>/run/abc/x.pdf, this is <private>/run/abc, and two levels up is the private folder,
    // so removal goes ahead. A file directly in the run's folder ends one level too high and is
    // left alone.
    const QString dossier = fichier.absoluteDir().canonicalPath();
    if (prive.isEmpty() || dossier.isEmpty() || QFileInfo(QFileInfo(dossier).dir().canonicalPath()).dir().canonicalPath() != prive
        || fichier.isSymLink())
        return;
    QFile::remove(fichier.absoluteFilePath());
    // Takes the whole random folder, which was created for this one document.
    QDir(dossier).removeRecursively();
}
