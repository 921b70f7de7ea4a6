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

// A person or an action the log can be filtered by: its wire value and what the screen shows.
struct ChoixAudit {
    QString valeur;
    QString libelle;

    bool operator==(const ChoixAudit &) const = default;
};

// What the log is narrowed to; an absent member matches everything.
struct FiltreAudit {
    std::optional<QString> utilisateurId;
    std::optional<QString> action;
    // Entries at or after this instant.
    std::optional<QDateTime> depuis;

    bool operator==(const FiltreAudit &) const = default;
};

// The latest entries matching the filter, their number, and the people and actions of the whole log
// (empty from a server that does not offer them).
struct PageAudit {
    QList<AuditLogItem> items;
    qint64 total = 0;
    QList<ChoixAudit> personnes;
    QList<ChoixAudit> actions;

    static PageAudit fromJson(const QJsonObject &json);
};

namespace audit_format {

// The time in `zone` as "dd/MM/yyyy HH:mm", then the record's kind, then "par " + the user, joined by " · ".
QString sousTitre(const AuditLogItem &item, const QTimeZone &zone);

// The details on one line as the rest of the program writes them: "Mode\u202f: Espèces · Montant\u202f:
// 50 000 F CFA · Reçu\u202f: REC-000325" — keys capitalised, amounts in `devise`, yes/no in words,
// nested objects in brackets, lists joined by commas, nothing as "—".
QString details(const QJsonObject &details, const QString &devise);

} // namespace audit_format
