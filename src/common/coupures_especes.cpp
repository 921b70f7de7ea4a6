/*
 * Holds the denomination tables and the arithmetic of a cash count. The comparison by denomination
 * goes through total(), then through the comparison by amount, so both give the same gap and
 * direction. total() does not consult the tables: whether a denomination belongs to a currency is
 * a separate question, answered by estCoupure().
 */
#include "common/coupures_especes.h"

#include <QHash>

using namespace Qt::StringLiterals;

namespace coupures_especes {

const QList<Coupure> &coupures(const QString &devise)
{
    // The franc CFA's notes and coins in circulation; the Guinean franc's notes (100 francs is a note
    // there) and the coins of its 1985 series (1 to 50 francs), issued but little seen.
    static const QHash<QString, QList<Coupure>> tables {
        { u"XOF"_s,
            { { 10000, true }, { 5000, true }, { 2000, true }, { 1000, true }, { 500, true }, { 500, false },
                { 250, false }, { 200, false }, { 100, false }, { 50, false }, { 25, false }, { 10, false },
                { 5, false } } },
        { u"GNF"_s,
            { { 20000, true }, { 10000, true }, { 5000, true }, { 2000, true }, { 1000, true }, { 500, true },
                { 100, true }, { 50, false }, { 25, false }, { 10, false }, { 5, false }, { 1, false } } },
    };
    // The function returns a reference, so this empty list must be static, like the tables, to
    // outlive the call.
    static const QList<Coupure> aucune;
    const auto it = tables.constFind(devise.trimmed().toUpper());
    return it == tables.cend() ? aucune : it.value();
}

bool estCoupure(const QString &devise, qint64 valeur)
{
    // XOF lists 500 twice, as a note and as a coin; only the value is compared, so either entry
    // answers.
    for (const Coupure &c : coupures(devise)) {
        if (c.valeur == valeur)
            return true;
    }
    return false;
}

std::optional<qint64> total(const Detail &detail)
{
    qint64 somme = 0;
    for (auto it = detail.cbegin(); it != detail.cend(); ++it) {
        // A count of zero is accepted, and an empty detail totals 0.
        if (it.key() <= 0 || it.value() < 0)
            return std::nullopt;
        qint64 produit = 0;
        // The builtins return true on overflow. Three notes of 10000 and two of 500 bring the sum
        // to 31000.
        if (__builtin_mul_overflow(it.key(), it.value(), &produit)
            || __builtin_add_overflow(somme, produit, &somme))
            return std::nullopt;
    }
    return somme;
}

Comptage comparer(qint64 compte, qint64 attendu)
{
    Comptage c;
    c.total = compte;
    // With 31000 counted, 30500 expected gives +500, Excedent; 31500 expected gives −500,
    // Manquant.
    c.ecart = compte - attendu;
    c.sens = c.ecart > 0 ? Sens::Excedent : c.ecart < 0 ? Sens::Manquant : Sens::Juste;
    return c;
}

std::optional<Comptage> comparer(const Detail &detail, qint64 attendu)
{
    const std::optional<qint64> t = total(detail);
    if (!t)
        return std::nullopt;
    return comparer(*t, attendu);
}

QString libelleSens(Sens sens)
{
    switch (sens) {
    case Sens::Excedent:
        return u"Excédent"_s;
    case Sens::Manquant:
        return u"Manquant"_s;
    case Sens::Juste:
        break;
    }
    return {};
}

} // namespace coupures_especes
