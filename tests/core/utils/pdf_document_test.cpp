/*
 * Builds PDF documents in memory, then reads them back through the pdf_texte helpers to check what
 * a reader would see. Each test fills a document's header, body or footer, calls generer() once
 * the content is complete, and examines the bytes as page texts, placed words, font lists or a
 * rendered image. The tests cover page breaks, embedded fonts, vertical placement, line wrapping
 * inside a frame and page numbering. Positions are in points, counted from the top left of the
 * page.
 */
#include "common/pdf_document.h"

#include "support/pdf_texte.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

PdfTableau tableauEleves(int lignes, bool repeter)
{
    PdfTableau t;
    // Four columns, so the heading and each row below must hold four cells in this same order.
    t.colonnes
        = { PdfColonne::fixe(28), PdfColonne::fixe(90), PdfColonne::flexible(3), PdfColonne::flexible(1.4) };
    const PdfStyle gras { 10, true, QColor(0x011F56) };
    t.entete
        = { { u"#"_s, gras }, { u"Matricule"_s, gras }, { u"Nom complet"_s, gras }, { u"Classe"_s, gras } };
    t.fondEntete = QColor(0xF1F5F9);
    t.repeterEntete = repeter;
    // Numbers are padded to four digits, so row 7 is MAT-0007 and row 120 is MAT-0120. With equal
    // lengths no number is contained in another, which the count of one per row relies on.
    for (int i = 1; i <= lignes; ++i)
        t.lignes.append({ { QString::number(i) }, { u"MAT-%1"_s.arg(i, 4, 10, QChar(u'0')) },
            { u"Élève%1 Nom%1"_s.arg(i), { 10, true } }, { u"6e A"_s } });
    return t;
}

// The pattern is a regular expression, so special characters in it must be escaped.
int compter(const QString &texte, const QString &motif)
{
    return int(texte.count(QRegularExpression(motif)));
}

} // namespace

class PdfDocumentTest : public QObject {
    Q_OBJECT

private slots:
    void tableauSurPlusieursPages_data()
    {
        QTest::addColumn<bool>("repeter");
        QTest::newRow("heading row once") << false;
        QTest::newRow("heading row repeated") << true;
    }

    void tableauSurPlusieursPages()
    {
        QFETCH(bool, repeter);
        PdfDocument doc(QPageSize(QPageSize::A4), QMarginsF(36, 40, 36, 40));
        doc.setTitre(u"Liste des élèves"_s);
        doc.setAuteur(u"École Les Palmiers"_s);
        doc.entete()
            .texte(u"École Les Palmiers"_s, { 16, true, QColor(0x011F56) })
            .espace(8)
            .texte(u"Liste des élèves"_s, { 14, true })
            .espace(12)
            .filet(1, QColor(0xE2E8F0))
            .espace(8);
        // 120 rows are enough to fill at least three pages, so there is a middle page as well as a
        // first and a last one.
        doc.corps().tableau(tableauEleves(120, repeter));
        doc.setPiedDePage(PdfDocument::piedNumerote({ 8, false, QColor(0x5B6472) }));

        const QByteArray pdf = doc.generer();
        QVERIFY(pdf.startsWith("%PDF-"));
        const QStringList pages = pdf_texte::pages(pdf);
        QVERIFY2(pages.size() >= 3, qPrintable(QString::number(pages.size())));
        const int n = int(pages.size());
        for (int p = 0; p < n; ++p) {
            QVERIFY(pages[p].contains(u"École Les Palmiers"_s));
            QVERIFY(pages[p].contains(u"Liste des élèves"_s));
            // The page count is taken from the finished file, so the footer must know the total,
            // not just the pages laid out so far.
            QVERIFY2(pages[p].contains(u"Page %1/%2"_s.arg(p + 1).arg(n)), qPrintable(pages[p]));
            QCOMPARE(pages[p].contains(u"Matricule"_s), repeter || p == 0);
        }
        // Every row once, in order, none lost at a page break.
        const QString tout = pages.join(u'\n');
        // Starts below any valid index, so a first match at 0 would still count as moving forward.
        int position = -1;
        for (int i = 1; i <= 120; ++i) {
            const QString matricule = u"MAT-%1"_s.arg(i, 4, 10, QChar(u'0'));
            QCOMPARE(tout.count(matricule), 1);
            const int ici = int(tout.indexOf(matricule));
            QVERIFY(ici > position);
            position = ici;
        }
        QVERIFY(pdf_texte::infos(pdf).contains(QRegularExpression(u"Title:\\s+Liste des élèves"_s)));
        // Text on white: a page of rows stays mostly light (no row painted over in black).
        const double sombre = pdf_texte::partSombre(pdf_texte::image(pdf, 2));
        // The lower bound rejects a blank page, the upper one a page covered by dark fills.
        QVERIFY2(sombre > 0 && sombre < 0.1, qPrintable(QString::number(sombre)));
        QVERIFY(pdf_texte::infos(pdf).contains(u"A4"_s));
    }

