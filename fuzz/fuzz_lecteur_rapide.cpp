// The offline store's quick reader of stored rows (simdjson), checked against QJsonDocument:
// whatever it accepts must read exactly as Qt reads it, and it must never crash on any bytes.
#include "core/offline/lecteur_json.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <array>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::array<QByteArrayView, 5> kCles { "id", "seq", "nom", "deleted", "payload" };

// The reading of one wanted member must be Qt's.
void comparer(const LecteurJson::Valeur &v, const QJsonObject &objet, QByteArrayView cle)
{
    const QJsonValue attendu = objet.value(QLatin1StringView(cle));
    switch (v.type) {
    case LecteurJson::Type::Absent:
        if (!attendu.isUndefined())
            __builtin_trap();
        break;
    case LecteurJson::Type::Null:
        if (!attendu.isNull())
            __builtin_trap();
        break;
    case LecteurJson::Type::Texte:
        if (!attendu.isString() || attendu.toString() != QString::fromUtf8(v.texte))
            __builtin_trap();
        break;
    case LecteurJson::Type::Entier:
        if (!attendu.isDouble() || attendu.toInteger(v.entier + 1) != v.entier)
            __builtin_trap();
        break;
    case LecteurJson::Type::Autre:
        if (attendu.isUndefined() || attendu.isNull() || attendu.isString())
            __builtin_trap();
        break;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray json(reinterpret_cast<const char *>(data) + 1, qsizetype(size - 1));
    LecteurJson lecteur;
    std::array<LecteurJson::Valeur, kCles.size()> valeurs;
    switch (data[0] % 3) {
    case 0:
        if (lecteur.lire(json, kCles, valeurs)) {
            const QJsonDocument doc = QJsonDocument::fromJson(json);
            if (!doc.isObject())
                __builtin_trap();
            for (size_t i = 0; i < kCles.size(); ++i)
                comparer(valeurs[i], doc.object(), kCles[i]);
        }
        break;
    case 1: {
        std::array<QByteArrayView, kCles.size()> bruts;
        if (lecteur.decouper(json, kCles, valeurs, bruts)) {
            for (const QByteArrayView brut : bruts) {
                if (!brut.isNull() && (brut.data() < json.constData() || brut.data() + brut.size() > json.constEnd()))
                    __builtin_trap();
            }
        }
        break;
    }
    default: {
        const QJsonDocument doc = QJsonDocument::fromJson(json);
        qsizetype rang = 0;
        lecteur.lireTableau(json, kCles, [&](std::span<const LecteurJson::Valeur> lues, QByteArrayView brut, bool doublon) {
            // Each element handed over is a well-formed object; when Qt reads the whole array,
            // it is Qt's element of the same rank (a malformed later element stops both).
            const QJsonDocument seul = QJsonDocument::fromJson(brut.toByteArray());
            if (!seul.isObject())
                __builtin_trap();
            if (doc.isArray() && (rang >= doc.array().size() || doc.array().at(rang).toObject() != seul.object()))
                __builtin_trap();
            ++rang;
            const QJsonObject element = seul.object();
            if (!doublon) {
                for (size_t i = 0; i < kCles.size(); ++i)
                    comparer(lues[i], element, kCles[i]);
            }
        });
        break;
    }
    }
    return 0;
}
