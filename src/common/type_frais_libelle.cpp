/*
 * Turns fee codes and billing names into the French labels people read.
 */
#include "common/type_frais_libelle.h"

#include <QRegularExpression>

using namespace Qt::StringLiterals;

QString libelleTypeFrais(const QString &typeWire)
{
    if (typeWire == u"INSCRIPTION"_s)
        return u"Frais d’inscription"_s;
    if (typeWire == u"SCOLARITE"_s)
        return u"Scolarité"_s;
    return u"Autres frais"_s;
}

QString libelleLigneFacturation(const QString &libelle, const QString &typeWire)
{
    // Anchored and case-sensitive, so only a whole generated name matches. "SCOLARITE (classes 2)"
    // leaves " (classes 2)" in group 2, leading space included; without a suffix the group is
    // empty.
    static const QRegularExpression motFil(u"^(INSCRIPTION|SCOLARITE|AUTRES{0,1} FRAIS|AUTRE)( \\(classes \\d+\\))?$"_s);
    const QRegularExpressionMatch m = motFil.match(libelle.trimmed());
    if (!m.hasMatch())
        return libelle;
    return libelleTypeFrais(typeWire) + m.captured(2);
}

QString libelleImputation(const QString &ligne, const QString &echeance)
{
    // An empty line counts as contained, so the instalment comes back alone.
    if (echeance.contains(ligne, Qt::CaseInsensitive))
        return echeance;
    if (ligne.contains(echeance, Qt::CaseInsensitive))
        return ligne;
    return ligne + u" — "_s + echeance;
}
