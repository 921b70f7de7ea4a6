#pragma once

#include <QByteArrayView>
#include <QtGlobal>

#include <span>

// Reads a few top-level members of a stored JSON object without building the document, for readers
// that need two or three keys of many rows. It answers only when its reading is the one that
// QJsonDocument would give: it declines (false) a text that is not a well-formed object, a wanted key
// seen twice, an escaped key, an escaped text in a wanted member, or deep nesting. The caller then
// decodes that row in full, so declining is always safe.
namespace ChampsJson {

enum class Type {
    Absent,
    Null,
    Texte, // the raw UTF-8 between the quotes (no escapes)
    Entier, // a number written without fraction or exponent that fits in 64 bits
    Autre, // true, false, an object, an array, any other number
};

struct Valeur {
    Type type = Type::Absent;
    QByteArrayView texte;
    qint64 entier = 0;
};

// valeurs[i] receives the member named cles[i]; both spans have the same size.
bool lire(QByteArrayView json, std::span<const QByteArrayView> cles, std::span<Valeur> valeurs);

} // namespace ChampsJson
