/*
 * Maps a payment mode's wire code to its French label by exact, case-sensitive comparison, with
 * cash as the fallback.
 */
#include "common/mode_paiement_libelle.h"

using namespace Qt::StringLiterals;

QString libelleModePaiement(const QString &wire)
{
    if (wire == u"MOBILE_MONEY"_s)
        return u"Mobile Money"_s;
    if (wire == u"VIREMENT"_s)
        return u"Virement"_s;
    if (wire == u"CHEQUE"_s)
        return u"Chèque"_s;
    return u"Espèces"_s;
}
