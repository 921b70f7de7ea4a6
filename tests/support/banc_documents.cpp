/*
 * Feeds documents to the application's viewer and reads back what came out, with printing and
 * saving answered by code. The three ouvrir methods hand bytes to m_io, which shows them in the
 * view last given to setAfficheur, and m_dernier keeps what the last call returned. Accepted
 * prints are directed to one PDF in the temporary folder, which pages, taillePage and memeContenu
 * can then inspect.
 */
#include "support/banc_documents.h"

#include <QApplication>
#include <QBuffer>
#include <QDialog>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPdfWriter>
#include <QPrinter>
#include <QTimer>

using namespace Qt::StringLiterals;

void PosteImpressionPdf::choisir(QPrinter &imprimante, QObject *contexte, std::function<void(bool)> fin)
{
    ++dialogues;
    imprimante.setOutputFormat(QPrinter::PdfFormat);
    imprimante.setOutputFileName(m_sortie);
    // The answer is copied now, so changing accepter later affects only the next dialog. fin runs
    // after this method has returned, and not at all if contexte is destroyed first.
    QTimer::singleShot(0, contexte, [fin = std::move(fin), accepter = accepter] { fin(accepter); });
}

bool PosteImpressionPdf::preparer(QPrinter &imprimante, const QString &nom)
{
    // An unknown name leaves the printer untouched. This path shows no dialog, so dialogues does
    // not count it.
    if (!imprimantes().contains(nom))
        return false;
    imprimante.setOutputFormat(QPrinter::PdfFormat);
    imprimante.setOutputFileName(m_sortie);
    return true;
}

void DialogueEnregistrementEnregistreur::choisir(const QString &, const QString &cheminPropose, const QString &,
    QObject *contexte, std::function<void(std::optional<QString>)> fin)
{
    proposes.append(cheminPropose);
    // Copied at the time of the request: a reponse set afterwards serves the next one.
    const QString choix = reponse;
    QTimer::singleShot(0, contexte, [fin = std::move(fin), choix] {
        fin(choix.isEmpty() ? std::nullopt : std::optional<QString>(choix));
    });
}

BancDocuments::BancDocuments(QObject *parent)
    : QObject(parent)
    , m_impression(m_dossier.filePath(u"impression.pdf"_s))
{
    m_io = std::make_unique<PdfDownloadIo>(m_opener, m_dossier.filePath(u"tmp"_s));
    m_visionneuse = std::make_unique<VisionneuseDocuments>(
        m_opener, m_impression, m_enregistrement, m_dossier.filePath(u"poste.ini"_s));
    // Each view has its own .ini file, so the two do not share what is stored there.
    m_visionneuseSysteme = std::make_unique<VisionneuseDocuments>(m_opener, m_impressionSysteme,
        m_enregistrementSysteme, m_dossier.filePath(u"poste-systeme.ini"_s));
    m_io->setAfficheur(m_visionneuse.get());
}

BancDocuments::~BancDocuments() = default;

QString BancDocuments::sortieImpression() const
{
    return m_dossier.filePath(u"impression.pdf"_s);
}

void BancDocuments::ouvrirRecu(bool apresEncaissement)
{
    QBuffer tampon;
    tampon.open(QIODevice::WriteOnly);
    {
        // The inner block matters: the painter, then the writer, must be destroyed before tampon
        // is read, because the end of the PDF is written only then.
        QPdfWriter pdf(&tampon);
        pdf.setPageSize(QPageSize(QPageSize::A5));
        // At 72 dots per inch one drawing unit is one point.
        pdf.setResolution(72);
        QPainter peintre(&pdf);
        peintre.drawText(QPointF(40, 60), u"Reçu REC-000325"_s);
        pdf.newPage();
        peintre.drawText(QPointF(40, 60), u"Page 2/2"_s);
    }
    m_dernier = m_io->openPdfBytes(tampon.data(), u"recu-REC-000325.pdf"_s, apresEncaissement);
}

void BancDocuments::ouvrirCsv()
{
    m_dernier = m_io->openPdfBytes("classe;eleve;reste\n6e A;Awa;25000\n", u"retards 6e.csv"_s);
}

// On a file that cannot be opened, dernierDocument keeps its earlier value.
bool BancDocuments::ouvrirFichier(const QString &chemin, bool apresEncaissement)
{
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return false;
    m_dernier = m_io->openPdfBytes(fichier.readAll(), QFileInfo(chemin).fileName(), apresEncaissement);
    return true;
}

int BancDocuments::pages(const QString &chemin) const
{
    QPdfDocument document;
    if (document.load(chemin) != QPdfDocument::Error::None)
        return -1;
    return document.pageCount();
}

QSizeF BancDocuments::taillePage(const QString &chemin) const
{
    QPdfDocument document;
    if (document.load(chemin) != QPdfDocument::Error::None || document.pageCount() < 1)
        return {};
    // Points to millimetres: an A5 page of 420 x 595 points gives about 148.2 x 209.9.
    return document.pagePointSize(0) * 25.4 / 72.0;
}

bool BancDocuments::memeContenu(const QString &a, const QString &b) const
{
    QFile fa(a);
    QFile fb(b);
    // A file that cannot be opened makes the answer false, even when both are missing.
    return fa.open(QIODevice::ReadOnly) && fb.open(QIODevice::ReadOnly) && fa.readAll() == fb.readAll();
}

void BancDocuments::supprimerSortie() const
{
    QFile::remove(sortieImpression());
}

void BancDocuments::afficherAvecDialoguesSysteme()
{
    m_io->setAfficheur(m_visionneuseSysteme.get());
}

bool BancDocuments::capturerDialogue(const QString &chemin) const
{
    const QList<QWidget *> fenetres = QApplication::topLevelWidgets();
    for (QWidget *fenetre : fenetres) {
        auto *dialogue = qobject_cast<QDialog *>(fenetre);
        if (!dialogue || !dialogue->isVisible())
            continue;
        // The picture is taken before reject, which hides the dialog. The dialog is cancelled even
        // if the file could not be written, and the result is then false.
        const bool ecrit = dialogue->grab().save(chemin);
        dialogue->reject();
        return ecrit;
    }
    return false;
}
