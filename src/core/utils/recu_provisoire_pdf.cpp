/*
 * Draws an offline receipt from a payment's JSON payload and returns the finished PDF bytes. Each
 * printed field goes through one helper that turns a JSON value into text, so a missing amount or
 * date shows as a dash and does not stop the receipt. The text blocks are appended to the document
 * body in the order they read on the page, and the bytes are generated last, once the body is
 * complete.
 */
#include "core/utils/recu_provisoire_pdf.h"

#include "common/couleurs_pdf.h"
#include "common/code_verification.h"
#include "common/pdf_document.h"

#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace {

// A stored value as plain text; a missing value prints as a dash rather than "null".
QString texteBrut(const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (v.isDouble()) {
        // toInteger returns its default when the number is not whole, so asking with two defaults
        // tells the cases apart: 2500 gives 2500 twice, and 0 gives 0 twice, but 12.5 gives 0 then
        // 1 and falls through to the decimal form.
        const qint64 entier = v.toInteger(0);
        if (entier == v.toInteger(1))
            return QString::number(entier);
        // Seventeen significant digits are enough to identify a double exactly, so no part of the
        // stored amount is rounded away.
        return QString::number(v.toDouble(), 'g', 17);
    }
    if (v.isBool())
        return v.toBool() ? u"true"_s : u"false"_s;
    // Arrays and objects end here too, along with null and undefined.
    return u"—"_s;
}

} // namespace

QByteArray genererPdfRecuProvisoire(const QJsonObject &payload)
{
    const QString numero = texteBrut(payload.value(u"numero_recu"_s));
    const QJsonValue montant = payload.value(u"montant"_s);

    // A5 portrait, 24 points of margin on every side.
    PdfDocument doc(QPageSize(QPageSize::A5), QMarginsF(24, 24, 24, 24));
    doc.setTitre(u"Reçu provisoire "_s + numero);
    doc.setAuteur(u"VELARO"_s);

    const PdfStyle ligne { 11, false };
    PdfFlux &f = doc.corps();
    f.texte(u"VELARO"_s, { 20, true, couleurs_pdf::marine })
        .espace(8)
        .texte(u"REÇU PROVISOIRE"_s, { 14, true, couleurs_pdf::ambre })
        .espace(4)
        .texte(u"Ce numéro sera remplacé par le numéro définitif à la synchronisation."_s,
            { 9, false, couleurs_pdf::encre })
        .espace(16)
        .texte(u"N° "_s + numero, { 13, true })
        .espace(8);
    f.texte(u"Date\u202F: "_s + texteBrut(payload.value(u"date_paiement"_s)), ligne)
        .texte(u"Montant\u202F: "_s + texteBrut(montant), ligne)
        .texte(u"Mode\u202F: "_s + texteBrut(payload.value(u"mode"_s)), ligne);
    // The marker lets the school check, before the sync and after it, whether the payment reached it.
    const QString id = payload.value(u"id"_s).toString();
    // An id that is absent or not a string reads as empty; the receipt is then still produced,
    // without a verification code.
    if (!id.isEmpty())
        f.espace(8)
            .texte(u"Code de vérification\u202F: "_s + code_verification::marqueurProvisoire(id), { 11, true })
            .texte(u"À présenter à l’établissement pour vérifier ce reçu."_s, { 8, false, couleurs_pdf::encre });
    f.espaceFlexible()
        .texte(u"Document hors ligne — usage interne VELARO."_s, { 8, false, couleurs_pdf::encre });
    return doc.generer();
}
