/*
 * Reads typed values out of JSON objects and turns a mismatch into a JsonReadError whose French
 * text names the key. The keyed readers follow one order: fetch the value, settle the missing or
 * null case, check the type, then convert. The check must precede the conversion, since Qt's
 * toString(), toBool() and their like quietly return a default for another type.
 */
#include "core/network/json_reader.h"

#include <cmath>
#include <limits>

using namespace Qt::StringLiterals;

// The base class gets the text as UTF-8 for what(); the QString copy spares message() a conversion
// back.
JsonReadError::JsonReadError(const QString &message)
    : std::invalid_argument(message.toStdString())
    , m_message(message)
{ }

namespace JsonReader {

namespace {

[[noreturn]] void missing(const QString &key)
{
    throw JsonReadError(u"Clé JSON manquante\u202F: "_s + key);
}

[[noreturn]] void wrongType(const QString &key, const QString &expected)
{
    throw JsonReadError(u"Clé JSON «\u202F"_s + key + u"\u202F»\u202F: "_s + expected + u" attendu"_s);
}

bool absent(const QJsonValue &value)
{
    // QJsonObject::value() gives Undefined for a key that is not there, so missing and null are
    // treated alike; "", 0 and false count as present.
    return value.isUndefined() || value.isNull();
}

bool isWholeNumber(const QJsonValue &value)
{
    if (!value.isDouble())
        return false;
    // toInteger() keeps integers that were read as such exactly; doubles must be whole and in range.
    const double d = value.toDouble();
    // The limit is the largest double below 2^63, so the cast in toInt64() cannot overflow. 3.0
    // passes, 2.5 fails because trunc gives 2, and -2^63 is refused because its magnitude exceeds
    // the limit.
    return std::isfinite(d) && std::trunc(d) == d && std::abs(d) <= 9.2233720368547748e18;
}

qint64 toInt64(const QJsonValue &value)
{
    // The smallest qint64 marks "no exact integer"; it cannot be mistaken for an accepted value,
    // since isWholeNumber() has already refused it. Trying toInteger() first matters above 2^53,
    // where a double would round 9007199254740993 to 9007199254740992.
    const qint64 exact = value.toInteger(std::numeric_limits<qint64>::min());
    if (exact != std::numeric_limits<qint64>::min())
        return exact;
    return static_cast<qint64>(value.toDouble());
}

} // namespace

QString requireString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        missing(key);
    if (!value.isString())
        wrongType(key, u"texte"_s);
    return value.toString();
}

std::optional<QString> optionalString(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isString())
        wrongType(key, u"texte"_s);
    return value.toString();
}

QString stringOr(const QJsonObject &object, const QString &key, const QString &fallback)
{
    // An empty text is a value and is returned as such; a wrong type still throws instead of
    // giving the fallback.
    return optionalString(object, key).value_or(fallback);
}

bool requireBool(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        missing(key);
    if (!value.isBool())
        wrongType(key, u"booléen"_s);
    return value.toBool();
}

bool boolOr(const QJsonObject &object, const QString &key, bool fallback)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        return fallback;
    if (!value.isBool())
        wrongType(key, u"booléen"_s);
    return value.toBool();
}

qint64 requireInt64(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        missing(key);
    // A fraction is an error here, where EntierJson::tronque would cut 2.5 to 2.
    if (!isWholeNumber(value))
        wrongType(key, u"nombre entier"_s);
    return toInt64(value);
}

std::optional<qint64> optionalInt64(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        return std::nullopt;
    if (!isWholeNumber(value))
        wrongType(key, u"nombre entier"_s);
    return toInt64(value);
}

qint64 int64Or(const QJsonObject &object, const QString &key, qint64 fallback)
{
    return optionalInt64(object, key).value_or(fallback);
}

double requireDouble(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        missing(key);
    // isDouble() is also true for integers, so 4 is accepted and read as 4.0; beyond 2^53 digits
    // may be lost.
    if (!value.isDouble())
        wrongType(key, u"nombre"_s);
    return value.toDouble();
}

std::optional<double> optionalDouble(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isDouble())
        wrongType(key, u"nombre"_s);
    return value.toDouble();
}

QJsonObject requireObject(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        missing(key);
    if (!value.isObject())
        wrongType(key, u"objet"_s);
    return value.toObject();
}

std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        return std::nullopt;
    if (!value.isObject())
        wrongType(key, u"objet"_s);
    return value.toObject();
}

QJsonArray requireArray(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        missing(key);
    if (!value.isArray())
        wrongType(key, u"tableau"_s);
    return value.toArray();
}

QJsonArray arrayOrEmpty(const QJsonObject &object, const QString &key)
{
    const QJsonValue value = object.value(key);
    if (absent(value))
        return {};
    if (!value.isArray())
        wrongType(key, u"tableau"_s);
    return value.toArray();
}

QJsonObject asObject(const QJsonValue &value, const QString &what)
{
    // No key is looked up here, so null and undefined get the same error as a wrong type.
    if (!value.isObject())
        throw JsonReadError(what + u" : objet JSON attendu"_s);
    return value.toObject();
}

QJsonArray asArray(const QJsonValue &value, const QString &what)
{
    if (!value.isArray())
        throw JsonReadError(what + u" : tableau JSON attendu"_s);
    return value.toArray();
}

} // namespace JsonReader
