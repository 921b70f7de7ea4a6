/*
 * Holds the document being shown and carries out printing, saving a copy and opening it in another
 * program. Showing a document resets the state, then a PDF is displayed and possibly printed at
 * once, while another file goes straight to the save dialog. The print and save dialogs answer
 * through callbacks, so each request remembers a generation number that showing or closing a
 * document increases; an answer with an old number changes nothing but the busy flag. That flag is
 * shared by both dialogs, so one cannot be started while the other is pending. Results reach the
 * interface through signals, and the device's choices are kept in an INI file.
 */
#include "core/utils/visionneuse_documents.h"

#include "core/utils/dialogues_documents.h"
#include "core/utils/document_opener.h"
#include "core/utils/impression_pdf.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QPrinter>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>

using namespace Qt::StringLiterals;

namespace {

const QString kCleAutomatique = u"impression/recuAutomatique"_s;
const QString kCleImprimante = u"impression/imprimanteRecu"_s;
const QString kCleDossier = u"documents/dernierDossier"_s;

bool commenceParPdf(const QString &chemin)
{
    QFile fichier(chemin);
    // The type is decided by the first five bytes, not by the file name. A file that cannot be
    // opened or is shorter than that counts as not being a PDF.
    return fichier.open(QIODevice::ReadOnly) && fichier.read(5) == "%PDF-";
}

} // namespace

VisionneuseDocuments::VisionneuseDocuments(DocumentOpener &opener, PosteImpression &impression,
    DialogueEnregistrement &enregistrement, const QString &fichierReglages, QObject *parent)
    : QObject(parent)
    , m_opener(opener)
    , m_impression(impression)
    , m_enregistrement(enregistrement)
    , m_reglages(std::make_unique<QSettings>(fichierReglages, QSettings::IniFormat))
{ }

VisionneuseDocuments::~VisionneuseDocuments() = default;

QUrl VisionneuseDocuments::source() const
{
    // A file that is not a PDF gives an empty URL even when a path is set, so the view is never
    // asked to render it.
    return m_chemin.isEmpty() || !m_estPdf ? QUrl() : QUrl::fromLocalFile(m_chemin);
}

bool VisionneuseDocuments::impressionAutomatique() const
{
    return m_reglages->value(kCleAutomatique, false).toBool();
}

void VisionneuseDocuments::setImpressionAutomatique(bool actif)
{
    // An unchanged value neither rewrites the file nor emits the signal, which also stops a
    // two-way binding from looping.
    if (actif == impressionAutomatique())
        return;
    m_reglages->setValue(kCleAutomatique, actif);
    // Writes the setting out now, without waiting for QSettings to do it later.
    m_reglages->sync();
    emit reglagesChanged();
}

QString VisionneuseDocuments::imprimanteRecu() const
{
    return m_reglages->value(kCleImprimante).toString();
}

void VisionneuseDocuments::setImprimanteRecu(const QString &nom)
{
    if (nom == imprimanteRecu())
        return;
    m_reglages->setValue(kCleImprimante, nom);
    m_reglages->sync();
    emit reglagesChanged();
}

QStringList VisionneuseDocuments::imprimantes() const
{
    return m_impression.imprimantes();
}

QString VisionneuseDocuments::dernierDossier() const
{
    const QString dossier = m_reglages->value(kCleDossier).toString();
    // The remembered folder may have been deleted or be on a drive that is no longer attached, so
    // it is used only if it still exists.
    if (!dossier.isEmpty() && QFileInfo(dossier).isDir())
        return dossier;
    // A desktop without a documents folder (a fresh account) gets the home folder.
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return QFileInfo(documents).isDir() ? documents : QDir::homePath();
}

void VisionneuseDocuments::afficher(const QString &chemin, const QString &nomFichier, bool recuApresEncaissement)
{
    // A dialog still up for the previous document keeps its printer and its busy mark: its answer
    // is dropped (generation), and it clears them.
    ++m_generation;
    m_chemin = chemin;
    m_nomFichier = nomFichier;
    m_estPdf = commenceParPdf(chemin);
    m_estRecu = recuApresEncaissement;
    m_enregistreSous.clear();
    m_ouvrirAvecDisponible = m_opener.disponible(chemin);
    _setMessage({});

    if (!m_estPdf) {
        // Nothing to show: the file goes where the user says first.
        m_ouverte = false;
        emit documentChanged();
        enregistrer();
        return;
    }
    m_ouverte = true;
    // Emitted before any automatic printing, so the receipt is on screen even when the printer
    // cannot be prepared.
    emit documentChanged();

    if (recuApresEncaissement && impressionAutomatique()) {
        const QString nom = imprimanteRecu();
        QPrinter imprimante(QPrinter::HighResolution);
        if (!m_impression.preparer(imprimante, nom)) {
            emit echec(nom.isEmpty()
                    ? u"Aucune imprimante n’est choisie pour les reçus : imprimez avec « Imprimer »."_s
                    : u"L’imprimante « %1 » n’est plus disponible sur ce poste : imprimez avec « Imprimer »."_s.arg(nom));
            return;
        }
        // False: the printer came from the settings, so there is nothing new to remember.
        _imprimerSur(imprimante, false);
    }
}

