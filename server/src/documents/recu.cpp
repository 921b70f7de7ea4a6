/*
 * Produces the PDF receipt of one payment. lire() first collects the printed fields and the
 * allocations into a DonneesRecu, then recuPdf() appends the blocks from top to bottom to the
 * document's flow and generates the bytes at the end. The balance is not part of that first read:
 * situationApres() works it out from the enrolment's account, cut off after this payment. An
 * unknown payment ends in a not-found error, and a process that cannot render, or a PDF failure,
 * in a 500 error.
 */
#include "documents/recu.h"

#include "common/couleurs_pdf.h"
#include "etablissement/etablissement.h"
#include "common/code_recu.h"
#include "common/database.h"
#include "common/mode_paiement_libelle.h"
#include "common/money_format.h"
#include "common/pdf_document.h"
#include "common/type_frais_libelle.h"
#include "http/http.h"
#include "http/journal.h"
#include "paiements/situation.h"

#include <QDateTime>
#include <QGuiApplication>
#include <QImageReader>
#include <QSet>

#include <qrencode.h>

#include <memory>

#include <algorithm>

using namespace Qt::StringLiterals;

namespace velaro::server {

using money_format::formatMontant;
using money_format::libelleDevise;
using money_format::montantEnLettres;

namespace {

// Everything printed from the payment's own rows, filled by lire() and only read afterwards. An
// empty text generally means that its line or block is left out of the receipt.
struct DonneesRecu {
    QString inscriptionId, paiementId;
    QString numero, mode, reference, datePaiement, statut, motif, caissier;
    qint64 montant = 0;
    // Without a value when the column is NULL, which differs from an amount of zero: the line
    // about the money handed over is printed only when remis holds a value.
    std::optional<qint64> remis, monnaie;
    QString eleveNom, matricule, classe, annee;
    QString ecole, adresse, telephone, email, devise, logoUrl, logoFichier;
    QString codeVerification;
    struct Ligne {
        QString libelle;
        qint64 montant;
    };
    QList<Ligne> imputations;
};

DonneesRecu lire(Database &db, const QString &paiementId)
{
    // The columns are read below by position, counted from 0, so a column added anywhere but at
    // the end shifts every index after it. The user is joined with LEFT JOIN so that a payment
    // without a matching cashier still gives a receipt. The other joins are inner: if the
    // enrolment, pupil, class, year or establishment were missing, the payment would be reported
    // as not found.
    Statement st = db.prepare(u"SELECT p.numero_recu, p.montant, p.mode, p.reference_externe, "
                              u"p.montant_remis, p.monnaie, p.date_paiement, "
                              "p.statut, p.motif_annulation, u.nom_complet, el.prenom || ' ' || el.nom, "
                              "el.matricule, c.nom, a.libelle, "
                              "et.nom, et.adresse, et.telephone, et.email, et.devise, et.logo_url, et.logo_fichier, "
                              "p.inscription_id, p.code_verification "
                              "FROM paiements p JOIN inscriptions i ON i.id = p.inscription_id JOIN eleves "
                              "el ON el.id = i.eleve_id "
                              "JOIN classes c ON c.id = i.classe_id JOIN annees a ON a.id = i.annee_id "
                              "JOIN etablissements et ON et.id = p.etablissement_id LEFT JOIN utilisateurs u "
                              "ON u.id = p.utilisateur_id "
                              "WHERE p.id = ?"_s);
    st.bind(1, paiementId);
    if (!st.step())
        throw ApiException::introuvable(u"Paiement introuvable."_s);
    DonneesRecu d;
    d.numero = st.columnText(0);
    d.montant = st.columnInt64(1);
    d.mode = st.columnText(2);
    d.reference = st.columnText(3);
    d.remis = st.columnOptInt64(4);
    d.monnaie = st.columnOptInt64(5);
    d.datePaiement = st.columnText(6);
    d.statut = st.columnText(7);
    d.motif = st.columnText(8);
    d.caissier = st.columnText(9);
    d.eleveNom = st.columnText(10);
    d.matricule = st.columnText(11);
    d.classe = st.columnText(12);
    d.annee = st.columnText(13);
    d.ecole = st.columnText(14);
    d.adresse = st.columnText(15);
    d.telephone = st.columnText(16);
    d.email = st.columnText(17);
    d.devise = st.columnText(18);
    d.logoUrl = st.columnText(19);
    d.logoFichier = st.columnText(20);
    d.inscriptionId = st.columnText(21);
    d.codeVerification = st.columnText(22);
    d.paiementId = paiementId;
    // Sorting by rowid gives the allocations a fixed order, so a reprint lists them as the first
    // print did.
    Statement im = db.prepare(u"SELECT e.libelle, l.libelle, i.montant_impute, l.type FROM imputations i "
                              "JOIN echeances e ON e.id = i.echeance_id "
                              "JOIN lignes_facturation l ON l.id = e.ligne_facturation_id "
                              "WHERE i.paiement_id = ? ORDER BY i.rowid"_s);
    im.bind(1, paiementId);
    while (im.step()) {
        const QString echeance = im.columnText(0);
        // A line named after its type's wire word reads as the type's label, as on the fees screen.
        const QString ligne = libelleLigneFacturation(im.columnText(1), im.columnText(3));
        d.imputations.append({ libelleImputation(ligne, echeance), im.columnInt64(2) });
    }
    return d;
}

// The establishment's uploaded logo, when its "logo_url" shows it; a logo given as a web address is
// not fetched. Pictures of absurd dimensions are not decoded.
QImage logo(const DonneesRecu &d, const QString &dossierLogos)
{
    // The stored name is checked before it is joined to the directory path below. Whichever
    // condition fails, the result is a null image, which the caller treats as having no logo.
    if (dossierLogos.isEmpty() || d.logoFichier.isEmpty() || !nomLogoValide(d.logoFichier)
        || d.logoUrl != kPrefixeLogo + d.logoFichier)
        return {};
    QImageReader lecteur(dossierLogos + u'/' + d.logoFichier);
    // size() gets the dimensions without decoding the pixels, so the limit applies before memory
    // is spent on the picture. A format that cannot tell its size gives an invalid one and is
    // refused too. A side of 8000 pixels passes, 8001 does not.
    const QSize taille = lecteur.size();
    if (!taille.isValid() || taille.width() > 8000 || taille.height() > 8000)
        return {};
    return lecteur.read();
}

// The enrolment's balance just after this payment: the payments made after it are left out, so a
// receipt printed again later still says what the parent owed when paying.
situation_compte::Situation situationApres(Database &db, const DonneesRecu &d)
{
    situation_compte::Entrees in = entreesSituation(db, d.inscriptionId);
    // The cut is made by position, so it relies on entreesSituation() listing the payments in the
    // order they were made. With payments A, B and C and a receipt for B, C is erased and A and B
    // stay. If the payment is not in the list, nothing is cut and the balance covers all the
    // payments listed.
    const auto suite = std::find_if(in.paiements.begin(), in.paiements.end(),
        [&](const situation_compte::Paiement &p) { return p.id == d.paiementId; });
    if (suite != in.paiements.end())
        in.paiements.erase(suite + 1, in.paiements.end());
    // Allocations name their payment by id, so the ids that remain are collected to filter them.
    // Leaving the allocations of erased payments in place would make the two lists contradict each
    // other when the balance is computed.
    QSet<QString> retenus;
    for (const situation_compte::Paiement &p : std::as_const(in.paiements))
        retenus.insert(p.id);
    in.imputations.removeIf([&](const situation_compte::Imputation &i) { return !retenus.contains(i.paiementId); });
    return situation_compte::situation(in, QDate::currentDate());
}

// The QR code of the text, black modules on white with the usual quiet zone of 4 modules; a null
// image when it cannot be encoded.
QImage codeQr(const QString &texte)
{
    const QByteArray octets = texte.toUtf8();
    // The smart pointer releases the symbol with QRcode_free on every way out. Version 0 lets the
    // library pick the smallest symbol that holds the bytes, and passing the length explicitly has
    // them encoded as raw 8-bit data.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> qr(
        QRcode_encodeData(
            int(octets.size()), reinterpret_cast<const unsigned char *>(octets.constData()), 0, QR_ECLEVEL_M),
        &QRcode_free);
    if (!qr)
        return {};
    constexpr int kMarge = 4;
    constexpr int kPixelsParModule = 4;
    // The margin counts on both sides: a symbol 21 modules wide gives 29 modules, hence an image
    // of 116 by 116 pixels.
    const int cote = qr->width + 2 * kMarge;
    QImage image(cote * kPixelsParModule, cote * kPixelsParModule, QImage::Format_Grayscale8);
    image.fill(Qt::white);
    for (int y = 0; y < qr->width; ++y) {
        for (int x = 0; x < qr->width; ++x) {
            // Only the lowest bit of a module's byte tells black from white; libqrencode uses the
            // other bits to describe the module's role.
            if (!(qr->data[y * qr->width + x] & 1))
                continue;
            // Each black module becomes a block of 4 by 4 pixels, the first one starting at pixel
            // 16,16 after the margin. The format has one byte per pixel, so a pixel offset is also
            // a byte offset within the row. Rows are reached through scanLine() because QImage may
            // pad them.
            for (int dy = 0; dy < kPixelsParModule; ++dy) {
                uchar *ligne = image.scanLine((y + kMarge) * kPixelsParModule + dy);
                std::fill_n(ligne + (x + kMarge) * kPixelsParModule, kPixelsParModule, uchar(0));
            }
        }
    }
    return image;
}

// Prints the time in UTC, whatever the offset in the text: "2025-01-15T10:05:00+01:00" becomes
// "15/01/2025 à 09:05". A text that neither ISO form can parse is printed as stored rather than
// failing the receipt.
QString dateAffichee(const QString &iso)
{
    QDateTime dt = QDateTime::fromString(iso, Qt::ISODateWithMs);
    if (!dt.isValid())
        dt = QDateTime::fromString(iso, Qt::ISODate);
    if (!dt.isValid())
        return iso;
    return dt.toUTC().toString(u"dd/MM/yyyy 'à' HH:mm"_s);
}

} // namespace