    void policesNunitoEmbarquees()
    {
        PdfDocument doc(QPageSize(QPageSize::A5), QMarginsF(24, 24, 24, 24));
        doc.corps().texte(u"Régulier"_s).texte(u"Gras"_s, { 12, true });
        const QString polices = pdf_texte::polices(doc.generer());
        // The font may be listed with a hyphen or a space in its name; either is accepted.
        QVERIFY2(polices.contains(u"Nunito-Regular"_s) || polices.contains(u"Nunito Regular"_s),
            qPrintable(polices));
        QVERIFY2(
            polices.contains(u"Nunito-Bold"_s) || polices.contains(u"Nunito Bold"_s), qPrintable(polices));
        // Every font line says "emb yes".
        const QStringList lignes = polices.split(u'\n', Qt::SkipEmptyParts).mid(2);
        // The first two lines of the listing are its headings and were cut off above, since they
        // describe no font.
        for (const QString &l : lignes)
            QVERIFY2(l.contains(QRegularExpression(u"\\byes\\b"_s)), qPrintable(l));
    }

    void espaceFlexiblePousseEnBas()
    {
        PdfDocument doc(QPageSize(QPageSize::A5), QMarginsF(24, 24, 24, 24));
        // The flexible space takes the height left over between the two texts, which pushes the
        // second one down to the bottom margin.
        doc.corps().texte(u"Haut"_s, { 20, true }).espaceFlexible().texte(u"Bas"_s, { 8 });
        const QByteArray pdf = doc.generer();
        const auto mots = pdf_texte::mots(pdf);
        QCOMPARE(mots.size(), 2);
        QCOMPARE(mots[0].texte, u"Haut"_s);
        // The top margin is 24; the range leaves a few points for the gap between the font's box
        // and the line.
        QVERIFY2(mots[0].yMin >= 20 && mots[0].yMin < 40, qPrintable(QString::number(mots[0].yMin)));
        QCOMPARE(mots[1].texte, u"Bas"_s);
        QCOMPARE(mots[1].page, 1);
        // A5 is 595 points high; the last line ends just above the bottom margin.
        QVERIFY2(mots[1].yMax > 595 - 24 - 8 && mots[1].yMax <= 595 - 24 + 1,
            qPrintable(QString::number(mots[1].yMax)));
    }

    void texteLongRevientALaLigneEtCadre()
    {
        PdfDocument doc(QPageSize(QPageSize::A5), QMarginsF(28, 28, 28, 28));
        QString longue;
        for (int i = 0; i < 60; ++i)
            longue += u"mot%1 "_s.arg(i);
        PdfFlux dedans;
        dedans.texte(longue.trimmed(), { 10, false, QColor(0x1C2530), Qt::AlignLeft, 2 });
        doc.corps().cadre(dedans, { 1, QColor(0xFEBB04), QColor(0xFFF8E6), 8, 12 }).texte(u"Après"_s);
        const auto mots = pdf_texte::mots(doc.generer());
        // Sixty numbered words and "Après" after the frame. The exact count also makes the indexes
        // used below valid.
        QCOMPARE(mots.size(), 61);
        double yPrec = -1;
        int lignes = 0;
        for (int i = 0; i < 60; ++i) {
            QCOMPARE(mots[i].texte, u"mot%1"_s.arg(i));
            // Inside the frame: margin 28 + border 1 + inner space 12.
            QVERIFY(mots[i].xMin >= 28 + 12);
            // An A5 page is 420 points wide, so words must end by 420 - 28 - 12 = 380.
            QVERIFY(mots[i].xMax <= 420 - 28 - 12);
            // Words of one line may differ slightly in height, so only a drop of more than one
            // point counts as a new line. Starting from -1 makes the first word open line one.
            if (mots[i].yMin > yPrec + 1) {
                ++lignes;
                yPrec = mots[i].yMin;
            }
        }
        QVERIFY(lignes >= 3);
        // "Après" must clear the frame's inner space of 12 below the last wrapped line, which
        // shows that the frame grew with its text.
        QVERIFY(mots[60].yMin > mots[59].yMax + 12);
    }

    void sautDePageEtPiedPersonnalise()
    {
        PdfDocument doc(QPageSize(QPageSize::A5), QMarginsF(24, 24, 24, 24));
        doc.corps().texte(u"Un"_s).sautDePage().texte(u"Deux"_s);
        // The function is given the page number, starting at 1, and the total, and returns the
        // content to draw at the foot of that page.
        doc.setPiedDePage([](int p, int n) {
            PdfFlux f;
            f.texte(u"Feuille %1 sur %2 — VELARO"_s.arg(p).arg(n));
            return f;
        });
        const QStringList pages = pdf_texte::pages(doc.generer());
        QCOMPARE(pages.size(), 2);
        QVERIFY(pages[0].contains(u"Un"_s) && pages[0].contains(u"Feuille 1 sur 2 — VELARO"_s));
        QVERIFY(pages[1].contains(u"Deux"_s) && pages[1].contains(u"Feuille 2 sur 2"_s));
        // Exactly one footer per page, even though the explicit break leaves the first page almost
        // empty.
        QCOMPARE(compter(pages.join(u'\n'), u"Feuille"_s), 2);
    }
};

QTEST_MAIN(PdfDocumentTest)
#include "pdf_document_test.moc"
