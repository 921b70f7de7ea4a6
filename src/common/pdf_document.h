#pragma once

#include <QByteArray>
#include <QColor>
#include <QImage>
#include <QList>
#include <QMarginsF>
#include <QPageSize>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <variant>
#include <vector>

// A small document builder on QPdfWriter: a page format with margins, a flow
// of blocks (text, spaces, rules, tables, framed boxes) laid out over as many
// pages as needed, a header and a footer drawn on every page. All lengths are
// PDF points; text uses the Nunito faces shipped with the application.

// Raised when a document cannot be produced (fonts missing, writer failure).
class PdfErreur : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct PdfStyle {
    qreal taille = 10;
    bool gras = false;
    QColor couleur = QColor(0x00, 0x00, 0x00);
    Qt::Alignment alignement = Qt::AlignLeft;
    qreal interligne = 0; // extra space between lines
};

struct PdfColonne {
    qreal largeur = 1; // points when fixed, share of the remaining width when flexible
    bool estFlexible = false;

    static PdfColonne fixe(qreal points) { return { points, false }; }
    static PdfColonne flexible(qreal parts) { return { parts, true }; }
};

struct PdfCellule {
    QString texte; // "\n" breaks the line
    PdfStyle style;
};

struct PdfTableau {
    QList<PdfColonne> colonnes;
    QList<PdfCellule> entete; // empty: no heading row
    QColor fondEntete = Qt::transparent;
    bool repeterEntete = false; // heading again at the top of each continued page
    QList<QList<PdfCellule>> lignes;
    qreal epaisseurFilet = 0.5; // under every row, heading included; 0: none
    QColor couleurFilet = QColor(0xE2, 0xE8, 0xF0);
    QMarginsF margesCellule = QMarginsF(4, 4, 4, 4);
};

struct PdfCadreStyle {
    qreal epaisseurBord = 1;
    QColor couleurBord = QColor(0xE2, 0xE8, 0xF0);
    QColor fond = Qt::transparent;
    qreal rayon = 0;
    qreal marge = 8; // inner space on every side
};

class PdfFlux;

namespace pdf_bloc {
struct Texte {
    QString texte;
    PdfStyle style;
};
struct Espace {
    qreal hauteur;
};
struct EspaceFlexible { };
struct Filet {
    qreal epaisseur;
    QColor couleur;
};
struct SautDePage { };
struct Image {
    QImage image;
    qreal hauteurMax;
    qreal largeurMax;
};
struct Cadre {
    std::shared_ptr<const PdfFlux> contenu;
    PdfCadreStyle style;
};
using Bloc = std::variant<Texte, Espace, EspaceFlexible, Filet, SautDePage, PdfTableau, Cadre, Image>;
} // namespace pdf_bloc

// A column of blocks, one under the other, across the text width.
class PdfFlux {
public:
    PdfFlux &texte(const QString &texte, const PdfStyle &style = {});
    PdfFlux &espace(qreal hauteur);
    // Takes whatever height is left on the page, pushing what follows to its bottom.
    PdfFlux &espaceFlexible();
    PdfFlux &filet(qreal epaisseur, const QColor &couleur);
    PdfFlux &tableau(const PdfTableau &tableau);
    // A box around other blocks; never split over two pages.
    PdfFlux &cadre(const PdfFlux &contenu, const PdfCadreStyle &style = {});
    PdfFlux &sautDePage();
    // A picture at the left, scaled to fit the given box (points) with its proportions; a null
    // image adds nothing.
    PdfFlux &image(const QImage &image, qreal hauteurMax, qreal largeurMax);
    // The block just added starts on the same page as the beginning of the next one (for a table,
    // its header and first row): a heading never ends a page alone.
    PdfFlux &garderAvecSuivant();

    const std::vector<pdf_bloc::Bloc> &blocs() const { return m_blocs; }
    bool estVide() const { return m_blocs.empty(); }
    bool lieAuSuivant(size_t i) const { return i < m_lies.size() && m_lies[i]; }

private:
    std::vector<pdf_bloc::Bloc> m_blocs;
    std::vector<bool> m_lies; // by block index: kept with the next block
};

class PdfDocument {
public:
    PdfDocument(const QPageSize &format, const QMarginsF &marges);

    void setTitre(const QString &titre) { m_titre = titre; }
    void setAuteur(const QString &auteur) { m_auteur = auteur; }

    // Drawn at the top of every page, above the body.
    PdfFlux &entete() { return m_entete; }
    PdfFlux &corps() { return m_corps; }
    // Drawn at the bottom of every page; receives the page number (from 1) and the page count.
    void setPiedDePage(std::function<PdfFlux(int page, int total)> pied) { m_pied = std::move(pied); }
    // The usual footer: "Page p/N" aligned right.
    static std::function<PdfFlux(int, int)> piedNumerote(const PdfStyle &style);

    // Lays the document out and gives the bytes of the PDF file; raises PdfErreur.
    QByteArray generer() const;

    // Registers the Nunito faces once for the process; raises PdfErreur when they cannot be loaded.
    static QString familleNunito();

private:
    QPageSize m_format;
    QMarginsF m_marges;
    QString m_titre;
    QString m_auteur;
    PdfFlux m_entete;
    PdfFlux m_corps;
    std::function<PdfFlux(int, int)> m_pied;
};
