#include "features/paiements/domain/mode_paiement.h"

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
    switch (mode) {
    case ModePaiement::especes:
        return u"Espèces"_s;
    case ModePaiement::mobileMoney:
        return u"Mobile Money"_s;
    case ModePaiement::virement:
        return u"Virement"_s;
    case ModePaiement::cheque:
        return u"Chèque"_s;
    }
    return u"Espèces"_s;
}
