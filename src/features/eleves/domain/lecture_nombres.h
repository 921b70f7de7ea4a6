#pragma once

#include "core/network/json_reader.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <cmath>
#include <optional>

// Readers of "number, may be null, read as an integer": whole numbers are kept exactly, other numbers
// are truncated towards zero; any other type is a reading error.
namespace LectureNombres {

inline std::optional<qint64> entierTronque(const QJsonValue &v, const QString &key)
{
    if (v.isUndefined() || v.isNull())
        return std::nullopt;
    if (!v.isDouble())
        throw JsonReadError(QStringLiteral("Clé JSON « ") + key + QStringLiteral(" » : nombre attendu"));
    // toInteger() answers its fallback for anything that is not a whole number in range.
    const qint64 exact = v.toInteger(0);
    if (exact == v.toInteger(1))
        return exact;
    const double d = std::trunc(v.toDouble());
    if (!std::isfinite(d) || d < -9.2e18 || d > 9.2e18)
        throw JsonReadError(QStringLiteral("Clé JSON « ") + key + QStringLiteral(" » : nombre hors limites"));
    return qint64(d);
}

inline std::optional<qint64> entierTronque(const QJsonObject &json, const QString &key)
{
    return entierTronque(json.value(key), key);
}

inline qint64 entierTronqueOuZero(const QJsonObject &json, const QString &key)
{
    return entierTronque(json, key).value_or(0);
}

} // namespace LectureNombres
