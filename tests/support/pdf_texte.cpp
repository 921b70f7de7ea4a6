/*
 * Passes a PDF held in memory to poppler's command-line tools and turns what they print into
 * strings, word boxes or an image. The readers that return text share one launcher, which writes
 * the bytes to a temporary file and returns the tool's standard output; the image reader runs its
 * own process because it needs that output as raw bytes. Failures come back as empty results, not
 * as errors.
 */
#include "support/pdf_texte.h"

#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryFile>

using namespace Qt::StringLiterals;

namespace {

// An empty string stands for a file that cannot be written, a tool that does not start, a run over
// 30 seconds or a non-zero exit code.
QString lancer(const QString &programme, QStringList arguments, const QByteArray &pdf)
{
    QTemporaryFile fichier;
    fichier.setFileTemplate(fichier.fileTemplate() + u".pdf"_s);
    // The tool opens the file by name from another process, so buffered bytes must be flushed
    // first.
    if (!fichier.open() || fichier.write(pdf) != pdf.size() || !fichier.flush())
        return QString();
    arguments << fichier.fileName();
    // Without "-" as the output name, pdftotext would write a text file next to the PDF and print
    // nothing.
    if (programme == u"pdftotext"_s)
        arguments << u"-"_s;
    QProcess p;
    p.start(programme, arguments);
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

} // namespace

namespace pdf_texte {

QString texte(const QByteArray &pdf)
{
    return lancer(u"pdftotext"_s, { u"-layout"_s, u"-enc"_s, u"UTF-8"_s }, pdf);
}

QStringList pages(const QByteArray &pdf)
{
    // pdftotext ends each page with a form feed: "A\fB\f" splits into "A", "B" and "", and the
    // last part is dropped. Empty output gives an empty list.
    QStringList p = texte(pdf).split(u'\f');
    if (!p.isEmpty() && p.constLast().trimmed().isEmpty())
        p.removeLast();
    return p;
}

QList<Mot> mots(const QByteArray &pdf)
{
    const QString html = lancer(u"pdftotext"_s, { u"-bbox"_s, u"-enc"_s, u"UTF-8"_s }, pdf);
    // Page tags and words share one pattern so that matches come in document order and each word
    // takes the number of the last page tag seen.
    static const QRegularExpression motRe(u"<page |<word xMin=\"([\\d.]+)\" yMin=\"([\\d.]+)\" "
                                          u"xMax=\"([\\d.]+)\" yMax=\"([\\d.]+)\">([^<]*)</word>"_s);
    QList<Mot> resultat;
    int page = 0;
    for (auto it = motRe.globalMatch(html); it.hasNext();) {
        const auto m = it.next();
        if (m.captured(0).startsWith(u"<page"_s)) {
            ++page;
            continue;
        }
        Mot mot;
        mot.page = page;
        mot.xMin = m.captured(1).toDouble();
        mot.yMin = m.captured(2).toDouble();
        mot.xMax = m.captured(3).toDouble();
        mot.yMax = m.captured(4).toDouble();
        QString t = m.captured(5);
        // "&amp;" is decoded last: "&amp;lt;" must give the text "&lt;", not "<".
        t.replace(u"&lt;"_s, u"<"_s)
            .replace(u"&gt;"_s, u">"_s)
            .replace(u"&quot;"_s, u"\""_s)
            .replace(u"&amp;"_s, u"&"_s);
        mot.texte = t;
        resultat << mot;
    }
    return resultat;
}

QImage image(const QByteArray &pdf, int page, int dpi)
{
    QTemporaryFile fichier;
    fichier.setFileTemplate(fichier.fileTemplate() + u".pdf"_s);
    if (!fichier.open() || fichier.write(pdf) != pdf.size() || !fichier.flush())
        return {};
    QProcess p;
    p.start(u"pdftoppm"_s,
        { u"-png"_s, u"-r"_s, QString::number(dpi), u"-f"_s, QString::number(page), u"-l"_s,
            QString::number(page), fichier.fileName() });
    if (!p.waitForFinished(30000) || p.exitCode() != 0)
        return {};
    return QImage::fromData(p.readAllStandardOutput(), "PNG");
}

double partSombre(const QImage &image)
{
    // A failed drawing thus counts as fully dark and cannot pass for a blank page.
    if (image.isNull())
        return 1;
    const QImage gris = image.convertToFormat(QImage::Format_Grayscale8);
    qint64 sombres = 0;
    for (int y = 0; y < gris.height(); ++y) {
        // Rows are fetched one by one because QImage pads each to a multiple of four bytes.
        const uchar *ligne = gris.constScanLine(y);
        for (int x = 0; x < gris.width(); ++x)
            sombres += ligne[x] < 128;
    }
    return double(sombres) / (qint64(gris.width()) * gris.height());
}

QString infos(const QByteArray &pdf)
{
    return lancer(u"pdfinfo"_s, {}, pdf);
}

QString polices(const QByteArray &pdf)
{
    return lancer(u"pdffonts"_s, {}, pdf);
}

} // namespace pdf_texte
