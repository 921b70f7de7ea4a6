/*
 * Collects a document as a flow of blocks and turns it into PDF bytes held in memory. Measuring
 * and painting are separate: each block is first laid out into a height and a closure that can
 * draw it at a given point, then the closures are spread over pages, and painting starts once the
 * page count is known, because the footer may show it. The header and footer are measured before
 * the body, whose area is what they leave free. Layout works in device units, while the block
 * descriptions are in points.
 */
#include "common/pdf_document.h"

#include <QBuffer>
#include <QFontDatabase>
#include <QPageLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPdfWriter>
#include <QTextLayout>

using namespace Qt::StringLiterals;
using namespace pdf_bloc;

PdfFlux &PdfFlux::texte(const QString &texte, const PdfStyle &style)
{
    m_blocs.emplace_back(Texte { texte, style });
    return *this;
}

PdfFlux &PdfFlux::espace(qreal hauteur)
{
    m_blocs.emplace_back(Espace { hauteur });
    return *this;
}

PdfFlux &PdfFlux::espaceFlexible()
{
    m_blocs.emplace_back(EspaceFlexible {});
    return *this;
}

PdfFlux &PdfFlux::filet(qreal epaisseur, const QColor &couleur)
{
    m_blocs.emplace_back(Filet { epaisseur, couleur });
    return *this;
}

PdfFlux &PdfFlux::tableau(const PdfTableau &tableau)
{
    m_blocs.emplace_back(tableau);
    return *this;
}

PdfFlux &PdfFlux::cadre(const PdfFlux &contenu, const PdfCadreStyle &style)
{
    // The frame holds its own copy of the flow, so blocks added to the original afterwards don't
    // appear in it.
    m_blocs.emplace_back(Cadre { std::make_shared<const PdfFlux>(contenu), style });
    return *this;
}

PdfFlux &PdfFlux::sautDePage()
{
    m_blocs.emplace_back(SautDePage {});
    return *this;
}

PdfFlux &PdfFlux::image(const QImage &image, qreal hauteurMax, qreal largeurMax)
{
    // A null image or an empty box adds no block at all, so a garderAvecSuivant() called next
    // marks the block before it.
    if (!image.isNull() && hauteurMax > 0 && largeurMax > 0)
        m_blocs.emplace_back(Image { image, hauteurMax, largeurMax });
    return *this;
}

PdfFlux &PdfFlux::garderAvecSuivant()
{
    if (!m_blocs.empty()) {
        // The flags are brought up to the number of blocks only when one is set. The mark applies
        // to the last block added so far, and an empty flow has nothing to mark.
        m_lies.resize(m_blocs.size());
        m_lies.back() = true;
    }
    return *this;
}

PdfDocument::PdfDocument(const QPageSize &format, const QMarginsF &marges)
    : m_format(format)
    , m_marges(marges)
{ }

std::function<PdfFlux(int, int)> PdfDocument::piedNumerote(const PdfStyle &style)
{
    // The lambda owns this aligned copy of the style, so the caller's style need not outlive it.
    PdfStyle aDroite = style;
    aDroite.alignement = Qt::AlignRight;
    return [aDroite](int page, int total) {
        PdfFlux f;
        f.texte(u"Page %1/%2"_s.arg(page).arg(total), aDroite);
        return f;
    };
}

QString PdfDocument::familleNunito()
{
    // Documents are made on the GUI thread. A failure is not remembered: a later call tries again.
    static QString famille;
    if (!famille.isEmpty())
        return famille;
    QString trouvee;
    // Both files are registered so that the bold weight has its own font to draw with. The name
    // reaches the static only after both have loaded; if the second fails, the exception leaves it
    // empty.
    for (const QString &chemin :
        { u":/assets/fonts/Nunito-Regular.ttf"_s, u":/assets/fonts/Nunito-Bold.ttf"_s }) {
        const int id = QFontDatabase::addApplicationFont(chemin);
        const QStringList familles = id < 0 ? QStringList() : QFontDatabase::applicationFontFamilies(id);
        if (familles.isEmpty())
            throw PdfErreur(u"Police introuvable\u202F: %1"_s.arg(chemin).toStdString());
        trouvee = familles.constFirst();
    }
    famille = trouvee;
    return famille;
}

