/*
 * Lays out the arrears as an A4 PDF and names its file. genererPdfListeRetards() writes the
 * header, wraps each item in a Ligne with its sort key, then fills the body: one table when a
 * class name is given, otherwise one table and subtotal per class. The grand total and the
 * numbered footer close the document before generer() returns its bytes. The rows are pointers
 * into the caller's list, which must stay unchanged throughout.
 */
#include "features/retards/application/pdf_liste_retards.h"

#include "common/couleurs_pdf.h"
#include "common/pdf_document.h"

#include <QRegularExpression>
#include <QTextBoundaryFinder>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QString kTitre = u"Liste des élèves en retard"_s;

// Long enough for any real name; short enough that a row of the narrowest column stays far below a
// page's height, so that a row is never cut or drawn past the bottom margin.
constexpr qsizetype kLongueurMaxCellule = 160;

QString borne(const QString &texte)
{
    if (texte.size() <= kLongueurMaxCellule)
        return texte;
    QTextBoundaryFinder f(QTextBoundaryFinder::Grapheme, texte);
    // Leaves one place for the ellipsis: 200 units are cut to 159 plus "…". If 159 falls inside a
    // grapheme, say between a letter and its combining accent, the cut moves back to the start of
    // that grapheme, so the result never exceeds 160.
    f.setPosition(kLongueurMaxCellule - 1);
    if (!f.isAtBoundary())
        f.toPreviousBoundary();
    return texte.left(f.position()) + u'…';
}

QString eleves(qsizetype n)
{
    return QString::number(n) + u" élève"_s + (n >= 2 ? u"s"_s : QString());
}

// Light to copy and sort: the item is borrowed from the list given to genererPdfListeRetards(),
// not owned.
struct Ligne {
    QString cle; // "nom" lower-cased
    const RetardListItem *item;
};

void trierParNom(QList<Ligne> &lignes)
{
    // Stable, so pupils whose lower-cased names are equal keep the order in which the items came.
    std::stable_sort(
        lignes.begin(), lignes.end(), [](const Ligne &a, const Ligne &b) { return a.cle < b.cle; });
}

PdfTableau tablePour(const QList<Ligne> &lignes, const std::function<QString(qint64)> &formatMontant)
{
    const PdfStyle gris { 9, false, couleurs_pdf::gris };
    const PdfStyle encre { 9, false, couleurs_pdf::encre };
    const PdfStyle grasEncre { 9, true, couleurs_pdf::encre };
    const PdfStyle rouge { 9, true, couleurs_pdf::rouge };
    const PdfStyle titre { 9, true, couleurs_pdf::marine };
    PdfTableau t;
    // Columns, header cells and the cells appended for each row go by position; a change to one
    // must be made in all three.
    t.colonnes = { PdfColonne::fixe(22), PdfColonne::fixe(72), PdfColonne::flexible(2.2),
        PdfColonne::flexible(2.0), PdfColonne::fixe(70) };
    t.entete = { { u"#"_s, titre }, { u"Matricule"_s, titre }, { u"Nom complet"_s, titre },
        { u"Parent / tél."_s, titre }, { u"Reste dû"_s, titre } };
    t.fondEntete = couleurs_pdf::fondEntete;
    t.repeterEntete = false;
    t.epaisseurFilet = 0.5;
    t.couleurFilet = couleurs_pdf::filet;
    t.margesCellule = QMarginsF(5, 6, 5, 6);
    // Local to the table, so numbering restarts at 1 for each class in the grouped layout.
    int rang = 0;
    for (const Ligne &l : lignes) {
        const RetardListItem &r = *l.item;
        const QString matricule = r.matricule && !r.matricule->isEmpty() ? borne(*r.matricule) : u"—"_s;
        // The line feed puts the telephone under the parent's name. Each half is bounded
        // separately, so a long name cannot push the number out.
        t.lignes.append({ { QString::number(++rang), gris }, { matricule, encre }, { borne(r.nom), grasEncre },
            { borne(r.parentNom) + u'\n' + borne(r.parentTel), gris }, { formatMontant(r.reste), rouge } });
    }
    return t;
}

qint64 somme(const QList<Ligne> &lignes)
{
    qint64 s = 0;
    for (const Ligne &l : lignes)
        s += l.item->reste;
    return s;
}

} // namespace

QString groupeClasseRetard(const QString &classe)
{
    // Trimming puts "6e A" and "6e A " in the same group; a blank class goes under the dash.
    const QString c = classe.trimmed();
    return c.isEmpty() ? u"—"_s : c;
}

