#pragma once

#include <QString>

#include <optional>

// What the client recognises, in a search, as a receipt to check (the forms are code_recu's): a final
// receipt's verification code ("K7QF-3MZX-9T") or a provisional receipt's marker ("P-3F2A1B0C9D"),
// as typed by hand or by a barcode scanner.
namespace code_verification {

// "P-" + the first 10 characters of the payment id without its dashes, in upper case.
QString marqueurProvisoire(const QString &paiementId);

struct CodeLu {
    bool provisoire = false;
    QString code; // canonical: "K7QF-3MZX-9T" or "P-0A1B2C3D4E"

    bool operator==(const CodeLu &) const = default;
};

// The code a text holds, whatever the case, spaces and dashes, or the whole text of a receipt's QR
// code; nothing when the text does not look like one. Ten symbols typed without any separator count
// only with a digit and a letter in them, so that a name or a number typed in the search stays a search.
std::optional<CodeLu> reconnaitre(const QString &texte);

} // namespace code_verification