namespace {

// Lays blocks out in device units (the writer's resolution); k converts points.
class Composeur {
public:
    using Peinture = std::function<void(QPainter &, QPointF)>;

    // A laid-out piece: its height in device units and the closure that draws it with its top left
    // corner at the point given. The same piece can be drawn several times, as a repeated table
    // header is.
    struct Mesure {
        qreal hauteur = 0;
        Peinture peindre;
    };

    // The pieces of one page with their positions, in drawing order.
    struct Page {
        std::vector<std::pair<QPointF, Peinture>> dessins;
    };

    Composeur(QPaintDevice *device, qreal k, const QString &famille)
        : m_device(device)
        , m_k(k)
        , m_famille(famille)
    { }

    qreal pt(qreal points) const { return points * m_k; }

    QFont police(const PdfStyle &s) const
    {
        QFont f(m_famille);
        f.setWeight(s.gras ? QFont::Bold : QFont::Normal);
        f.setPointSizeF(s.taille);
        // No shaping: ligatures ("fi" as one glyph) would make the text unsearchable and
        // unreadable to extraction; French text needs no shaping.
        f.setStyleStrategy(QFont::PreferNoShaping);
        return f;
    }

    Mesure texte(const QString &texte, const PdfStyle &style, qreal largeur) const
    {
        QString t = texte;
        // QTextLayout breaks lines at the Unicode line separator, not at a newline character.
        t.replace(u'\n', QChar::LineSeparator);
        // Laying out against the writer gives font metrics at its resolution, the unit of every
        // width here. The closure returned below shares ownership of the layout, which must live
        // until the page is painted.
        auto layout = std::make_shared<QTextLayout>(t, police(style), m_device);
        QTextOption option(style.alignement);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        const qreal interligne = pt(style.interligne);
        qreal y = 0;
        layout->beginLayout();
        for (QTextLine ligne = layout->createLine(); ligne.isValid(); ligne = layout->createLine()) {
            ligne.setLineWidth(largeur);
            // The extra spacing goes between lines only: three lines take two gaps, and a single
            // line none.
            if (y > 0)
                y += interligne;
            ligne.setPosition(QPointF(0, y));
            y += ligne.height();
        }
        layout->endLayout();
        const QColor couleur = style.couleur;
        return { y, [layout, couleur](QPainter &p, QPointF o) {
                    p.setPen(couleur);
                    layout->draw(&p, o);
                } };
    }

    // A fixed column's width is in points; a flexible one's is a share of what remains. With 500
    // units available, 100 of them fixed, shares of 1 and 3 give 100 and 300. When the fixed
    // columns already fill the table, the flexible ones get zero.
    qreal largeurColonne(const PdfTableau &t, int i, qreal largeur) const
    {
        qreal fixe = 0;
        qreal parts = 0;
        for (const PdfColonne &c : t.colonnes) {
            if (c.estFlexible)
                parts += c.largeur;
            else
                fixe += pt(c.largeur);
        }
        const PdfColonne &c = t.colonnes.at(i);
        if (!c.estFlexible)
            return pt(c.largeur);
        return parts > 0 ? std::max<qreal>(0, largeur - fixe) * c.largeur / parts : 0;
    }

