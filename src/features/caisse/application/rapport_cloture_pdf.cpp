/*
 * Turns one till closing into the bytes of an A4 PDF. The entry point is generer, which fills
 * three parts of one PdfDocument: a header, a body and a footer drawn per page. The body runs from
 * the cashier and the period through receipts, cancellations, totals by mode and the cash count to
 * the comment and the signatures. The helpers above it only build PdfTableau values or text and
 * keep no state between calls. Amounts go through the money formatting with the report's currency,
 * and instants are shown in the report's time zone.
 */
#include "features/caisse/application/rapport_cloture_pdf.h"

#include "common/couleurs_pdf.h"
#include "common/denominations.h"
#include "common/mode_paiement_libelle.h"
#include "common/money_format.h"
#include "common/pdf_document.h"

#include <algorithm>

using namespace Qt::StringLiterals;

namespace {

// Trimming serves the test only: "  " gives a dash, while " Awa " comes back with its spaces.
QString ouTiret(const QString &texte)
{
    return texte.trimmed().isEmpty() ? u"—"_s : texte;
}

// One table shape serves both receipts and cancellations. The flag negatif changes three things
// together: the title of the second column, the colour of the amounts and their sign. The column
// list, the header and each row must keep the same seven cells in the same order.
PdfTableau tableauLignes(const QList<LigneCaisse> &lignes, const RapportCloture &r, bool negatif)
{
    const PdfStyle titre { 9, true, couleurs_pdf::marine };
    const PdfStyle encre { 9, false, couleurs_pdf::encre };
    const PdfStyle montant { 9, true, negatif ? couleurs_pdf::rouge : couleurs_pdf::encre, Qt::AlignRight };
    PdfTableau t;
    t.colonnes = { PdfColonne::fixe(72), PdfColonne::fixe(88), PdfColonne::flexible(2),
        PdfColonne::flexible(1), PdfColonne::fixe(72), PdfColonne::flexible(1.5), PdfColonne::fixe(76) };
    t.entete = { { u"Reçu"_s, titre }, { negatif ? u"Annulé le"_s : u"Heure"_s, titre },
        { u"Élève"_s, titre }, { u"Classe"_s, titre }, { u"Mode"_s, titre }, { u"Référence"_s, titre },
        { u"Montant"_s, { 9, true, couleurs_pdf::marine, Qt::AlignRight } } };
    t.fondEntete = couleurs_pdf::fondEntete;
    t.repeterEntete = true;
    t.couleurFilet = couleurs_pdf::filet;
    for (const LigneCaisse &l : lignes) {
        // A cancellation may arrive as 5000 or as -5000; taking the absolute value before negating
        // prints -5000 for both. A receipt keeps the sign it came with.
        t.lignes.append({ { l.numeroRecu, encre }, { rapport_cloture::dateHeure(l.instant, r.zone), encre },
            { ouTiret(l.eleve), encre }, { ouTiret(l.classe), encre }, { libelleModePaiement(l.mode), encre },
            { ouTiret(l.reference.value_or(QString())), encre },
            { money_format::formatMontant(negatif ? -qAbs(l.montant) : l.montant, r.devise), montant } });
    }
    return t;
}

// Label on the left, bold value on the right. The list enRouge holds row positions counted from 0,
// so a caller that reorders its rows must move these positions too.
PdfTableau tableauCle(const QList<std::pair<QString, QString>> &lignes, const QList<int> &enRouge = {})
{
    PdfTableau t;
    t.colonnes = { PdfColonne::flexible(1), PdfColonne::fixe(160) };
    t.couleurFilet = couleurs_pdf::filet;
    for (qsizetype i = 0; i < lignes.size(); ++i) {
        const bool rouge = enRouge.contains(int(i));
        t.lignes.append({ { lignes[i].first, { 10, false, couleurs_pdf::encre } },
            { lignes[i].second, { 10, true, rouge ? couleurs_pdf::rouge : couleurs_pdf::encre, Qt::AlignRight } } });
    }
    return t;
}

// Who and when, at the top: labels then values, both left.
PdfTableau tableauInfos(const QList<std::pair<QString, QString>> &lignes)
{
    PdfTableau t;
    t.colonnes = { PdfColonne::fixe(90), PdfColonne::flexible(1) };
    t.epaisseurFilet = 0;
    t.margesCellule = QMarginsF(0, 2, 4, 2);
    for (const auto &[cle, valeur] : lignes)
        t.lignes.append({ { cle, { 10, false, couleurs_pdf::gris } }, { valeur, { 10, true, couleurs_pdf::encre } } });
    return t;
}

} // namespace

