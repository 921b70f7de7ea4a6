#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QtGlobal>

#include <functional>
#include <memory>
#include <span>

// Reads a few top-level members of JSON objects with simdjson, without building a document: for the
// offline store, which keeps each record's own bytes and needs two or three keys of many rows.
//
// Its readings are the ones QJsonDocument would give. It declines (false) a text that is not a
// well-formed JSON object (every value is checked, read or not) and an object holding a wanted key
// twice; the caller then decodes that text in full, so declining is always safe.
class LecteurJson {
public:
    enum class Type {
        Absent,
        Null,
        Texte, // UTF-8, escapes resolved
        Entier, // a number written without fraction or exponent that fits in 64 bits
        Autre, // true, false, an object, an array, any other number
    };

    struct Valeur {
        Type type = Type::Absent;
        // Texte: the text. Valid until the reader's next call.
        QByteArrayView texte;
        qint64 entier = 0;
    };

    // One element of an array of objects: its wanted members (empty when `doublon`), the element's
    // own bytes, and whether a wanted key appears twice in it (then decode `brut` in full).
    using Element = std::function<void(std::span<const Valeur> valeurs, QByteArrayView brut, bool doublon)>;

    // The problem that stopped lireTableau, if any.
    enum class Erreur { Aucune, Illisible, PasUnObjet };

    LecteurJson();
    ~LecteurJson();
    LecteurJson(const LecteurJson &) = delete;
    LecteurJson &operator=(const LecteurJson &) = delete;

    // valeurs[i] receives the member named cles[i]; both spans have the same size.
    bool lire(QByteArrayView json, std::span<const QByteArrayView> cles, std::span<Valeur> valeurs);

    // The raw bytes of the wanted members of an object, for a large answer split into its parts; only
    // the members not wanted are checked here, each part is read (and checked) on its own afterwards.
    // Texte members are read as lire() reads them. False when the text is not a JSON object.
    bool decouper(QByteArrayView json, std::span<const QByteArrayView> cles, std::span<Valeur> valeurs,
        std::span<QByteArrayView> bruts);

    // Each element of a JSON array of objects in order, handed to `element` as it is read. Stops at
    // the first element that is malformed or not an object (the elements before it were handed over).
    // An exception from `element` goes through.
    Erreur lireTableau(QByteArrayView json, std::span<const QByteArrayView> cles, const Element &element);

private:
    // decouper() through simdjson's reading of the whole text.
    bool decouperEnEntier(QByteArrayView json, std::span<const QByteArrayView> cles, std::span<Valeur> valeurs,
        std::span<QByteArrayView> bruts);

    struct Etat;
    std::unique_ptr<Etat> d;
};
