#pragma once

#include <QString>
#include <QStringView>

// The texts that identify a receipt, shared by the server (which makes and checks them) and the
// client (which prints provisional markers and recognises what is typed or scanned).
//  - A final receipt's verification code: 10 symbols of an alphabet without 0, O, 1, I or L,
//    printed in groups "K7QF-3MZX-9T".
//  - A provisional receipt's marker: "P-" and the first 10 characters of the client's payment id
//    without dashes, upper case ("P-3F2A1B0C9D").
//  - The text of a final receipt's QR code: "VELARO|RECU|<receipt number>|<code>|<school>".
namespace code_recu {

inline constexpr QStringView kAlphabet = u"23456789ABCDEFGHJKMNPQRSTUVWXYZ";
inline constexpr int kLongueurCode = 10;

// What was typed or scanned, in the form compared: upper case, without dashes or spaces; the whole
// text of a receipt's QR code gives its code.
QString normaliser(QStringView saisie);
// The code with its dashes ("K7QF3MZX9T" → "K7QF-3MZX-9T"); any other text comes back as given.
QString grouper(const QString &normalise);
// A normalised text that has the form of a verification code / of a provisional marker.
bool estCode(const QString &normalise);
bool estMarqueProvisoire(const QString &normalise);

QString marqueProvisoire(const QString &paiementId);
QString contenuQr(const QString &ecole, const QString &numeroRecu, const QString &code);

} // namespace code_recu
