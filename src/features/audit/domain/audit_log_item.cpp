#include "features/audit/domain/audit_log_item.h"

#include "core/network/json_reader.h"

#include <QJsonArray>
#include <QStringList>

using namespace Qt::StringLiterals;
using namespace JsonReader;

AuditLogItem AuditLogItem::fromJson(const QJsonObject &json)
{
    const QString creeLe = requireString(json, u"created_at"_s);
    const QDateTime instant = QDateTime::fromString(creeLe, Qt::ISODateWithMs);
    if (!instant.isValid())
        throw JsonReadError(u"«\u202Fcreated_at\u202F» n’est pas une date ISO-8601\u202F: %1"_s.arg(creeLe));
    return AuditLogItem {
        .id = requireInt64(json, u"id"_s),
        .action = requireString(json, u"action"_s),
        .entite = optionalString(json, u"entite"_s),
        .entiteId = optionalString(json, u"entite_id"_s),
        .utilisateurId = optionalString(json, u"utilisateur_id"_s),
        .utilisateurNom = optionalString(json, u"utilisateur_nom"_s),
        .details = optionalObject(json, u"details"_s),
        .createdAt = instant,
    };
}

PageAudit PageAudit::fromJson(const QJsonObject &json)
{
    PageAudit page;
    page.items = readList(requireArray(json, u"items"_s), &AuditLogItem::fromJson, u"Entrée d’audit"_s);
    page.total = requireInt64(json, u"total"_s);
    return page;
}

namespace audit_format {

namespace {

QString valeur(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        const qint64 entier = v.toInteger();
        return double(entier) == d ? QString::number(entier) : QString::number(d);
    }
    case QJsonValue::Bool:
        return v.toBool() ? u"true"_s : u"false"_s;
    case QJsonValue::Object:
        return details(v.toObject());
    case QJsonValue::Array: {
        QStringList parties;
        for (const QJsonValue &e : v.toArray())
            parties << valeur(e);
        return u"["_s + parties.join(u", "_s) + u"]"_s;
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return u"null"_s;
}

} // namespace

QString sousTitre(const AuditLogItem &item, const QTimeZone &zone)
{
    QStringList parties { item.createdAt.toTimeZone(zone).toString(u"dd/MM/yyyy HH:mm"_s) };
    if (item.entite && !item.entite->isEmpty())
        parties << *item.entite;
    if (item.utilisateurNom && !item.utilisateurNom->isEmpty())
        parties << u"par "_s + *item.utilisateurNom;
    return parties.join(u" · "_s);
}

QString details(const QJsonObject &details)
{
    QStringList parties;
    for (auto it = details.begin(); it != details.end(); ++it)
        parties << it.key() + u": "_s + valeur(it.value());
    return u"{"_s + parties.join(u", "_s) + u"}"_s;
}

} // namespace audit_format
