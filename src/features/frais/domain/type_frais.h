#pragma once

#include <QString>

#include <optional>

// The fee type of a billing line or of an instalment of a fee scale. The declaration order is the
// order of the choices and of the sorting of instalments (position 0, 1, 2).
enum class TypeFrais { inscription, scolarite, autre };
// A billing line's type: the same three values, read by the same rule.
using TypeFraisLigne = TypeFrais;

enum class PorteeFrais { etablissement, classes };
enum class RecurrenceFrais { aucune, mensuelle };

namespace TypeFraisWire {

// "INSCRIPTION", "SCOLARITE", "AUTRE".
QString versWire(TypeFrais type);
// Exact spellings; anything else, absent or null, reads as `autre`.
TypeFrais depuisWire(const std::optional<QString> &wire);
int position(TypeFrais type);

QString versWire(PorteeFrais portee);
// "CLASSES" reads as `classes`; anything else (case counts), absent or null, as `etablissement`.
PorteeFrais porteeDepuisWire(const std::optional<QString> &wire);
// "Tout l'établissement", "Classes ciblées".
QString libelle(PorteeFrais portee);

QString versWire(RecurrenceFrais recurrence);
RecurrenceFrais recurrenceDepuisWire(const std::optional<QString> &wire);

} // namespace TypeFraisWire
