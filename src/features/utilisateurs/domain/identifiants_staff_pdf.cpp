#include "features/utilisateurs/domain/identifiants_staff_pdf.h"

#include "common/pdf_document.h"
#include "features/utilisateurs/domain/identifiants_staff_message.h"

using namespace Qt::StringLiterals;

namespace {

const QColor kMarine(0x01, 0x1F, 0x56);
const QColor kVert(0x01, 0x71, 0x2E);
const QColor kTexte(0x1C, 0x25, 0x30);
const QColor kGris(0x5B, 0x64, 0x72);
const QColor kCadre(0xE2, 0xE8, 0xF0);
const QColor kFondAvis(0xFF, 0xF8, 0xE6);
const QColor kBordAvis(0xFE, 0xBB, 0x04);

PdfStyle style(qreal taille, bool gras, const QColor &couleur, qreal interligne = 0)
{
    PdfStyle s;
    s.taille = taille;
    s.gras = gras;
    s.couleur = couleur;
    s.interligne = interligne;
    return s;
}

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
    corps.texte(u"VELARO"_s, style(22, true, kMarine)).espace(4);
    corps.texte(u"Gérer en toute simplicité"_s, style(10, true, kVert)).espace(18);
    corps.texte(u"Identifiants de connexion"_s, style(14, true, kMarine));
    if (etablissementNom && !etablissementNom->trimmed().isEmpty())
        corps.espace(4).texte(etablissementNom->trimmed(), style(11, false, kGris));
    corps.espace(16);

    // Label column 140 wide, 10 of space under each line.
    PdfTableau lignes;
    lignes.colonnes = { PdfColonne::fixe(140), PdfColonne::flexible(1) };
    lignes.epaisseurFilet = 0;
    lignes.margesCellule = QMarginsF(0, 0, 0, 10);
    const auto ligne = [&](const QString &libelle, const QString &valeur, bool forte) {
        lignes.lignes.append({ PdfCellule { libelle, style(11, false, kGris) },
            PdfCellule { valeur, forte ? style(13, true, kTexte) : style(11, false, kTexte) } });
    };
    ligne(u"Nom"_s, u.nomComplet(), false);
    ligne(u"Rôle"_s, userRoleLabel(u.role()), false);
    ligne(u"Matricule"_s, u.matricule().value_or(u"—"_s), true);
    ligne(u"Mot de passe temporaire"_s, cree.motDePasseTemporaire, true);
    PdfFlux boite;
    boite.tableau(lignes);
    corps.cadre(boite, cadre(kCadre, Qt::transparent, 14));

    corps.espace(16);
    PdfFlux avis;
    avis.texte(IdentifiantsStaffMessage::avertissement, style(10, false, kTexte, 2));
    corps.cadre(avis, cadre(kBordAvis, kFondAvis, 12));

    corps.espaceFlexible();
    corps.texte(u"Document confidentiel — usage interne uniquement."_s, style(8, false, kGris));
    return doc.generer();
}