    Mesure ligneTableau(
        const PdfTableau &t, const QList<PdfCellule> &cellules, qreal largeur, QColor fond) const
    {
        const QMarginsF m(pt(t.margesCellule.left()), pt(t.margesCellule.top()), pt(t.margesCellule.right()),
            pt(t.margesCellule.bottom()));
        std::vector<std::pair<qreal, Mesure>> cases; // x offset, content
        qreal x = 0;
        qreal hauteur = 0;
        for (int i = 0; i < t.colonnes.size(); ++i) {
            const qreal w = largeurColonne(t, i, largeur);
            // A row may have fewer cells than there are columns: x still advances and the place
            // stays blank. Cells beyond the last column are not drawn.
            if (i < cellules.size()) {
                Mesure contenu = texte(
                    cellules.at(i).texte, cellules.at(i).style, std::max<qreal>(0, w - m.left() - m.right()));
                hauteur = std::max(hauteur, contenu.hauteur);
                cases.emplace_back(x + m.left(), std::move(contenu));
            }
            x += w;
        }
        // The tallest cell sets the height of the row, and the others stay aligned to the top
        // padding.
        hauteur += m.top() + m.bottom();
        const qreal filet = pt(t.epaisseurFilet);
        const QColor couleurFilet = t.couleurFilet;
        const qreal haut = m.top();
        return { hauteur, [cases, largeur, hauteur, fond, filet, couleurFilet, haut](QPainter &p, QPointF o) {
                    // Body rows are passed an invalid colour and so get no background. The fill
                    // comes first because it would cover the text.
                    if (fond.isValid() && fond.alpha() > 0)
                        p.fillRect(QRectF(o, QSizeF(largeur, hauteur)), fond);
                    for (const auto &[dx, contenu] : cases)
                        contenu.peindre(p, o + QPointF(dx, haut));
                    // The rule is centred on the row's lower edge, half inside the row and half
                    // below it, and adds nothing to the row's height.
                    if (filet > 0)
                        p.fillRect(QRectF(o.x(), o.y() + hauteur - filet / 2, largeur, filet), couleurFilet);
                } };
    }

    // Height of a block laid out without page breaks (tables whole).
    qreal hauteurBloc(const Bloc &bloc, qreal largeur) const
    {
        // These sums must match what paginer() really places, since kept chains and flexible
        // spaces are decided on them.
        if (const auto *t = std::get_if<PdfTableau>(&bloc)) {
            qreal h = t->entete.isEmpty() ? 0 : ligneTableau(*t, t->entete, largeur, {}).hauteur;
            for (const auto &l : t->lignes)
                h += ligneTableau(*t, l, largeur, {}).hauteur;
            return h;
        }
        if (std::holds_alternative<EspaceFlexible>(bloc) || std::holds_alternative<SautDePage>(bloc))
            return 0;
        return atome(bloc, largeur).hauteur;
    }

    // Height of what must share a page with the blocks kept with it: a table's header and first row,
    // any other block whole.
    qreal hauteurDebut(const Bloc &bloc, qreal largeur) const
    {
        if (const auto *t = std::get_if<PdfTableau>(&bloc)) {
            qreal h = t->entete.isEmpty() ? 0 : ligneTableau(*t, t->entete, largeur, {}).hauteur;
            if (!t->lignes.isEmpty())
                h += ligneTableau(*t, t->lignes.first(), largeur, {}).hauteur;
            return h;
        }
        return hauteurBloc(bloc, largeur);
    }

    // Blocks that are placed whole: text, space, rule, framed box.
    Mesure atome(const Bloc &bloc, qreal largeur) const
    {
        if (const auto *t = std::get_if<Texte>(&bloc))
            return texte(t->texte, t->style, largeur);
        if (const auto *e = std::get_if<Espace>(&bloc))
            return { pt(e->hauteur), [](QPainter &, QPointF) {} };
        if (const auto *f = std::get_if<Filet>(&bloc)) {
            const qreal h = pt(f->epaisseur);
            const QColor c = f->couleur;
            return { h,
                [h, c, largeur](QPainter &p, QPointF o) { p.fillRect(QRectF(o, QSizeF(largeur, h)), c); } };
        }
        if (const auto *c = std::get_if<Cadre>(&bloc))
            return cadre(*c, largeur);
        if (const auto *i = std::get_if<Image>(&bloc))
            return image(*i, largeur);
        // Reached by a flexible space or a page break inside a frame, where they take no room and
        // draw nothing.
        return { 0, [](QPainter &, QPointF) {} };
    }