QByteArray genererPdfListeRetards(const std::optional<QString> &classeNom,
    const std::optional<QString> &etablissementNom, const std::function<QString(qint64)> &formatMontant,
    const QList<RetardListItem> &items, const ImpressionRetards &impression)
{
    // Fails early, before any layout, when the faces cannot be loaded.
    PdfDocument::familleNunito();

    // A name made only of spaces counts as none: its header line is omitted and the list's title
    // serves as author.
    const QString etablissement = etablissementNom.value_or(QString()).trimmed();
    const QString classe = classeNom.value_or(QString());

    PdfDocument doc(QPageSize(QPageSize::A4), QMarginsF(32, 36, 32, 36));
    doc.setTitre(kTitre);
    doc.setAuteur(etablissement.isEmpty() ? kTitre : etablissement);

    PdfFlux &entete = doc.entete();
    if (!etablissement.isEmpty())
        entete.texte(etablissement, { 16, true, couleurs_pdf::marine }).espace(8);
    entete.texte(kTitre, { 14, true, couleurs_pdf::encre });
    if (!classe.isEmpty())
        entete.texte(u"Classe\u202F: "_s + classe, { 10, false, couleurs_pdf::gris });
    entete.espace(4).texte(
        eleves(items.size()) + u" · généré le "_s + impression.genereLe.toString(u"dd/MM/yyyy HH:mm"_s),
        { 9, false, couleurs_pdf::gris });
    // Compares the rows printed with the server's count, for example "500 élèves imprimés sur 620
    // en retard", so that a partial list is not taken for the full one.
    if (impression.incomplet)
        entete.texte(u"Liste incomplète\u202F: %1 imprimés sur %2 en retard."_s.arg(
                         eleves(items.size()), QString::number(impression.totalServeur)),
            { 9, true, couleurs_pdf::rouge });
    entete.espace(10).filet(1, couleurs_pdf::filet).espace(8);

    QList<Ligne> lignes;
    lignes.reserve(items.size());
    // Iterates the caller's list by reference: a copy of r here would leave the stored pointer
    // dangling.
    for (const RetardListItem &r : items)
        lignes.append({ r.nom.toLower(), &r });

    PdfFlux &corps = doc.corps();
    const PdfStyle total { 10, true, couleurs_pdf::marine, Qt::AlignRight };
    // The presence of a class name chooses the layout; the class column of the items is not
    // consulted in this branch, and no subtotal is printed since the grand total would repeat it.
    if (!classe.isEmpty()) {
        trierParNom(lignes);
        corps.tableau(tablePour(lignes, formatMontant));
    } else {
        struct Groupe {
            QString libelle, cle;
            QList<Ligne> lignes;
        };
        QList<Groupe> groupes;
        for (const Ligne &l : std::as_const(lignes)) {
            const QString libelle = groupeClasseRetard(l.item->classe);
            // Groups match on the exact label, so "6e A" and "6E A" remain two groups.
            auto it = std::find_if(
                groupes.begin(), groupes.end(), [&](const Groupe &g) { return g.libelle == libelle; });
            if (it == groupes.end()) {
                groupes.append({ libelle, libelle.toLower(), {} });
                // append() may move the storage, so the iterator is taken again instead of reusing
                // the old one.
                it = groupes.end() - 1;
            }
            it->lignes.append(l);
        }
        std::stable_sort(groupes.begin(), groupes.end(), [](const Groupe &a, const Groupe &b) {
            // Labels that differ only in case share a key and end up side by side; comparing the
            // labels themselves then fixes their order, "6E A" before "6e A".
            return a.cle != b.cle ? a.cle < b.cle : a.libelle < b.libelle;
        });
        for (Groupe &g : groupes) {
            trierParNom(g.lignes);
            // The heading and its count stay with the table's first row.
            corps.espace(8)
                .texte(u"Classe\u202F: "_s + borne(g.libelle), { 12, true, couleurs_pdf::marine })
                .garderAvecSuivant()
                .espace(6)
                .garderAvecSuivant()
                .texte(eleves(g.lignes.size()) + u" en retard"_s, { 9, false, couleurs_pdf::gris })
                .garderAvecSuivant()
                .espace(6)
                .garderAvecSuivant()
                .tableau(tablePour(g.lignes, formatMontant))
                .espace(4)
                .texte(u"Total "_s + borne(g.libelle) + u"\u202F: "_s + formatMontant(somme(g.lignes)), total)
                .espace(14);
        }
    }
    // The groups received copies of the entries, so lignes still holds every row and this sum
    // covers the whole document in both layouts.
    corps.espace(6).filet(1, couleurs_pdf::filet).espace(6).texte(
        u"Total des retards\u202F: "_s + formatMontant(somme(lignes)), { 11, true, couleurs_pdf::rouge, Qt::AlignRight });
    doc.setPiedDePage(PdfDocument::piedNumerote({ 8, false, couleurs_pdf::gris }));
    return doc.generer();
}

QString nomFichierListeRetards(const std::optional<QString> &classeNom)
{
    static const QRegularExpression autres(u"[^a-z0-9]+"_s);
    // Lower-casing comes first because the pattern keeps only a-z and digits: capitals would turn
    // into hyphens. Each run of other characters becomes one hyphen, so "6ème A" gives
    // "retards-6-me-a.pdf".
    const QString base = classeNom ? classeNom->toLower() : u"toutes-classes"_s;
    return u"retards-"_s + QString(base).replace(autres, u"-"_s) + u".pdf"_s;
}
