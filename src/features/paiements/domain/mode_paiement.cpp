/*
 * Translates a means of payment between the enum, its wire spelling and its display label; the
 * label is looked up from the wire spelling.
 */
#include "features/paiements/domain/mode_paiement.h"

#include "common/mode_paiement_libelle.h"

using namespace Qt::StringLiterals;

QString modePaiementWire(ModePaiement mode)
{
    switch (mode) {
    case ModePaiement::especes:
        return u"ESPECES"_s;
    case ModePaiement::mobileMoney:
        return u"MOBILE_MONEY"_s;
    case ModePaiement::virement:
        return u"VIREMENT"_s;
    case ModePaiement::cheque:
        return u"CHEQUE"_s;
    }
    // Reached only by a value outside the four enumerators, such as one cast from an integer.
    return u"ESPECES"_s;
}

ModePaiement modePaiementFromWire(const QString &wire)
{
    if (wire == u"MOBILE_MONEY"_s)
        return ModePaiement::mobileMoney;
    if (wire == u"VIREMENT"_s)
        return ModePaiement::virement;
    if (wire == u"CHEQUE"_s)
        return ModePaiement::cheque;
    return ModePaiement::especes;
}

QString modePaiementLibelle(ModePaiement mode)
{
    return libelleModePaiement(modePaiementWire(mode));
}
