/*
 * Builds the PDF of a student list with genererPdfListeEleves, then reads it back as text, whole
 * or page by page, to check what a reader would see. Students come from one helper with default
 * fields, and the generation time is a fixed value, so the result doesn't depend on when the test
 * runs. Most comparisons collapse the spacing first, so that only the words and their order count.
 */
#include "features/eleves/application/pdf_liste_eleves.h"

#include "support/pdf_texte.h"

#include <QRegularExpression>
#include <QtTest>

using namespace Qt::StringLiterals;

namespace {

EleveListItem eleve(const QString &nom, const QString &prenom, std::optional<QString> matricule = u"M-1"_s,
    std::optional<QString> classe = u"6ème A"_s)
{
    EleveListItem::Champs c;
    c.id = nom + prenom;
    c.nom = nom;
    c.prenom = prenom;
    c.matricule = std::move(matricule);
    c.classeNom = std::move(classe);
    c.parentNom = u"Parent"_s;
    c.parentTelephone = u"600"_s;
    return EleveListItem(std::move(c));
}

// Day, month, hour and minute are single digits, so the expected 07/03/2026 09:05 also proves the
// zero padding.
const QDateTime kHeure(QDate(2026, 3, 7), QTime(9, 5));

QString simple(const QString &s)
{
    return s.simplified();
}

} // namespace

class PdfListeElevesTest : public QObject {
    Q_OBJECT

private slots:
    void ligneDeCompte_data()
    {
        QTest::addColumn<int>("nombre");
        QTest::addColumn<QString>("attendu");
        QTest::newRow("un") << 1 << u"1 élève · généré le 07/03/2026 09:05"_s;
        QTest::newRow("deux") << 2 << u"2 élèves · généré le 07/03/2026 09:05"_s;
        // Zero takes the singular, and an empty list still gives a PDF with its heading.
        QTest::newRow("aucun") << 0 << u"0 élève · généré le 07/03/2026 09:05"_s;
    }
    void ligneDeCompte()
    {
        QFETCH(int, nombre);
        QFETCH(QString, attendu);
        QList<EleveListItem> eleves;
        for (int i = 0; i < nombre; ++i)
            eleves << eleve(u"Nom"_s + QString::number(i), u"Awa"_s);
        const QString texte = simple(pdf_texte::texte(genererPdfListeEleves(
            eleves, u"  École Les Palmiers "_s, std::nullopt, u"Liste des élèves"_s, kHeure)));
        QVERIFY2(texte.contains(attendu), qPrintable(texte));
        QVERIFY(texte.startsWith(u"École Les Palmiers Liste des élèves "_s));
    }

    // Case is ignored on both keys; missing number and class print a dash; record texts stay text.
    void lignesTrieesEtTirets()
    {
        // Martin and martin are equal once case is ignored, so the first name decides and Alice
        // comes before Léa. The name that looks like markup sorts first, as < comes before the
        // letters, and must come out character for character.
        const QList<EleveListItem> eleves = { eleve(u"Martin"_s, u"Léa"_s), eleve(u"martin"_s, u"Alice"_s),
            eleve(u"<b>Bah</b>"_s, u"Ousmane &amp;"_s, std::nullopt, std::nullopt) };
        const QByteArray pdf = genererPdfListeEleves(
            eleves, std::nullopt, u"Classe : 6ème A"_s, u"Liste des élèves"_s, kHeure);
        const QStringList lignes = pdf_texte::texte(pdf).split(u'\n');
        QStringList corps;
        for (const QString &l : lignes)
            if (!l.trimmed().isEmpty())
                corps << simple(l);
        // No establishment: the heading starts with the title.
        QCOMPARE(corps.value(0), u"Liste des élèves"_s);
        QCOMPARE(corps.value(1), u"Classe : 6ème A"_s);
        QCOMPARE(corps.value(3), u"# Matricule Nom complet Classe"_s);
        QCOMPARE(corps.value(4), u"1 — Ousmane &amp; <b>Bah</b> —"_s);
        QCOMPARE(corps.value(5), u"2 M-1 Alice martin 6ème A"_s);
        QCOMPARE(corps.value(6), u"3 M-1 Léa Martin 6ème A"_s);
        QVERIFY(pdf_texte::infos(pdf).contains(QRegularExpression(u"Title:\\s+Liste des élèves"_s)));
    }

    // Heading on every page, column headings once, the footer numbered on each page.
    void troisPages()
    {
        QList<EleveListItem> eleves;
        // Zero-padded numbers make the sorted order equal to the creation order: Nom009 sorts
        // before Nom010, whereas Nom9 would come after Nom10.
        for (int i = 0; i < 75; ++i)
            eleves << eleve(u"Nom%1"_s.arg(i, 3, 10, QChar(u'0')), u"Prénom"_s);
        const QStringList pages = pdf_texte::pages(genererPdfListeEleves(
            eleves, u"École Les Palmiers"_s, std::nullopt, u"Liste des anciens élèves"_s, kHeure));
        // A failed QCOMPARE leaves the slot, so the loop below can't index past the last page.
        QCOMPARE(pages.size(), 3);
        int rangs = 0;
        for (int p = 0; p < 3; ++p) {
            const QString page = pages.at(p);
            QVERIFY(simple(page).startsWith(u"École Les Palmiers Liste des anciens élèves 75 élèves"_s));
            QVERIFY2(simple(page).endsWith(u"Page %1/3"_s.arg(p + 1)), qPrintable(page.right(80)));
            QCOMPARE(page.contains(u"Matricule"_s), p == 0);
            rangs += int(page.count(u"Prénom Nom"_s));
        }
        // A row dropped or doubled at a page break would change this sum.
        QCOMPARE(rangs, 75);
        QVERIFY(simple(pages.at(2)).contains(u"75 M-1 Prénom Nom074"_s));
    }
};

QTEST_MAIN(PdfListeElevesTest)
#include "pdf_liste_eleves_test.moc"
