/*
 * Generates the PDF list of late payments and checks it by reading the PDF back, as text, as pages
 * and as words with their positions. Small helpers build the rows, the amount format and a fixed
 * print time, so the expected lines can be written out literally. The first tests compare the
 * whole text for several classes and for one; the next ones look at page breaks, where the layout
 * matters more than the words. The last ones cover the notice of a truncated list and the file
 * name derived from a class.
 */
#include "features/retards/application/pdf_liste_retards.h"

#include "support/pdf_texte.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

// Ids and parent name are derived from the student's name, so a row can be recognised by any of
// them. Passing `std::nullopt` as the last argument gives a student without a matricule.
RetardListItem retard(const QString &nom, const QString &classe, qint64 reste,
    std::optional<QString> matricule = u"M-1"_s)
{
    RetardListItem r;
    r.eleveId = nom;
    r.inscriptionId = u"i-"_s + nom;
    r.nom = nom;
    r.classe = classe;
    r.reste = reste;
    r.parentNom = u"Parent "_s + nom;
    r.parentTel = u"+225 01 02"_s;
    r.matricule = std::move(matricule);
    return r;
}

// Stands in for the application's money format: no thousands separator, so 25000 prints as "25000
// F" and an amount stays one word when the PDF is read back.
QString montant(qint64 m)
{
    return QString::number(m) + u" F"_s;
}

// A fixed date and time keeps the "généré le" line constant; false and 0 describe a complete list,
// which prints no notice.
const ImpressionRetards kImpression { QDateTime(QDate(2026, 12, 15), QTime(8, 30)), false, 0 };

// The non-empty lines of the document, spaces simplified.
QStringList lignes(const QByteArray &pdf)
{
    QStringList out;
    for (const QString &l : pdf_texte::texte(pdf).split(u'\n')) {
        const QString s = l.simplified();
        if (!s.isEmpty())
            out << s;
    }
    return out;
}

// Takes the list by value, so the caller's lines stay intact while the copy is stripped.
QStringList sansEspaces(QStringList l)
{
    for (QString &s : l)
        s.remove(u' ');
    return l;
}

} // namespace

class PdfListeRetardsTest : public QObject {
    Q_OBJECT

private slots:
    // All classes: one group per trimmed label, ordered ignoring case (digits, then letters, then
    // the dash of an empty label), rows by name, a total under each group and an overall one.
    void groupesEtTotaux()
    {
        // "6e A" and "6e A " fall in one group once trimmed, 200 + 300 = 500, while "6e a" keeps
        // its own group: case is ignored for ordering but not for grouping. The overall total is
        // 1000 + 200 + 300 + 50 + 7 + 25000 = 26557.
        const QList<RetardListItem> items { retard(u"Zoé Bah"_s, u"CM1"_s, 1000), retard(u"awa Koné"_s, u"6e A"_s, 200),
            retard(u"Ali Diop"_s, u"6e A "_s, 300, std::nullopt), retard(u"Issa Sow"_s, u"6e a"_s, 50),
            retard(u"Marc Yao"_s, u""_s, 7), retard(u"Binta Ba"_s, u"CM1"_s, 25000) };
        // No class is given, which asks for the grouped layout; the spaces around the school name
        // must be gone in the first line.
        const QByteArray pdf = genererPdfListeRetards(std::nullopt, u" École Les Palmiers "_s, montant, items, kImpression);
        const QStringList l = lignes(pdf);
        QCOMPARE(l.mid(0, 3),
            (QStringList { u"École Les Palmiers"_s, u"Liste des élèves en retard"_s,
                u"6 élèves · généré le 15/12/2026 08:30"_s }));
        // `value` returns an empty string past the end, so a document that is too short fails the
        // comparison instead of stopping on an index assertion.
        QCOMPARE(l.value(3), u"Classe : 6e A"_s);
        // A missing matricule prints as a dash, the telephone falls on a line of its own under its
        // row, and numbering restarts at 1 in each group. "Ali" comes before "awa" because names
        // are compared without case.
        const QStringList attendu {
            u"Classe : 6e A"_s, u"2 élèves en retard"_s, u"# Matricule Nom complet Parent / tél. Reste dû"_s,
            u"1 — Ali Diop Parent Ali Diop 300 F"_s, u"+225 01 02"_s, u"2 M-1 awa Koné Parent awa Koné 200 F"_s,
            u"+225 01 02"_s, u"Total 6e A : 500 F"_s,
            u"Classe : 6e a"_s, u"1 élève en retard"_s, u"# Matricule Nom complet Parent / tél. Reste dû"_s,
            u"1 M-1 Issa Sow Parent Issa Sow 50 F"_s, u"+225 01 02"_s, u"Total 6e a : 50 F"_s,
            u"Classe : CM1"_s, u"2 élèves en retard"_s, u"# Matricule Nom complet Parent / tél. Reste dû"_s,
            u"1 M-1 Binta Ba Parent Binta Ba 25000 F"_s, u"+225 01 02"_s,
            u"2 M-1 Zoé Bah Parent Zoé Bah 1000 F"_s, u"+225 01 02"_s, u"Total CM1 : 26000 F"_s,
            u"Classe : —"_s, u"1 élève en retard"_s, u"# Matricule Nom complet Parent / tél. Reste dû"_s,
            u"1 M-1 Marc Yao Parent Marc Yao 7 F"_s, u"+225 01 02"_s, u"Total — : 7 F"_s,
            u"Total des retards : 26557 F"_s, u"Page 1/1"_s };
        // pdftotext may glue a short amount to its currency: compared without spaces.
        QCOMPARE(sansEspaces(l.mid(3)), sansEspaces(attendu));
        // The title must also be in the document's metadata, which the page text does not show.
        QVERIFY(pdf_texte::infos(pdf).contains(QRegularExpression(u"Title:\\s+Liste des élèves en retard"_s)));
    }

