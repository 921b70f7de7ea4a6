#pragma once

#include "common/coupures_especes.h"

#include <QString>

#include <optional>

// The client's words and rules of a till count, on the shared table of notes and coins
// (coupures_especes): the difference to the expected cash in French, and when a closing cannot go.
namespace denominations {

using Coupure = coupures_especes::Coupure;
using Sens = coupures_especes::Sens;

// Notes first, each kind from the largest; empty for a currency without a table (the cash is then
// counted as one amount).
inline const QList<Coupure> &pour(const QString &devise)
{
    return coupures_especes::coupures(devise);
}

// Counted minus expected: above zero an excess, below a shortage.
struct Ecart {
    qint64 montant = 0;

    Sens sens() const { return coupures_especes::comparer(montant, 0).sens; }
    bool commentaireRequis() const { return montant != 0; }
    bool operator==(const Ecart &) const = default;
};

Ecart ecart(qint64 attendu, qint64 compte);

// "Excédent : 1 500 F CFA", "Manquant : 500 F CFA" or "Aucun écart" (amount without sign).
QString texte(const Ecart &ecart, const QString &devise);

// The reason a closing cannot be sent as typed, or nothing: no count, or a difference without comment.
std::optional<QString> refus(std::optional<qint64> compte, qint64 attendu, const QString &commentaire);

} // namespace denominations
