#pragma once

#include <QList>
#include <QMap>
#include <QString>

#include <optional>

// Counting the cash drawer: the notes and coins of a currency, and what a count comes to against the
// expected amount. The server checks a closing's count with the same table the client's count shows.
namespace coupures_especes {

struct Coupure {
    qint64 valeur = 0;
    bool billet = false; // a note (true) or a coin

    bool operator==(const Coupure &) const = default;
};

// The currency's notes then coins, each from the largest (matched without regard to case); empty for
// a currency without a table: its cash is counted as one amount.
const QList<Coupure> &coupures(const QString &devise);
bool estCoupure(const QString &devise, qint64 valeur);

// Denomination → number of notes or coins.
using Detail = QMap<qint64, qint64>;

enum class Sens { Juste, Excedent, Manquant };

struct Comptage {
    qint64 total = 0; // the cash counted
    qint64 ecart = 0; // counted − expected: positive is a surplus, negative a shortage
    Sens sens = Sens::Juste;

    bool operator==(const Comptage &) const = default;
};

// The total of a count by denomination; nothing when a count is negative or the sum overflows.
std::optional<qint64> total(const Detail &detail);
// A count given as one amount against the expected cash.
Comptage comparer(qint64 compte, qint64 attendu);
// A count by denomination against the expected cash; nothing as total() says.
std::optional<Comptage> comparer(const Detail &detail, qint64 attendu);

// "Excédent", "Manquant", or "" when the count is right.
QString libelleSens(Sens sens);

} // namespace coupures_especes