void VisionneuseDocuments::imprimer()
{
    if (!m_ouverte || !m_estPdf || m_occupe)
        return;
    // The printer is a member because the dialog answers through a callback, when a local object
    // could already be gone.
    m_imprimante = std::make_unique<QPrinter>(QPrinter::HighResolution);
    // Preselects the receipt printer. The result is not checked, since the user still chooses in
    // the dialog.
    if (m_estRecu && !imprimanteRecu().isEmpty())
        m_impression.preparer(*m_imprimante, imprimanteRecu());
    _setOccupe(true);
    const int generation = m_generation;
    m_impression.choisir(*m_imprimante, this, [this, generation](bool accepte) {
        // The busy mark is cleared before the generation is compared, so a dropped answer still
        // makes the actions available again.
        _setOccupe(false);
        if (accepte && generation == m_generation && m_imprimante)
            _imprimerSur(*m_imprimante, true);
        // Released on every answer, accepted or not, and only after printing has finished using
        // it.
        m_imprimante.reset();
    });
}

void VisionneuseDocuments::_imprimerSur(QPrinter &imprimante, bool memoriser)
{
    const QString erreur = imprimerPdf(m_chemin, imprimante);
    if (!erreur.isEmpty()) {
        emit echec(erreur);
        return;
    }
    // Output to a file has another format, so it is not treated as a real printer: it gets the
    // general message and is not remembered for receipts.
    const bool papier = imprimante.outputFormat() == QPrinter::NativeFormat && !imprimante.printerName().isEmpty();
    // The printer chosen for a receipt is the one automatic printing uses.
    if (memoriser && m_estRecu && papier)
        setImprimanteRecu(imprimante.printerName());
    const QString texte = papier ? u"Document envoyé à l’imprimante « %1 »."_s.arg(imprimante.printerName())
                                 : u"Document imprimé."_s;
    _setMessage(texte);
    // Emitted even when the text equals the last one, where _setMessage() stays silent, so a
    // second print on the same printer is still announced.
    emit succes(texte);
}

void VisionneuseDocuments::enregistrer()
{
    if (m_chemin.isEmpty() || m_occupe)
        return;
    const QString propose = QDir(dernierDossier()).filePath(m_nomFichier);
    const QString filtre = m_estPdf ? u"Documents PDF (*.pdf)"_s : u"Fichiers CSV (*.csv)"_s;
    _setOccupe(true);
    const int generation = m_generation;
    m_enregistrement.choisir(u"Enregistrer sous"_s, propose, filtre, this,
        [this, generation](std::optional<QString> choix) {
            _setOccupe(false);
            // A cancelled dialog gives no value. The generation check also guarantees that
            // m_chemin is still the file the dialog was opened for.
            if (generation != m_generation || !choix || choix->isEmpty())
                return;
            QFile source(m_chemin);
            // QSaveFile writes to a temporary file and replaces the target only on commit, so a
            // failed write leaves an existing file of that name as it was.
            QSaveFile cible(*choix);
            // The steps run in this order and stop at the first failure, commit included, so
            // success is announced only once the copy is in place.
            const bool ecrit = source.open(QIODevice::ReadOnly) && cible.open(QIODevice::WriteOnly)
                && cible.write(source.readAll()) >= 0 && cible.commit();
            if (!ecrit) {
                emit echec(u"Impossible d’enregistrer « %1 » : le dossier n’accepte pas le fichier."_s.arg(
                    QFileInfo(*choix).fileName()));
                return;
            }
            m_reglages->setValue(kCleDossier, QFileInfo(*choix).absolutePath());
            m_reglages->sync();
            m_enregistreSous = *choix;
            if (!m_estPdf) {
                // Asked again for the saved copy, because that is the file ouvrirAvec() will now
                // open.
                m_ouvrirAvecDisponible = m_opener.disponible(*choix);
                m_ouverte = true;
            }
            emit documentChanged();
            const QString texte = u"Fichier enregistré : %1"_s.arg(QDir::toNativeSeparators(*choix));
            _setMessage(texte);
            emit succes(texte);
        });
}

void VisionneuseDocuments::ouvrirAvec()
{
    const QString chemin = m_enregistreSous.isEmpty() ? m_chemin : m_enregistreSous;
    if (chemin.isEmpty())
        return;
    if (!m_opener.ouvrir(chemin))
        emit echec(u"Aucune application n’est disponible pour ouvrir « %1 »."_s.arg(QFileInfo(chemin).fileName()));
}

void VisionneuseDocuments::fermer()
{
    // Makes any dialog still open answer for an old generation. The busy flag is left alone: that
    // dialog's callback clears it.
    ++m_generation;
    m_ouverte = false;
    m_chemin.clear();
    m_nomFichier.clear();
    m_estPdf = false;
    m_estRecu = false;
    m_enregistreSous.clear();
    m_ouvrirAvecDisponible = false;
    _setMessage({});
    emit documentChanged();
}

void VisionneuseDocuments::_setMessage(const QString &message)
{
    if (message == m_message)
        return;
    m_message = message;
    emit messageChanged();
}

void VisionneuseDocuments::_setOccupe(bool occupe)
{
    if (occupe == m_occupe)
        return;
    m_occupe = occupe;
    emit occupeChanged();
}
