/*
 * Builds the printable student list in memory and returns the PDF's bytes. The students are first
 * sorted through a list of light entries, then the page header, the table and the numbered footer
 * are handed to one PdfDocument, which generates the result at the end. The caller's list is never
 * reordered.
 */
#include "features/eleves/application/pdf_liste_eleves.h"

#include "common/couleurs_pdf.h"
#include "common/pdf_document.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// An empty text counts as missing, so the cell shows a dash instead of a blank.
QString ouTiret(const std::optional<QString> &texte)
{
    return texte && !texte->isEmpty() ? *texte : u"—"_s;
}

} // namespace

QByteArray genererPdfListeEleves(const QList<EleveListItem> &eleves,
    const std::optional<QString> &nomEtablissement, const std::optional<QString> &sousTitre,
    const QString &titre, const QDateTime &genereLe)
{
    // Fails early, before any layout, when the faces cannot be loaded.
    PdfDocument::familleNunito();

    // Holds the lower-case sort keys, computed once per student rather than at each comparison,
    // and a pointer to the student. The pointers stay valid because the caller's list outlives
    // this call and is not modified.
    struct Entree {
        QString nom;
        QString prenom;
        const EleveListItem *eleve;
    };
    QList<Entree> tries;
    tries.reserve(eleves.size());
    for (const EleveListItem &e : eleves)
        tries.append({ e.nom().toLower(), e.prenom().toLower(), &e });
    // Stable, so students with the same name and first name keep the order in which they were
    // received.
    std::stable_sort(tries.begin(), tries.end(), [](const Entree &a, const Entree &b) {
        if (a.nom != b.nom)
            return a.nom < b.nom;
        return a.prenom < b.prenom;
    });

    const QString heure = genereLe.toString(u"dd/MM/yyyy HH:mm"_s);
    // A name made only of spaces becomes empty and is treated as absent: no header line, and the
    // title stands in as the author.
    const QString etablissement = nomEtablissement.value_or(QString()).trimmed();

    PdfDocument doc(QPageSize(QPageSize::A4), QMarginsF(36, 40, 36, 40));
    doc.setTitre(titre);
    doc.setAuteur(etablissement.isEmpty() ? titre : etablissement);

    PdfFlux &entete = doc.entete();
    if (!etablissement.isEmpty())
        entete.texte(etablissement, { 16, true, couleurs_pdf::marine }).espace(8);
    entete.texte(titre, { 14, true, couleurs_pdf::encre });
    if (sousTitre && !sousTitre->isEmpty())
        entete.texte(*sousTitre, { 10, false, couleurs_pdf::gris });
    const qsizetype nombre = eleves.size();
    // The plural starts at 2, as French requires: "0 élève", "1 élève", "2 élèves".
    entete.espace(4)
        .texte(QString::number(nombre) + u" élève"_s + (nombre >= 2 ? u"s"_s : QString()) + u" · généré le "_s
                + heure,
            { 9, false, couleurs_pdf::gris })
        .espace(12)
        .filet(1, couleurs_pdf::filet)
        .espace(8);

    const PdfStyle gris { 10, false, couleurs_pdf::gris };
    const PdfStyle encre { 10, false, couleurs_pdf::encre };
    const PdfStyle grasEncre { 10, true, couleurs_pdf::encre };
    const PdfStyle titreColonne { 10, true, couleurs_pdf::marine };

    PdfTableau tableau;
    tableau.colonnes
        = { PdfColonne::fixe(28), PdfColonne::fixe(90), PdfColonne::flexible(3), PdfColonne::flexible(1.4) };
    tableau.entete = { { u"#"_s, titreColonne }, { u"Matricule"_s, titreColonne },
        { u"Nom complet"_s, titreColonne }, { u"Classe"_s, titreColonne } };
    tableau.fondEntete = couleurs_pdf::fondEntete;
    tableau.repeterEntete = false;
    tableau.epaisseurFilet = 0.5;
    tableau.couleurFilet = couleurs_pdf::filet;
    tableau.lignes.reserve(tries.size());
    int rang = 0;
    // Numbered after sorting, so the numbers run from 1 in printed order, whatever order the
    // students arrived in.
    for (const Entree &t : std::as_const(tries)) {
        const EleveListItem &e = *t.eleve;
        tableau.lignes.append({ { QString::number(++rang), gris }, { ouTiret(e.matricule()), encre },
            { e.nomComplet(), grasEncre }, { e.classeNom().value_or(u"—"_s), gris } });
    }
    doc.corps().tableau(tableau);
    doc.setPiedDePage(PdfDocument::piedNumerote({ 8, false, couleurs_pdf::gris }));
    return doc.generer();
}
