/*
 * Lays out the credentials sheet from top to bottom: heading, establishment name if there is one,
 * framed table of values, framed warning, confidentiality line. Text goes straight into the
 * document's main flow, while each frame has a flow of its own that is filled before it is handed
 * to cadre. Generating the bytes comes last, once the main flow is complete.
 */
#include "features/utilisateurs/domain/identifiants_staff_pdf.h"

#include "common/couleurs_pdf.h"
#include "common/pdf_document.h"
#include "features/utilisateurs/domain/identifiants_staff_message.h"

using namespace Qt::StringLiterals;

namespace {

// The warning passes an interligne of 2; the other texts keep the default of 0.
PdfStyle style(qreal taille, bool gras, const QColor &couleur, qreal interligne = 0)
{
    PdfStyle s;
    s.taille = taille;
    s.gras = gras;
    s.couleur = couleur;
    s.interligne = interligne;
    return s;
}

// Both frames share the border width of 1 and the radius of 8. The caller chooses the colours and
// the margin: 14 around the table, 12 around the warning.
PdfCadreStyle cadre(const QColor &bord, const QColor &fond, qreal marge)
{
    PdfCadreStyle s;
    s.epaisseurBord = 1;
    s.couleurBord = bord;
    s.fond = fond;
    s.rayon = 8;
    s.marge = marge;
    return s;
}

} // namespace

QByteArray genererPdfIdentifiantsStaff(const UtilisateurCree &cree, const std::optional<QString> &etablissementNom)
{
    const User &u = cree.user;
    PdfDocument doc(QPageSize(QPageSize::A5), QMarginsF(28, 28, 28, 28));
    doc.setTitre(u"Identifiants VELARO - "_s + u.nomComplet());
    doc.setAuteur(u"VELARO"_s);

    PdfFlux &corps = doc.corps();
    corps.texte(u"VELARO"_s, style(22, true, couleurs_pdf::marine)).espace(4);
    corps.texte(u"Gérer en toute simplicité"_s, style(10, true, couleurs_pdf::vert)).espace(18);
    corps.texte(u"Identifiants de connexion"_s, style(14, true, couleurs_pdf::marine));
    // A missing name and a blank one are treated alike: the line and the gap of 4 before it are
    // both left out.
    if (etablissementNom && !etablissementNom->trimmed().isEmpty())
        corps.espace(4).texte(etablissementNom->trimmed(), style(11, false, couleurs_pdf::gris));
    corps.espace(16);

    // Label column 140 wide, 10 of space under each line.
    PdfTableau lignes;
    lignes.colonnes = { PdfColonne::fixe(140), PdfColonne::flexible(1) };
    lignes.epaisseurFilet = 0;
    lignes.margesCellule = QMarginsF(0, 0, 0, 10);
    // Appends one row to the table captured by reference, so rows appear in the order of the
    // calls. With `forte` the value is bold at size 13 instead of plain at 11, which sets off the
    // matricule and the temporary password.
    const auto ligne = [&](const QString &libelle, const QString &valeur, bool forte) {
        lignes.lignes.append({ PdfCellule { libelle, style(11, false, couleurs_pdf::gris) },
            PdfCellule { valeur, forte ? style(13, true, couleurs_pdf::encre) : style(11, false, couleurs_pdf::encre) } });
    };
    ligne(u"Nom"_s, u.nomComplet(), false);
    ligne(u"Rôle"_s, userRoleLabel(u.role()), false);
    ligne(u"Matricule"_s, u.matricule().value_or(u"—"_s), true);
    ligne(u"Mot de passe temporaire"_s, cree.motDePasseTemporaire, true);
    PdfFlux boite;
    boite.tableau(lignes);
    corps.cadre(boite, cadre(couleurs_pdf::filet, Qt::transparent, 14));

    corps.espace(16);
    PdfFlux avis;
    // The text is the constant that also ends the message body, so editing it changes both.
    avis.texte(IdentifiantsStaffMessage::avertissement, style(10, false, couleurs_pdf::encre, 2));
    corps.cadre(avis, cadre(couleurs_pdf::bordAvis, couleurs_pdf::fondAvis, 12));

    corps.espaceFlexible();
    corps.texte(u"Document confidentiel — usage interne uniquement."_s, style(8, false, couleurs_pdf::gris));
    return doc.generer();
}
