/*
 * Opens files and addresses with the desktop's default program, and tells whether such a program
 * exists for a type of file. On Unix desktops other than macOS it relies on the xdg-open and
 * xdg-mime commands; elsewhere it goes through Qt or simply answers yes. Opening does not check
 * `disponible` first, so a caller that wants to know beforehand has to ask.
 */
#include "core/utils/document_opener.h"

#include <QDesktopServices>
#include <QMimeDatabase>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>

using namespace Qt::StringLiterals;

DocumentOpener::~DocumentOpener() = default;

bool DocumentOpener::disponible(const QString &)
{
    return true;
}

bool DesktopDocumentOpener::disponible(const QString &chemin)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // The answer depends on the MIME type alone, so it is kept per type, yes or no, and xdg-mime
    // runs once for a type during this object's life.
    const QString type = QMimeDatabase().mimeTypeForFile(chemin).name();
    if (const auto connu = m_disponibles.constFind(type); connu != m_disponibles.cend())
        return *connu;
    bool reponse = false;
    const QString xdgMime = QStandardPaths::findExecutable(u"xdg-mime"_s);
    if (!xdgMime.isEmpty()) {
        QProcess requete;
        requete.start(xdgMime, { u"query"_s, u"default"_s, type });
        // Blocks the caller for up to three seconds. An exit code of 0 is not enough: xdg-mime
        // prints nothing when no default program is set, so an empty output counts as no.
        reponse = requete.waitForFinished(3000) && requete.exitCode() == 0
            && !requete.readAllStandardOutput().trimmed().isEmpty();
    }
    m_disponibles.insert(type, reponse);
    return reponse;
#else
    Q_UNUSED(chemin);
    return true;
#endif
}

bool ouvrirAvecLeBureau(const QUrl &adresse)
{
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    // QDesktopServices prints the address when it finds no launcher, and xdg-open prints it on
    // its error output when no program answers: the launcher runs here with its output dropped.
    const QString lanceur = QStandardPaths::findExecutable(u"xdg-open"_s);
    if (lanceur.isEmpty())
        return false;
    QProcess processus;
    processus.setProgram(lanceur);
    // The encoded address goes as a single argument with no shell in between, so spaces or quotes
    // in it cannot split it.
    processus.setArguments({ QString::fromUtf8(adresse.toEncoded()) });
    processus.setStandardInputFile(QProcess::nullDevice());
    processus.setStandardOutputFile(QProcess::nullDevice());
    processus.setStandardErrorFile(QProcess::nullDevice());
    // True means that xdg-open started, not that a program showed the address.
    return processus.startDetached();
#else
    return QDesktopServices::openUrl(adresse);
#endif
}

bool DesktopDocumentOpener::ouvrir(const QString &chemin)
{
    return ouvrirAvecLeBureau(QUrl::fromLocalFile(chemin));
}
