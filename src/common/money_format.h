#pragma once

#include <QString>

#include <optional>

// Amounts are whole numbers in the establishment's currency: this is the one
// place that turns them into text and back.
namespace money_format {

// Digits grouped by three with U+202F between groups, "-" in front when negative.
QString formatNombre(qint64 n);
// formatNombre(amount), an ordinary space, then the currency label.
QString formatMontant(qint64 montant, const QString &devise);
// Label of a currency code (matched without regard to case); unknown codes come back as given.
QString libelleDevise(const QString &devise);
// The amount in French words; amounts of 10^12 and more are worded "mille milliards",
// "un million de milliards", and so on.
QString montantEnLettres(qint64 n);
// Words for one group of three digits (0..999); "" for 0.
QString _centainesEnLettres(int g);
// The integer made by the text's ASCII digits (everything else ignored); nothing
// when there is no digit or the digits overflow a 64-bit integer.
std::optional<qint64> parseMontant(const QString &texte);

} // namespace money_format

// A text field's value: its text and the caret (a collapsed selection).
struct SaisieTexte {
    QString texte;
    int curseur = 0;

    bool operator==(const SaisieTexte &) const = default;
};

// Live grouping of an amount field: given the value before and after an edit,
// gives the value to keep (the new one regrouped, or the old one when refused).
class GroupeMilliersFormatter {
public:
    static SaisieTexte formatEditUpdate(const SaisieTexte &ancienne, const SaisieTexte &nouvelle);
};
