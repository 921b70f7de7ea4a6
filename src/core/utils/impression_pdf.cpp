/*
 * Prints a PDF by rendering each page to an image and drawing that image over the printer's sheet.
 * The page layout is set before the painter starts, then again before each new page, because a
 * sheet takes the layout in force when it begins. The first failure ends the job and comes back as
 * a message for the user.
 */
#include "core/utils/impression_pdf.h"

#include <QFileInfo>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfDocument>
#include <QPrinter>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Drawn at the printer's resolution, up to this: an A4 page at 300 dpi is already a 35 MB image.
constexpr int kResolutionMax = 300;

// A size within a few points of a standard format is taken as that format: a page of 595 x 842
// points becomes a portrait A4 with no margins.
QPageLayout miseEnPage(const QSizeF &points)
{
    const QPageSize taille(points, QPageSize::Point, QString(), QPageSize::FuzzyMatch);
    const auto orientation = points.width() > points.height() ? QPageLayout::Landscape : QPageLayout::Portrait;
    return QPageLayout(taille, orientation, QMarginsF());
}

} // namespace

QString imprimerPdf(const QString &chemin, QPrinter &imprimante)
{
    QPdfDocument document;
    if (document.load(chemin) != QPdfDocument::Error::None || document.pageCount() < 1)
        return u"Le document ne peut pas être lu pour l’impression."_s;

    imprimante.setFullPage(true);
    imprimante.setPageLayout(miseEnPage(document.pagePointSize(0)));
    imprimante.setDocName(QFileInfo(chemin).fileName());
    QPainter peintre;
    if (!peintre.begin(&imprimante))
        return u"L’imprimante n’a pas pu démarrer l’impression."_s;

    // This caps only the rendered image. The printer keeps its own resolution, which the drawing
    // below uses for the sheet's size.
    const int resolution = std::min(imprimante.resolution(), kResolutionMax);
    for (int page = 0; page < document.pageCount(); ++page) {
        const QSizeF points = document.pagePointSize(page);
        if (page > 0) {
            imprimante.setPageLayout(miseEnPage(points));
            if (!imprimante.newPage()) {
                peintre.end();
                return u"L’impression s’est arrêtée à la page %1."_s.arg(page + 1);
            }
        }
        // PDF points are 1/72 inch: an A5 page of 420 x 595 points at 300 dpi gives 1750 x 2479
        // pixels.
        const QSize pixels = (points * resolution / 72.0).toSize();
        const QImage image = document.render(page, pixels);
        if (image.isNull()) {
            // The job is ended, not aborted, so the pages drawn before this one stay in it. Page
            // numbers in messages count from 1.
            peintre.end();
            return u"La page %1 du document n’a pas pu être préparée."_s.arg(page + 1);
        }
        const QRectF feuille = imprimante.pageLayout().fullRectPixels(imprimante.resolution());
        // The image is stretched to the sheet: on a 600 dpi printer, a page rendered at 300 dpi is
        // drawn at twice its pixel size.
        peintre.drawImage(QRectF(QPointF(0, 0), feuille.size()), image);
    }
    if (!peintre.end())
        return u"L’impression n’a pas pu être terminée."_s;
    return {};
}