namespace rapport_cloture {

QString dateHeure(const QDateTime &instant, const QTimeZone &zone)
{
    // A closing of a period without lines has an invalid start, which prints as a dash rather than
    // as an empty text.
    if (!instant.isValid())
        return u"—"_s;
    return instant.toTimeZone(zone).toString(u"dd/MM/yyyy HH:mm"_s);
}

// Two passes: the known modes in the fixed order, then the others in the key order of the map.
// With CHEQUE, ESPECES and AUTRE in the map, the result is ESPECES, CHEQUE, AUTRE.
QList<std::pair<QString, qint64>> totauxOrdonnes(const TotauxParMode &totaux)
{
    static const QStringList ordre { u"ESPECES"_s, u"MOBILE_MONEY"_s, u"VIREMENT"_s, u"CHEQUE"_s };
    QList<std::pair<QString, qint64>> out;
    for (const QString &mode : ordre) {
        // The test is on the key, not on the amount, so a mode whose total is 0 keeps its row and
        // a mode that is absent gets none.
        if (totaux.contains(mode))
            out.append({ mode, totaux.value(mode) });
    }
    for (auto it = totaux.cbegin(); it != totaux.cend(); ++it) {
        if (!ordre.contains(it.key()))
            out.append({ it.key(), it.value() });
    }
    return out;
}

QList<LigneCaisse> retenues(const QList<LigneCaisse> &lignes, const QStringList &ids)
{
    if (ids.isEmpty())
        return lignes;
    QList<LigneCaisse> out;
    // The lines keep their original order, and an id that matches no line is simply ignored.
    std::copy_if(lignes.cbegin(), lignes.cend(), std::back_inserter(out),
        [&ids](const LigneCaisse &l) { return ids.contains(l.paiementId); });
    return out;
}

QString nomFichier(const Cloture &cloture)
{
    return u"cloture-"_s + cloture.numero + u".pdf"_s;
}

QByteArray generer(const RapportCloture &r)
{
    PdfDocument::familleNunito();
    const Cloture &c = r.cloture;
    const QString titre = u"Clôture de caisse n° "_s + c.numero;
    PdfDocument doc(QPageSize(QPageSize::A4), QMarginsF(36, 40, 36, 40));
    doc.setTitre(titre);
    doc.setAuteur(r.etablissement.isEmpty() ? u"VELARO"_s : r.etablissement);

    // The header and the body are references into doc, so what is added to them lands directly in
    // the document that is rendered at the end.
    PdfFlux &entete = doc.entete();
    if (!r.etablissement.trimmed().isEmpty())
        entete.texte(r.etablissement.trimmed(), { 16, true, couleurs_pdf::marine }).espace(6);
    entete.texte(titre, { 14, true, couleurs_pdf::encre }).espace(8).filet(1, couleurs_pdf::filet).espace(8);

    PdfFlux &corps = doc.corps();
    // The two ends of the period are formatted separately, so a missing start still leaves a
    // readable line, such as "du — au 18/12/2026 07:30".
    corps.tableau(tableauInfos({ { u"Caissier"_s, ouTiret(r.caissier) },
        { u"Période"_s, u"du "_s + dateHeure(c.debut, r.zone) + u" au "_s + dateHeure(c.fin, r.zone) } }));
    corps.espace(14);

    corps.texte(u"Reçus de la période (%1)"_s.arg(r.paiements.size()), { 12, true, couleurs_pdf::marine })
        .garderAvecSuivant()
        .espace(4);
    // An empty list prints a sentence in place of a table that would have only its header; the
    // title above already shows the count, 0.
    if (r.paiements.isEmpty())
        corps.texte(u"Aucun encaissement."_s, { 10, false, couleurs_pdf::gris });
    else
        corps.tableau(tableauLignes(r.paiements, r, false));
    corps.espace(14);

    corps.texte(u"Annulations (%1)"_s.arg(r.annulations.size()), { 12, true, couleurs_pdf::marine })
        .garderAvecSuivant()
        .espace(4);
    if (r.annulations.isEmpty())
        corps.texte(u"Aucune annulation."_s, { 10, false, couleurs_pdf::gris });
    else
        corps.tableau(tableauLignes(r.annulations, r, true));
    corps.espace(14);

    corps.texte(u"Totaux par mode"_s, { 12, true, couleurs_pdf::marine }).garderAvecSuivant().espace(4);
    QList<std::pair<QString, QString>> totaux;
    // The wire forms are turned into labels only here, after the sorting, because totauxOrdonnes
    // compares wire forms.
    for (const auto &[mode, montant] : totauxOrdonnes(c.totauxParMode))
        totaux.append({ libelleModePaiement(mode), money_format::formatMontant(montant, r.devise) });
    // Without any total, one row with a zero amount keeps the section from being empty.
    if (totaux.isEmpty())
        totaux.append({ u"Aucun mode"_s, money_format::formatMontant(0, r.devise) });
    corps.tableau(tableauCle(totaux));
    corps.espace(14);

    corps.texte(u"Espèces"_s, { 12, true, couleurs_pdf::marine }).garderAvecSuivant().espace(4);
    const denominations::Ecart ecart { c.ecart };
    QList<std::pair<QString, QString>> especes {
        { u"Attendu en caisse"_s, money_format::formatMontant(c.attenduEspeces, r.devise) },
        { u"Compté"_s, money_format::formatMontant(c.especesComptees, r.devise) },
        { u"Écart"_s, denominations::texte(ecart, r.devise) }
    };
    // Position 2 is the "Écart" row of the list just above. Only a shortage turns it red; a
    // surplus or an exact count stays in the ordinary ink.
    corps.tableau(tableauCle(
        especes, ecart.sens() == denominations::Sens::Manquant ? QList<int> { 2 } : QList<int> {}));
    // A count typed as one amount has no detail, and the whole block is then left out, title
    // included.
    if (!c.detailEspeces.isEmpty()) {
        corps.espace(8).texte(u"Détail du comptage"_s, { 10, true, couleurs_pdf::encre }).garderAvecSuivant().espace(2);
        const PdfStyle titreCol { 9, true, couleurs_pdf::marine };
        PdfTableau detail;
        detail.colonnes = { PdfColonne::flexible(1), PdfColonne::fixe(80), PdfColonne::fixe(120) };
        detail.entete = { { u"Coupure"_s, titreCol }, { u"Nombre"_s, { 9, true, couleurs_pdf::marine, Qt::AlignRight } },
            { u"Montant"_s, { 9, true, couleurs_pdf::marine, Qt::AlignRight } } };
        detail.fondEntete = couleurs_pdf::fondEntete;
        detail.couleurFilet = couleurs_pdf::filet;
        // Largest first, as the cashier counts.
        for (auto it = c.detailEspeces.cend(); it != c.detailEspeces.cbegin();) {
            // The map is sorted by rising denomination, so it is walked backwards. The iterator
            // starts past the last entry and must step back before it is read.
            --it;
            // Denominations that were not counted take no row.
            if (it.value() <= 0)
                continue;
            // The row amount is the denomination times the number of pieces: 3 pieces of 5000 give
            // 15000.
            detail.lignes.append({ { money_format::formatMontant(it.key(), r.devise), { 9, false, couleurs_pdf::encre } },
                { QString::number(it.value()), { 9, false, couleurs_pdf::encre, Qt::AlignRight } },
                { money_format::formatMontant(it.key() * it.value(), r.devise),
                    { 9, false, couleurs_pdf::encre, Qt::AlignRight } } });
        }
        corps.tableau(detail);
    }
    corps.espace(10).texte(u"Commentaire\u202F: "_s + ouTiret(c.commentaire), { 10, false, couleurs_pdf::encre });
    corps.espace(36);

    PdfTableau signatures;
    signatures.colonnes = { PdfColonne::flexible(1), PdfColonne::fixe(40), PdfColonne::flexible(1) };
    signatures.epaisseurFilet = 0;
    // The empty middle cell fills the fixed column of 40 and holds the two signatures apart. The
    // line breaks before each rule leave the room to sign.
    signatures.lignes = { { { u"Le caissier"_s, { 10, true, couleurs_pdf::encre } }, { QString(), {} },
                              { u"Le responsable"_s, { 10, true, couleurs_pdf::encre } } },
        { { u"\n\n\n______________________________"_s, { 10, false, couleurs_pdf::gris } }, { QString(), {} },
            { u"\n\n\n______________________________"_s, { 10, false, couleurs_pdf::gris } } } };
    PdfFlux bloc;
    bloc.tableau(signatures);
    PdfCadreStyle sansBord;
    // With neither border nor margin, the frame adds nothing visible around the signatures.
    sansBord.epaisseurBord = 0;
    sansBord.marge = 0;
    corps.cadre(bloc, sansBord);

    // The footer is built by a callback because the page number and the page total are given to it
    // for each page. The closing number is captured by value, so the callback does not depend on
    // the report passed in.
    doc.setPiedDePage([numero = c.numero](int page, int total) {
        PdfFlux pied;
        pied.texte(u"Clôture n° %1 — page %2/%3"_s.arg(numero).arg(page).arg(total),
            { 8, false, couleurs_pdf::gris, Qt::AlignRight });
        return pied;
    });
    return doc.generer();
}

} // namespace rapport_cloture
