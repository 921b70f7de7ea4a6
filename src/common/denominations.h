#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// The notes and coins of a school's currency, and the rules of a till count: the total of a count by
// denomination, the difference to the expected cash and when a comment must explain it.
namespace denominations {

struct Coupure {
    qint64 valeur = 0;
    bool billet = true; // a note; false for a coin

    bool operator==(const Coupure &) const = default;
};

// Notes first, each kind from the largest; empty for a currency the table does not know (the cash is
// then counted as one amount).
const QList<Coupure> &pour(const QString &devise);

// The count by denomination (value → number of pieces) as one amount. Nothing when a number is
// negative or the total does not fit.
std::optional<qint64> total(const QMap<qint64, qint64> &comptes);

enum class Sens { Aucun, Excedent, Manquant };

// Counted minus expected: above zero an excess, below a shortage.
struct Ecart {
    qint64 montant = 0;

    Sens sens() const { return montant > 0 ? Sens::Excedent : montant < 0 ? Sens::Manquant : Sens::Aucun; }
    bool commentaireRequis() const { return montant != 0; }
    bool operator==(const Ecart &) const = default;
};

Ecart ecart(qint64 attendu, qint64 compte);

// "Excédent", "Manquant" or "Aucun écart".
QString libelle(Sens sens);
// "Excédent : 1 500 F CFA", "Manquant : 500 F CFA" or "Aucun écart" (amount without sign).
QString texte(const Ecart &ecart, const QString &devise);

// The reason a closing cannot be sent as typed, or nothing: no count, or a difference without comment.
std::optional<QString> refus(std::optional<qint64> compte, qint64 attendu, const QString &commentaire);

} // namespace denominations