    Mesure image(const Image &i, qreal largeur) const
    {
        // The image fills as much of the box as its proportions allow, and a small one is enlarged
        // to do so. A 200 by 100 image in a box of 100 by 100 units is drawn at 100 by 50.
        const QSizeF taille
            = QSizeF(i.image.size())
                  .scaled(QSizeF(std::min(pt(i.largeurMax), largeur), pt(i.hauteurMax)), Qt::KeepAspectRatio);
        // Embedded at about 300 dots per inch of its printed size, not at the size it was given.
        const QSize pixels = (taille * (300.0 / 72.0) / m_k).toSize().expandedTo(QSize(1, 1));
        // At 1200 dots per inch, an image printed 72 points wide covers 1200 units and is reduced
        // to 300 pixels. A source with fewer pixels is embedded as it is, since enlarging it would
        // add size and no detail.
        const QImage dessin = i.image.width() > pixels.width() || i.image.height() > pixels.height()
            ? i.image.scaled(pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation)
            : i.image;
        return { taille.height(),
            [dessin, taille](QPainter &p, QPointF o) { p.drawImage(QRectF(o, taille), dessin); } };
    }

    Mesure cadre(const Cadre &c, qreal largeur) const
    {
        const qreal bord = pt(c.style.epaisseurBord);
        // The border takes room inside the frame's width along with the padding: 400 units with a
        // padding of 10 and a border of 1 leave 378 for the contents.
        const qreal marge = pt(c.style.marge) + bord;
        const qreal interieur = std::max<qreal>(0, largeur - 2 * marge);
        std::vector<std::pair<qreal, Peinture>> contenu;
        qreal y = 0;
        // Contents are stacked at offsets from the inner top edge, tables row by row, with no page
        // breaks. The frame becomes a single piece that paginer() moves as a whole.
        for (const Bloc &b : c.contenu->blocs()) {
            if (const auto *t = std::get_if<PdfTableau>(&b)) {
                if (!t->entete.isEmpty()) {
                    Mesure m = ligneTableau(*t, t->entete, interieur, t->fondEntete);
                    contenu.emplace_back(y, m.peindre);
                    y += m.hauteur;
                }
                for (const auto &l : t->lignes) {
                    Mesure m = ligneTableau(*t, l, interieur, {});
                    contenu.emplace_back(y, m.peindre);
                    y += m.hauteur;
                }
            } else {
                Mesure m = atome(b, interieur);
                contenu.emplace_back(y, m.peindre);
                y += m.hauteur;
            }
        }
        const qreal hauteur = y + 2 * marge;
        const PdfCadreStyle style = c.style;
        const qreal rayon = pt(style.rayon);
        return { hauteur, [=](QPainter &p, QPointF o) {
                    // A pen draws half its width on each side of the path, so the box is inset by
                    // half the border to keep the stroke within the measured size.
                    const QRectF boite(o.x() + bord / 2, o.y() + bord / 2, largeur - bord, hauteur - bord);
                    p.save();
                    p.setBrush(style.fond.isValid() && style.fond.alpha() > 0 ? QBrush(style.fond)
                                                                              : QBrush(Qt::NoBrush));
                    p.setPen(bord > 0 ? QPen(style.couleurBord, bord) : QPen(Qt::NoPen));
                    p.drawRoundedRect(boite, rayon, rayon);
                    // The frame's pen and brush are dropped before the contents are painted over
                    // the background.
                    p.restore();
                    for (const auto &[dy, peindre] : contenu)
                        peindre(p, o + QPointF(marge, marge + dy));
                } };
    }

