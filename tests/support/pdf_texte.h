#pragma once

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

// Reading produced PDF documents back with poppler's command-line tools.
namespace pdf_texte {

// One word with its box in points (origin at the page's top left), pages from 1.
struct Mot {
    int page = 0;
    QString texte;
    double xMin = 0, yMin = 0, xMax = 0, yMax = 0;
};

// pdftotext gives a narrow no-break space back as a plain space: expected texts use plain spaces.
// The text of every page (pdftotext -layout), pages separated by form feeds.
QString texte(const QByteArray &pdf);
// The text of each page, in order.
QStringList pages(const QByteArray &pdf);
// Every word with its position (pdftotext -bbox).
QList<Mot> mots(const QByteArray &pdf);
// One page (from 1) drawn by pdftoppm at the given resolution; a null image on failure.
QImage image(const QByteArray &pdf, int page, int dpi = 50);
// Share (0..1) of the image's pixels darker than mid-grey.
double partSombre(const QImage &image);
// pdfinfo's "Key: value" lines.
QString infos(const QByteArray &pdf);
// pdffonts's listing of the embedded fonts.
QString polices(const QByteArray &pdf);

} // namespace pdf_texte