    // One class: its name under the title, one table by name, no group heading; one row, no plural.
    void uneClasse()
    {
        // Without a school name the document starts directly with its title, with no blank heading
        // line in its place.
        const QByteArray pdf = genererPdfListeRetards(
            u"CM2 - Bilingue"_s, std::nullopt, montant, { retard(u"Awa Koné"_s, u"CM2 - Bilingue"_s, 4500) }, kImpression);
        QCOMPARE(lignes(pdf),
            (QStringList { u"Liste des élèves en retard"_s, u"Classe : CM2 - Bilingue"_s,
                u"1 élève · généré le 15/12/2026 08:30"_s, u"# Matricule Nom complet Parent / tél. Reste dû"_s,
                u"1 M-1 Awa Koné Parent Awa Koné 4500 F"_s, u"+225 01 02"_s, u"Total des retards : 4500 F"_s,
                u"Page 1/1"_s }));
    }

    // Many rows and a name far too long: the heading on every page, the column headings once per
    // table, every row whole on one page, numbered footers.
    void plusieursPagesSansDebordement()
    {
        QList<RetardListItem> items;
        // The number is padded to three digits and the amount is 1000 + i, so row 60 is "Élève
        // 060" with 1060 F: the last three digits of an amount name its row, which the checks
        // below rely on.
        for (int i = 0; i < 120; ++i)
            items << retard(u"Élève %1"_s.arg(i, 3, 10, QChar(u'0')), u"CM1"_s, 1000 + i);
        // Only the printed name is lengthened; the parent name was already set by the helper, so
        // this row still counts in the "Parent Élève" check.
        items[60].nom = u"Élève 060 "_s + QString(u"Tr\u00e8s-long-nom "_s).repeated(80);
        const QByteArray pdf = genererPdfListeRetards(u"CM1"_s, u"École"_s, montant, items, kImpression);
        const QStringList pages = pdf_texte::pages(pdf);
        QVERIFY(pages.size() >= 3);
        int rangs = 0;
        for (int p = 0; p < pages.size(); ++p) {
            const QString page = pages.at(p).simplified();
            // The count in the heading is that of the whole list, 120, and not of the rows on the
            // page.
            QVERIFY(page.startsWith(u"École Liste des élèves en retard Classe : CM1 120 élèves"_s));
            QVERIFY2(page.endsWith(u"Page %1/%2"_s.arg(p + 1).arg(pages.size())), qPrintable(page.right(60)));
            QCOMPARE(page.contains(u"Nom complet"_s), p == 0);
            // "Parent Élève" occurs once per row, in the parent cell, so the sum over the pages
            // counts rows: fewer than 120 means one was lost, more means one was repeated.
            rangs += int(page.count(u"Parent Élève"_s));
        }
        QCOMPARE(rangs, 120);
        // Each row's name and amount on the same page, and nothing below the footer's line.
        const QList<pdf_texte::Mot> mots = pdf_texte::mots(pdf);
        // Maps a row's three digits to the page its name is on.
        QHash<QString, int> pageDe;
        // Starts above any real coordinate so the first footer replaces it; y grows downwards
        // here, so the minimum is the highest footer of all the pages.
        double piedHaut = 1e9;
        for (const pdf_texte::Mot &m : mots) {
            if (m.texte == u"Page"_s)
                piedHaut = qMin(piedHaut, m.yMin);
        }
        for (const pdf_texte::Mot &m : mots) {
            // The page number, such as "1/4", belongs to the footer itself, so words with a slash
            // are left out; this also skips the date of the heading.
            if (m.texte != u"Page"_s && !m.texte.contains(u'/'))
                QVERIFY2(m.yMax <= piedHaut, qPrintable(m.texte));
        }
        // Stops one word early because the body reads the word after it; an empty list gives no
        // turn at all.
        for (int i = 0; i < mots.size() - 1; ++i) {
            // The parent cell also contains "Élève 005", so a row's entry is written more than
            // once and the last one stays.
            if (mots.at(i).texte == u"Élève"_s)
                pageDe.insert(mots.at(i + 1).texte, mots.at(i).page);
        }
        for (int i = 0; i < mots.size() - 1; ++i) {
            const QRegularExpressionMatch m = QRegularExpression(u"^1(\\d{3})$"_s).match(mots.at(i).texte);
            // The "F" that follows tells an amount from another four-digit number; "1060" then "F"
            // gives "060", whose page must be the one recorded for the name.
            if (m.hasMatch() && mots.at(i + 1).texte == u"F"_s) {
                const QString rang = m.captured(1);
                QCOMPARE(mots.at(i).page, pageDe.value(rang));
            }
        }
        // The name holds eighty repeats; finding twenty in a row would mean it was printed without
        // being shortened.
        QVERIFY(!pdf_texte::texte(pdf).contains(QString(u"Très-long-nom "_s).repeated(20)));
    }

