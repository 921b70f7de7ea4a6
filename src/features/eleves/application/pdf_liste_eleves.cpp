#include "features/eleves/application/pdf_liste_eleves.h"

#include "common/pdf_document.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

const QColor kMarine(0x01, 0x1F, 0x56);
const QColor kEncre(0x1C, 0x25, 0x30);
const QColor kGris(0x5B, 0x64, 0x72);
const QColor kFilet(0xE2, 0xE8, 0xF0);
const QColor kFondEntete(0xF1, 0xF5, 0xF9);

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

    struct Entree {
        QString nom;
        QString prenom;
        const EleveListItem *eleve;
    };
    QList<Entree> tries;
    tries.reserve(eleves.size());
    for (const EleveListItem &e : eleves)
        tries.append({ e.nom().toLower(), e.prenom().toLower(), &e });
    std::stable_sort(tries.begin(), tries.end(), [](const Entree &a, const Entree &b) {
        if (a.nom != b.nom)
            return a.nom < b.nom;
        return a.prenom < b.prenom;
    });

    const QString heure = genereLe.toString(u"dd/MM/yyyy HH:mm"_s);
    const QString etablissement = nomEtablissement.value_or(QString()).trimmed();

    PdfDocument doc(QPageSize(QPageSize::A4), QMarginsF(36, 40, 36, 40));
    doc.setTitre(titre);
    doc.setAuteur(etablissement.isEmpty() ? titre : etablissement);

    PdfFlux &entete = doc.entete();
    if (!etablissement.isEmpty())
        entete.texte(etablissement, { 16, true, kMarine }).espace(8);
    entete.texte(titre, { 14, true, kEncre });
    if (sousTitre && !sousTitre->isEmpty())
        entete.texte(*sousTitre, { 10, false, kGris });
    const qsizetype nombre = eleves.size();
    entete.espace(4)
        .texte(QString::number(nombre) + u" élève"_s + (nombre >= 2 ? u"s"_s : QString()) + u" · généré le "_s
                + heure,
            { 9, false, kGris })
        .espace(12)
        .filet(1, kFilet)
        .espace(8);

    const PdfStyle gris { 10, false, kGris };
    const PdfStyle encre { 10, false, kEncre };
    const PdfStyle grasEncre { 10, true, kEncre };
    const PdfStyle titreColonne { 10, true, kMarine };

    PdfTableau tableau;
    tableau.colonnes
        = { PdfColonne::fixe(28), PdfColonne::fixe(90), PdfColonne::flexible(3), PdfColonne::flexible(1.4) };
    tableau.entete = { { u"#"_s, titreColonne }, { u"Matricule"_s, titreColonne },
        { u"Nom complet"_s, titreColonne }, { u"Classe"_s, titreColonne } };
    tableau.fondEntete = kFondEntete;
    tableau.repeterEntete = false;
    tableau.epaisseurFilet = 0.5;
    tableau.couleurFilet = kFilet;
    tableau.lignes.reserve(tries.size());
    int rang = 0;
    for (const Entree &t : std::as_const(tries)) {
        const EleveListItem &e = *t.eleve;
        tableau.lignes.append({ { QString::number(++rang), gris }, { ouTiret(e.matricule()), encre },
            { e.nomComplet(), grasEncre }, { e.classeNom().value_or(u"—"_s), gris } });
    }
    doc.corps().tableau(tableau);
    doc.setPiedDePage(PdfDocument::piedNumerote({ 8, false, kGris }));
    return doc.generer();
}