QByteArray recuPdf(Database &db, const QString &paiementId, const QString &dossierLogos)
{
    // Qt needs a QGuiApplication for fonts and text drawing. The test comes before any database
    // read, so a process running a plain QCoreApplication answers with a clear error instead of
    // failing in the middle of the layout.
    if (!qobject_cast<QGuiApplication *>(QCoreApplication::instance()))
        throw ApiException(500, u"ERREUR_INTERNE"_s, u"Le reçu ne peut pas être produit sur ce serveur."_s);
    const DonneesRecu d = lire(db, paiementId);

    const QColor &marine = couleurs_pdf::marine;
    const QColor &gris = couleurs_pdf::gris;
    const QColor &ardoise = couleurs_pdf::encre;
    const QColor &rouge = couleurs_pdf::rouge;
    const QColor filetClair(0xD5, 0xDB, 0xE3);
    // An invalid QColor, the default, stands for the normal text colour, so callers name a colour
    // only when it differs.
    const auto style = [&](qreal taille, bool gras = false, QColor couleur = QColor()) {
        return PdfStyle { taille, gras, couleur.isValid() ? couleur : ardoise };
    };
    // A label on the left and an amount on the right, on one line.
    const auto ligne = [&](const QString &gauche, const QString &droite, const PdfStyle &st) {
        // Alignment belongs to the style, so the right cell needs its own copy; the left one keeps
        // the style it was given.
        PdfStyle aDroite = st;
        aDroite.alignement = Qt::AlignRight;
        PdfTableau t;
        t.colonnes = { PdfColonne::flexible(1), PdfColonne::flexible(1) };
        t.lignes = { { { gauche, st }, { droite, aDroite } } };
        t.epaisseurFilet = 0;
        t.margesCellule = QMarginsF(0, 1, 0, 1);
        return t;
    };

    // A5 portrait; a long list of allocations continues on a second page rather than off the first.
    PdfDocument doc(QPageSize(QPageSize::A5), QMarginsF(28, 28, 28, 28));
    doc.setTitre(u"Reçu "_s + d.numero);
    doc.setAuteur(u"VELARO"_s);
    PdfFlux &f = doc.corps();

    const QImage image = logo(d, dossierLogos);
    // The spacing is added together with the logo, so a receipt without one starts directly with
    // the school's name.
    if (!image.isNull())
        f.image(image, 48, 160).espace(6);
    f.texte(d.ecole, style(15, true, marine));
    QStringList coordonnees;
    // Empty details are dropped before joining, so no separator is left dangling: without a
    // telephone the line reads "address · email".
    for (const QString &c : { d.adresse, d.telephone, d.email }) {
        if (!c.isEmpty())
            coordonnees << c;
    }
    if (!coordonnees.isEmpty())
        f.texte(coordonnees.join(u" · "_s), style(8.5, false, gris));
    f.espace(8).filet(0.8, marine).espace(10);

    f.tableau(ligne(u"REÇU DE PAIEMENT"_s, u"N° "_s + d.numero, style(13, true)));
    f.texte(u"Date\u202F: "_s + dateAffichee(d.datePaiement), style(9.5, false, gris));
    // A cancelled payment can still be printed, but it carries this banner, with the reason when
    // one was recorded, and further down it gets no balance.
    if (d.statut == u"ANNULE"_s) {
        f.espace(4).texte(
            u"PAIEMENT ANNULÉ"_s + (d.motif.isEmpty() ? QString() : u" — motif\u202F: "_s + d.motif), style(11, true, rouge));
    }
    f.espace(12)
        .texte(u"Élève\u202F: "_s + d.eleveNom, style(11, true))
        .texte(u"Matricule\u202F: "_s + d.matricule, style(10))
        .texte(u"Classe\u202F: "_s + d.classe + u" · Année scolaire "_s + d.annee, style(10))
        .espace(12);

    // The upper-case copy serves only this comparison, so "xof" is recognised as well; the other
    // calls receive the currency as stored. XOF and XAF are both written out as "francs CFA", and
    // any other currency takes its label from libelleDevise().
    const QString devise = d.devise.toUpper();
    const QString unite = (devise == u"XOF"_s || devise == u"XAF"_s) ? u"francs CFA"_s : libelleDevise(d.devise);
    // The amount in figures and in words goes into a flow of its own, because cadre() draws its
    // frame around a whole flow.
    PdfFlux montant;
    montant.tableau(ligne(u"Montant payé"_s, formatMontant(d.montant, d.devise), style(13, true)))
        .espace(2)
        .texte(u"Arrêté le présent reçu à la somme de\u202F: "_s + montantEnLettres(d.montant) + u' ' + unite + u'.',
            style(10));
    f.cadre(montant, PdfCadreStyle { 0.8, filetClair, Qt::transparent, 4, 6 }).espace(10);

    f.texte(u"Mode de paiement\u202F: "_s + libelleModePaiement(d.mode), style(10));
    if (!d.reference.isEmpty())
        f.texte(u"Référence\u202F: "_s + d.reference, style(10));
    // Both amounts come from the payment's row and are not recomputed here. The change is shown
    // only next to the amount handed over, never alone.
    if (d.remis) {
        f.texte(u"Montant remis\u202F: "_s + formatMontant(*d.remis, d.devise)
                + (d.monnaie ? u" · Monnaie rendue\u202F: "_s + formatMontant(*d.monnaie, d.devise) : QString()),
            style(10));
    }
    f.espace(12).texte(u"Imputations"_s, style(11, true, marine)).espace(4).filet(0.8, filetClair).espace(4);

    PdfStyle aDroite = style(9.5);
    aDroite.alignement = Qt::AlignRight;
    PdfTableau imputations;
    imputations.colonnes = { PdfColonne::flexible(1), PdfColonne::fixe(110) };
    imputations.epaisseurFilet = 0;
    imputations.margesCellule = QMarginsF(0, 2, 0, 2);
    // Sums the allocations while the rows are built, to find what part of the payment no
    // instalment absorbed.
    qint64 impute = 0;
    for (const auto &l : d.imputations) {
        imputations.lignes.append({ { l.libelle, style(9.5) }, { formatMontant(l.montant, d.devise), aDroite } });
        impute += l.montant;
    }
    // A payment of 50000 with allocations of 30000 and 15000 gets an extra row of 5000, so the
    // rows add up to the amount paid.
    if (d.montant > impute) {
        imputations.lignes.append(
            { { u"Trop-perçu (non imputé)"_s, style(9.5) }, { formatMontant(d.montant - impute, d.devise), aDroite } });
    }
    // Tests the allocations, not the table's rows: a payment with no allocation prints this
    // sentence and then, in the table, the row showing its full amount as unallocated.
    if (d.imputations.isEmpty())
        f.texte(u"Aucune échéance imputée."_s, style(9.5, false, gris));
    if (!imputations.lignes.isEmpty())
        f.tableau(imputations);
    f.espace(4).filet(0.8, filetClair).espace(6);

    // What the parent still owes once this payment is counted; nothing for a cancelled payment.
    if (d.statut != u"ANNULE"_s) {
        // The account is read from the database again here, after lire(), and only for a payment
        // that still counts.
        const situation_compte::Situation apres = situationApres(db, d);
        f.tableau(ligne(u"Reste à payer"_s, formatMontant(apres.resteAPayer, d.devise), style(11, true, marine)));
        // This surplus is that of the enrolment's account up to this payment, whereas the row in
        // the table above concerns this payment alone. The line is left out when the surplus is
        // zero.
        if (apres.tropPercu > 0)
            f.tableau(ligne(u"Trop-perçu"_s, formatMontant(apres.tropPercu, d.devise), style(10)));
    }
    f.espace(14);

    f.texte(u"Encaissé par\u202F: "_s + (d.caissier.isEmpty() ? u"—"_s : d.caissier), style(10))
        .texte(u"Signature et cachet\u202F:"_s, style(10));
    // The text code and the QR image go together: a payment without a verification code gets
    // neither. The QR code holds the school's name, the receipt number and the code, so it can be
    // compared with what is printed.
    if (!d.codeVerification.isEmpty()) {
        f.espace(12)
            .texte(u"Code de vérification\u202F: "_s + d.codeVerification, style(10.5, true, marine))
            .texte(u"L’établissement vérifie l’authenticité de ce reçu avec ce code."_s, style(8.5, false, gris))
            .espace(4)
            .image(codeQr(code_recu::contenuQr(d.ecole, d.numero, d.codeVerification)), 72, 72);
    }
    // The footer is built by a callback given to the document, so the colour is captured by value
    // and does not depend on this function's locals. The two integers it receives are ignored,
    // which makes the footer the same on each page.
    doc.setPiedDePage([gris](int, int) {
        PdfFlux pied;
        pied.texte(u"Reçu établi par VELARO. Conservez-le\u202F: il fait foi du paiement."_s, PdfStyle { 8, false, gris });
        return pied;
    });
    // Layout errors surface here, since generer() produces the bytes. The cause goes to the log
    // with the receipt number, while the client gets only the general message. Errors raised by
    // lire() happen outside this block and keep their own status.
    try {
        return doc.generer();
    } catch (const PdfErreur &e) {
        qCWarning(lcServer) << "receipt" << d.numero << "not produced:" << e.what();
        throw ApiException(500, u"ERREUR_INTERNE"_s, u"Le reçu ne peut pas être produit sur ce serveur."_s);
    }
}

} // namespace velaro::server
