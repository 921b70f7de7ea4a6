#pragma once

#include <QString>

#include <optional>

// The codes printed on receipts for anyone at the school to check them: a final receipt's
// verification code ("K7QF-3MZX-9T") and a provisional receipt's marker ("P-" and ten characters of
// the payment's id), as typed by hand or by a barcode scanner.
namespace code_verification {

// "P-" + the first 10 characters of the payment id without its dashes, in upper case.
QString marqueurProvisoire(const QString &paiementId);

struct CodeLu {
    bool provisoire = false;
    QString code; // canonical: "K7QF-3MZX-9T" or "P-0A1B2C3D4E"

    bool operator==(const CodeLu &) const = default;
};

// The code a text holds, whatever the case, spaces and dashes, or the whole text of a receipt's QR
// code; nothing when the text does not look like one. Ten letters or digits without dashes count only with a digit and a letter in them, so
// that a name or a phone number typed in the search stays a search.
std::optional<CodeLu> reconnaitre(const QString &texte);

} // namespace code_verification