    // A class heading never ends a page alone: whatever the size of the class before it, the page
    // that shows the heading also shows the class's first row.
    void titreDeClasseAvecSaPremiereLigne()
    {
        // Each extra CM1 row pushes the CM2 heading further down, so the sweep tries many
        // positions of the heading relative to the bottom of the page.
        for (int n = 8; n <= 30; ++n) {
            QList<RetardListItem> items;
            for (int i = 0; i < n; ++i)
                items << retard(u"Awa %1"_s.arg(i, 2, 10, QChar(u'0')), u"CM1"_s, 1000);
            // Two rows, so that the first one can be told from the rest of the class.
            items << retard(u"Zoé Premier"_s, u"CM2"_s, 2000) << retard(u"Zoé Second"_s, u"CM2"_s, 2000);
            const QStringList pages
                = pdf_texte::pages(genererPdfListeRetards(std::nullopt, u"École"_s, montant, items, kImpression));
            int titres = 0;
            for (const QString &page : pages) {
                if (!page.contains(u"Classe : CM2"_s))
                    continue;
                // Counts the pages showing the heading; exactly one is expected, so it may be
                // neither missing nor repeated on a following page.
                ++titres;
                QVERIFY2(page.contains(u"Zoé Premier"_s), qPrintable(u"%1 rows in CM1"_s.arg(n)));
            }
            QCOMPARE(titres, 1);
        }
    }

    void listeIncomplete()
    {
        // Same print time as the other tests, but flagged incomplete, with 20100 as the full
        // number of late students.
        const ImpressionRetards coupee { kImpression.genereLe, true, 20100 };
        const QStringList l = lignes(genererPdfListeRetards(
            std::nullopt, std::nullopt, montant, { retard(u"A"_s, u"CM1"_s, 1), retard(u"B"_s, u"CM1"_s, 2) }, coupee));
        // The first count is that of the rows passed in; the full number appears only in the
        // notice below it.
        QCOMPARE(l.value(1), u"2 élèves · généré le 15/12/2026 08:30"_s);
        QCOMPARE(l.value(2), u"Liste incomplète : 2 élèves imprimés sur 20100 en retard."_s);
    }

    void nomsDeFichier_data()
    {
        QTest::addColumn<QString>("classe");
        QTest::addColumn<QString>("nom");
        QTest::newRow("toutes") << QString() << u"retards-toutes-classes.pdf"_s;
        // A run of characters other than plain letters and digits becomes a single dash: " - "
        // gives one, not three.
        QTest::newRow("tiret") << u"CM2 - Bilingue"_s << u"retards-cm2-bilingue.pdf"_s;
        QTest::newRow("espace") << u"6e A"_s << u"retards-6e-a.pdf"_s;
        // è is not an ASCII letter, so it becomes a dash too.
        QTest::newRow("accent") << u"5ème"_s << u"retards-5-me.pdf"_s;
        // "../../" collapses to one dash after the one of the prefix, so no dot or slash of the
        // label reaches the file name.
        QTest::newRow("chemin") << u"../../etc/x"_s << u"retards--etc-x.pdf"_s;
    }
    void nomsDeFichier()
    {
        QFETCH(QString, classe);
        QFETCH(QString, nom);
        // A null string in the table stands for "no class", which the function takes as an empty
        // optional.
        QCOMPARE(nomFichierListeRetards(classe.isNull() ? std::nullopt : std::optional(classe)), nom);
    }
};

// Uses QTEST_MAIN and not the guiless variant of the other tests, so a GUI application object can
// exist while the document is produced.
QTEST_MAIN(PdfListeRetardsTest)
#include "pdf_liste_retards_test.moc"
