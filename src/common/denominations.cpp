/*
 * Turns the gap between counted and expected cash into French text and gives the message that
 * stops a closing, leaving the comparison itself to coupures_especes.
 */
#include "common/denominations.h"

#include "common/money_format.h"

using namespace Qt::StringLiterals;

namespace denominations {

Ecart ecart(qint64 attendu, qint64 compte)
{
    return Ecart { coupures_especes::comparer(compte, attendu).ecart };
}

QString texte(const Ecart &e, const QString &devise)
{
    if (e.sens() == Sens::Juste)
        return u"Aucun écart"_s;
    // The direction's label already tells excess from shortage, so a difference of -500 is printed
    // as 500.
    const qint64 valeur = e.montant < 0 ? -e.montant : e.montant;
    return coupures_especes::libelleSens(e.sens()) + u"\u202F: "_s
        + money_format::formatMontant(valeur, devise);
}

std::optional<QString> refus(std::optional<qint64> compte, qint64 attendu, const QString &commentaire)
{
    if (!compte)
        return u"Saisissez les espèces comptées."_s;
    if (ecart(attendu, *compte).commentaireRequis() && commentaire.trimmed().isEmpty())
        return u"Expliquez l’écart dans le commentaire."_s;
    return std::nullopt;
}

} // namespace denominations
