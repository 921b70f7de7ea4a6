/*
 * Turns the server's audit JSON into typed entries and writes those entries as short French text.
 * Parsing stops with an exception at the first required value that is missing or malformed, so a
 * caller gets a complete page or none. For display, an entry's details pass through two functions
 * that call each other, one for objects and one for single values, so nesting of any depth ends up
 * on one line. The currency and the time zone come from the caller; nothing is kept between calls.
 */
#include "features/audit/domain/audit_log_item.h"

#include "common/money_format.h"
#include "core/network/json_reader.h"

#include <QJsonArray>
#include <QLocale>
#include <QStringList>

using namespace Qt::StringLiterals;
using namespace JsonReader;

AuditLogItem AuditLogItem::fromJson(const QJsonObject &json)
{
    const QString creeLe = requireString(json, u"created_at"_s);
    const QDateTime instant = QDateTime::fromString(creeLe, Qt::ISODateWithMs);
    // fromString reports unreadable text through an invalid QDateTime, not an exception, so it has
    // to be tested here.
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
    // Without "filtres" the empty object makes both loops below run zero times, leaving the two
    // choice lists empty.
    const QJsonObject filtres = optionalObject(json, u"filtres"_s).value_or(QJsonObject());
    for (const QJsonValue &v : filtres.value(u"utilisateurs"_s).toArray()) {
        const QJsonObject o = asObject(v, u"Personne du journal"_s);
        page.personnes.append({ requireString(o, u"id"_s), requireString(o, u"nom"_s) });
    }
    for (const QJsonValue &v : filtres.value(u"actions"_s).toArray()) {
        const QJsonObject o = asObject(v, u"Action du journal"_s);
        page.actions.append({ requireString(o, u"code"_s), requireString(o, u"libelle"_s) });
    }
    return page;
}

namespace audit_format {

namespace {

const QString kDeuxPoints = u"\u202f: "_s;

// The prefix accepts keys such as "montant_total", while "remis" must match whole: "remise" is no
// amount.
bool estMontant(const QString &cle)
{
    return cle.startsWith(u"montant"_s, Qt::CaseInsensitive) || cle.compare(u"remis"_s, Qt::CaseInsensitive) == 0;
}

QString valeur(const QString &cle, const QJsonValue &v, const QString &devise)
{
    switch (v.type()) {
    case QJsonValue::String:
        return v.toString().isEmpty() ? u"—"_s : v.toString();
    case QJsonValue::Double: {
        const double d = v.toDouble();
        const qint64 entier = v.toInteger();
        // toInteger gives 0 for a fractional number: 12.5 yields 0, differs from d, and is written
        // "12,5".
        if (double(entier) != d)
            return QLocale(QLocale::French).toString(d);
        return estMontant(cle) ? money_format::formatMontant(entier, devise) : QString::number(entier);
    }
    case QJsonValue::Bool:
        return v.toBool() ? u"oui"_s : u"non"_s;
    case QJsonValue::Object:
        return u"("_s + details(v.toObject(), devise) + u")"_s;
    case QJsonValue::Array: {
        QStringList parties;
        // Elements inherit the list's key, so each number under a "montant…" key is still written
        // as an amount.
        for (const QJsonValue &e : v.toArray())
            parties << valeur(cle, e, devise);
        return parties.join(u", "_s);
    }
    case QJsonValue::Null:
    case QJsonValue::Undefined:
        break;
    }
    return u"—"_s;
}

QString capitale(QString texte)
{
    texte.replace(u'_', u' ');
    if (!texte.isEmpty())
        texte[0] = texte[0].toUpper();
    return texte;
}

} // namespace

QString sousTitre(const AuditLogItem &item, const QTimeZone &zone)
{
    // Converting first can change the day: 23:30 UTC shows as 00:30 the next day at UTC+1.
    QStringList parties { item.createdAt.toTimeZone(zone).toString(u"dd/MM/yyyy HH:mm"_s) };
    if (item.entite && !item.entite->isEmpty())
        parties << *item.entite;
    if (item.utilisateurNom && !item.utilisateurNom->isEmpty())
        parties << u"par "_s + *item.utilisateurNom;
    return parties.join(u" · "_s);
}

QString details(const QJsonObject &details, const QString &devise)
{
    QStringList parties;
    // QJsonObject iterates in key order, not the order sent. valeur gets the raw key, since
    // estMontant tests that form.
    for (auto it = details.begin(); it != details.end(); ++it)
        parties << capitale(it.key()) + kDeuxPoints + valeur(it.key(), it.value(), devise);
    return parties.join(u" · "_s);
}

} // namespace audit_format