    // Lays the body out over pages between haut and bas (device units).
    std::vector<Page> paginer(const PdfFlux &flux, qreal gauche, qreal largeur, qreal haut, qreal bas) const
    {
        // There is at least one page, even for an empty flow; fixe() relies on it when it takes
        // the first.
        std::vector<Page> pages(1);
        // The next free position on the current page. A space can push it to bas + 1, which marks
        // the page as full, so that the next piece placed opens a new one.
        qreal y = haut;
        auto nouvellePage = [&] {
            pages.emplace_back();
            y = haut;
        };
        auto poser = [&](Mesure m) {
            // The y > haut test stops a piece taller than a whole page from leaving an empty page
            // before it: it is placed at the top of a page whatever its height.
            if (y + m.hauteur > bas && y > haut)
                nouvellePage();
            pages.back().dessins.emplace_back(QPointF(gauche, y), std::move(m.peindre));
            y += m.hauteur;
        };
        const auto &blocs = flux.blocs();
        for (size_t i = 0; i < blocs.size(); ++i) {
            const Bloc &bloc = blocs[i];
            // Tested at the head of a chain only. Testing again at each link could split a chain
            // that was already found to fit.
            if (flux.lieAuSuivant(i) && (i == 0 || !flux.lieAuSuivant(i - 1))) {
                // A chain of blocks kept together: moved whole to the next page when the chain and
                // the start of the block after it do not fit on this one.
                qreal besoin = 0;
                size_t j = i;
                for (; j < blocs.size() && flux.lieAuSuivant(j); ++j)
                    besoin += hauteurBloc(blocs[j], largeur);
                if (j < blocs.size())
                    besoin += hauteurDebut(blocs[j], largeur);
                if (y + besoin > bas && y > haut)
                    nouvellePage();
            }
            if (std::holds_alternative<SautDePage>(bloc)) {
                nouvellePage();
            } else if (const auto *e = std::get_if<Espace>(&bloc)) {
                // A space that does not fit ends the page rather than opening the next one.
                y = std::min(y + pt(e->hauteur), bas + 1);
            } else if (std::holds_alternative<EspaceFlexible>(bloc)) {
                // Pushes what follows, up to the next page break, down to the bottom margin. With
                // bas at 1000, y at 400 and 150 units still to come, y moves to 850. When the rest
                // doesn't fit on this page, the space collapses to nothing. Later flexible spaces
                // count as zero, so the first one takes all the room.
                qreal reste = 0;
                for (size_t j = i + 1; j < blocs.size() && !std::holds_alternative<SautDePage>(blocs[j]); ++j)
                    reste += hauteurBloc(blocs[j], largeur);
                if (y + reste <= bas)
                    y = bas - reste;
            } else if (const auto *t = std::get_if<PdfTableau>(&bloc)) {
                std::optional<Mesure> entete;
                // Measured once, then copied for each page that repeats it.
                if (!t->entete.isEmpty())
                    entete = ligneTableau(*t, t->entete, largeur, t->fondEntete);
                bool premiere = true;
                for (const auto &l : t->lignes) {
                    Mesure ligne = ligneTableau(*t, l, largeur, {});
                    // The first row is tested together with the header, so that a header is not
                    // left alone at the foot of a page.
                    const qreal besoin = ligne.hauteur + (premiere && entete ? entete->hauteur : 0);
                    if (y + besoin > bas && y > haut) {
                        nouvellePage();
                        // The first row is left out here because the step below places its header
                        // in any case; otherwise it would be drawn twice.
                        if (!premiere && entete && t->repeterEntete)
                            poser(*entete);
                    }
                    if (premiere && entete)
                        poser(*entete);
                    poser(std::move(ligne));
                    premiere = false;
                }
                // No row was placed, so the header of an empty table is still shown.
                if (premiere && entete)
                    poser(*entete);
            } else {
                poser(atome(bloc, largeur));
            }
        }
        return pages;
    }

    // A flow drawn whole (header, footer): its height and painter.
    Mesure fixe(const PdfFlux &flux, qreal largeur) const
    {
        // The bottom is set so far away that the height of the contents doesn't cause a break; a
        // quarter of the maximum leaves room for the additions made on it. Positions start at zero
        // because the closure adds the real origin when it draws.
        std::vector<Page> pages = paginer(flux, 0, largeur, 0, std::numeric_limits<qreal>::max() / 4);
        qreal h = 0;
        // paginer() doesn't return where it stopped, so the height is added up from the blocks.
        for (const Bloc &b : flux.blocs())
            h += hauteurBloc(b, largeur);
        auto dessins
            = std::make_shared<std::vector<std::pair<QPointF, Peinture>>>(std::move(pages.front().dessins));
        return { h, [dessins](QPainter &p, QPointF o) {
                    for (const auto &[pos, peindre] : *dessins)
                        peindre(p, o + pos);
                } };
    }

private:
    QPaintDevice *m_device;
    qreal m_k;
    QString m_famille;
};

QByteArray xmp(const QString &titre, const QString &auteur)
{
    // Title and author are free text placed inside XML, where a raw "&" or "<" would break the
    // packet.
    const auto echapper = [](const QString &s) { return s.toHtmlEscaped(); };
    // Both values are given to one arg() call, which replaces them in a single pass: a title
    // containing "%2" is not filled with the author.
    const QString x = u"<?xpacket begin='' id='W5M0MpCehiHzreSzNTczkc9d'?>"
                      "<x:xmpmeta xmlns:x='adobe:ns:meta/'><rdf:RDF "
                      "xmlns:rdf='http://www.w3.org/1999/02/22-rdf-syntax-ns#'>"
                      "<rdf:Description rdf:about='' xmlns:dc='http://purl.org/dc/elements/1.1/'>"
                      "<dc:title><rdf:Alt><rdf:li xml:lang='x-default'>%1</rdf:li></rdf:Alt></dc:title>"
                      "<dc:creator><rdf:Seq><rdf:li>%2</rdf:li></rdf:Seq></dc:creator>"
                      "</rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end='w'?>"_s.arg(
                          echapper(titre), echapper(auteur));
    return x.toUtf8();
}

} // namespace

