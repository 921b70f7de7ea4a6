#pragma once

#include <QString>

// Text messages counted as phones count them: in the GSM 03.38 alphabet (7 bits, its extension
// characters taking two places) 160 per message, 153 per part once split; with any other character
// the whole message goes in UCS-2, 70 per message, 67 per part.
namespace sms {

inline constexpr int maxGsm = 160;
inline constexpr int partieGsm = 153;
inline constexpr int maxUcs2 = 70;
inline constexpr int partieUcs2 = 67;

struct Decompte {
    bool gsm7 = true;
    int unites = 0; // septets (GSM-7) or UTF-16 units (UCS-2)
    int parties = 0; // messages billed; 0 for an empty text

    bool operator==(const Decompte &) const = default;
};

Decompte compter(const QString &texte);

// The same text in the GSM alphabet: ’ and « » become ' and ", narrow and no-break spaces plain
// spaces, … three dots, dashes a hyphen, and letters outside the alphabet lose their accent
// (ê → e, ç → c, œ → oe). Anything else that the alphabet lacks becomes "?".
QString versGsm7(const QString &texte);

// At most `max` septets of a GSM-7 text, cut between words when possible, with "..." when cut.
QString couperGsm7(const QString &texte, int max);

// "SMS · 1 message · 142/160 caractères", "SMS · 3 messages · 157 caractères (accents ou signes
// hors alphabet SMS : 67 par message)"…
QString libelle(const Decompte &d);

} // namespace sms
