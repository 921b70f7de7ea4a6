#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QTimeZone>

#include <optional>

// One entry of the establishment's audit log, as the server words it.
struct AuditLogItem {
    qint64 id = 0;
    QString action;
    std::optional<QString> entite;
    std::optional<QString> entiteId;
    std::optional<QString> utilisateurId;
    // The acting user's name, when the server gives it.
    std::optional<QString> utilisateurNom;
    std::optional<QJsonObject> details;
    QDateTime createdAt;

    // Raises JsonReadError on a missing or mistyped required key, or a "created_at" that is not ISO-8601.
    static AuditLogItem fromJson(const QJsonObject &json);
};

// The latest entries and the number of entries in the whole log.
struct PageAudit {
    QList<AuditLogItem> items;
    qint64 total = 0;

    static PageAudit fromJson(const QJsonObject &json);
};

namespace audit_format {

// The time in `zone` as "dd/MM/yyyy HH:mm", then the record's kind, then "par " + the user, joined by " · ".
QString sousTitre(const AuditLogItem &item, const QTimeZone &zone);

// The details on one line: {key: value, key: value}, nested objects the same way, lists as [a, b].
QString details(const QJsonObject &details);

} // namespace audit_format
