#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>
#include <stdexcept>

// A record could not be read from JSON: a required key is missing, a value has the wrong type, or an
// enumeration spelling is unknown. It is an argument error, never an ApiError.
class JsonReadError : public std::invalid_argument {
public:
    explicit JsonReadError(const QString &message);

    QString message() const { return m_message; }

private:
    QString m_message;
};

// Small readers shared by every record's fromJson. "Required" readers throw JsonReadError when the key is
// missing, null or of another type; "optional" readers give nothing (or the default) when the key is
// missing or null, and throw when it holds a value of another type.
namespace JsonReader {

QString requireString(const QJsonObject &object, const QString &key);
std::optional<QString> optionalString(const QJsonObject &object, const QString &key);
QString stringOr(const QJsonObject &object, const QString &key, const QString &fallback);

bool requireBool(const QJsonObject &object, const QString &key);
bool boolOr(const QJsonObject &object, const QString &key, bool fallback);

// Whole numbers only (QJsonValue keeps 64-bit integers exactly).
qint64 requireInt64(const QJsonObject &object, const QString &key);
std::optional<qint64> optionalInt64(const QJsonObject &object, const QString &key);
qint64 int64Or(const QJsonObject &object, const QString &key, qint64 fallback);

double requireDouble(const QJsonObject &object, const QString &key);
std::optional<double> optionalDouble(const QJsonObject &object, const QString &key);

QJsonObject requireObject(const QJsonObject &object, const QString &key);
std::optional<QJsonObject> optionalObject(const QJsonObject &object, const QString &key);

QJsonArray requireArray(const QJsonObject &object, const QString &key);
// Missing or null gives an empty array.
QJsonArray arrayOrEmpty(const QJsonObject &object, const QString &key);

// A value that must be an object (an array element, a whole answer); what names it in the error.
QJsonObject asObject(const QJsonValue &value, const QString &what);
QJsonArray asArray(const QJsonValue &value, const QString &what);

// Reads every element of an array as an object with the record's reader, keeping the order.
template<typename Reader>
auto readList(const QJsonArray &array, Reader &&read, const QString &what)
    -> QList<decltype(read(QJsonObject {}))>
{
    QList<decltype(read(QJsonObject {}))> result;
    result.reserve(array.size());
    for (const QJsonValue &element : array)
        result.append(read(asObject(element, what)));
    return result;
}

} // namespace JsonReader

// A field of a copyWith-style update: replaced only when a value is given.
template<typename T> void remplacerSiDonne(T &champ, const std::optional<T> &valeur)
{
    if (valeur)
        champ = *valeur;
}

// An optional value as it is written to JSON: the value, or null.
template<typename T> QJsonValue jsonOuNull(const std::optional<T> &v)
{
    return v ? QJsonValue(*v) : QJsonValue(QJsonValue::Null);
}