QByteArray PdfDocument::generer() const
{
    // Loaded before any output is set up, as it throws when a font is missing.
    const QString famille = familleNunito();

    QByteArray octets;
    QBuffer tampon(&octets);
    tampon.open(QIODevice::WriteOnly);
    QPdfWriter writer(&tampon);
    writer.setResolution(1200);
    writer.setPageSize(m_format);
    // The writer's own margins are zero, so that the painter's origin is the corner of the sheet.
    // The document's margins are applied by the layout below.
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Point);
    writer.setTitle(m_titre);
    writer.setCreator(u"VELARO"_s);
    // This packet takes the place of the metadata Qt would write itself, so it carries the title
    // again beside the author.
    if (!m_auteur.isEmpty())
        writer.setDocumentXmpMetadata(xmp(m_titre, m_auteur));

    // Device units per point: 1200 / 72, about 16.67, so a margin of 30 points is 500 units.
    const qreal k = writer.resolution() / 72.0;
    // The writer rounds the page to whole points (A5: 420 x 595); lay out on what it writes.
    const QSizeF page = QSizeF(writer.pageLayout().fullRectPoints().size()) * k;
    Composeur c(&writer, k, famille);

    const qreal gauche = c.pt(m_marges.left());
    const qreal largeur = page.width() - gauche - c.pt(m_marges.right());
    const qreal haut = c.pt(m_marges.top());
    const qreal bas = page.height() - c.pt(m_marges.bottom());

    // Laid out once and drawn on each page at the top margin; the body starts right below it.
    const Composeur::Mesure entete = c.fixe(m_entete, largeur);
    // The footer's height is taken from a first rendering; page numbers keep it on one line.
    const qreal hauteurPied = m_pied ? c.fixe(m_pied(1, 1), largeur).hauteur : 0;
    // The whole body is paginated before painting begins, which gives the total passed to the
    // footer.
    const std::vector<Composeur::Page> pages
        = c.paginer(m_corps, gauche, largeur, haut + entete.hauteur, bas - hauteurPied);

    QPainter p;
    if (!p.begin(&writer))
        throw PdfErreur("Impossible de créer le document PDF.");
    p.setRenderHint(QPainter::Antialiasing);
    const int total = int(pages.size());
    for (int i = 0; i < total; ++i) {
        // The writer already starts on a first page, so a new one is asked for from the second on.
        if (i > 0)
            writer.newPage();
        entete.peindre(p, QPointF(gauche, haut));
        for (const auto &[pos, peindre] : pages[size_t(i)].dessins)
            peindre(p, pos);
        if (m_pied) {
            // The footer is rebuilt for each page because its text depends on the number. It is
            // placed up from the bottom margin by its own height.
            const Composeur::Mesure pied = c.fixe(m_pied(i + 1, total), largeur);
            pied.peindre(p, QPointF(gauche, bas - pied.hauteur));
        }
    }
    // Ending the painter writes the closing part of the PDF into the buffer, so the bytes are
    // complete only after this succeeds.
    if (!p.end())
        throw PdfErreur("Impossible d’écrire le document PDF.");
    tampon.close();
    return octets;
}
