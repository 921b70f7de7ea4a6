#pragma once

#include "core/network/json_reader.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <optional>

// "A number read as an integer": whole numbers are kept exactly (64 bits), a number with a fraction is
// cut towards zero; a value of any other type is a reading error, as for every typed key.
namespace EntierJson {

inline std::optional<qint64> tronque(const QJsonValue &v, const QString &key)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        throw JsonReadError(QStringLiteral("Clé JSON «\u202F") + key + QStringLiteral("\u202F»\u202F: nombre attendu"));
    // toInteger() answers its fallback for anything that is not a whole number in range.
    const qint64 exact = v.toInteger(0);
    if (exact == v.toInteger(1))
        return exact;
    const double d = std::trunc(v.toDouble());
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
        throw JsonReadError(QStringLiteral("Clé JSON «\u202F") + key + QStringLiteral("\u202F»\u202F: nombre hors limites"));
    return qint64(d);
}

inline std::optional<qint64> tronque(const QJsonObject &json, const QString &key)
{
    return tronque(json.value(key), key);
}

inline qint64 tronqueOu(const QJsonObject &json, const QString &key, qint64 defaut)
{
    return tronque(json, key).value_or(defaut);
}

} // namespace EntierJson
