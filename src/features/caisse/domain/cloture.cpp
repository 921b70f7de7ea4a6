/*
 * Builds the till types from the server's JSON: a line, an open period and a recorded closing.
 * Each fromJson reads its own fields and shares the helpers above it for dates, totals and lists
 * of lines. The parsing accepts several key names or shapes for the same datum, but raises
 * JsonReadError where a helper here finds a value it cannot read. No state is kept, so each call
 * depends on its JSON alone.
 */
#include "features/caisse/domain/cloture.h"

#include "core/network/json_reader.h"

#include <QJsonArray>
#include <QTimeZone>

using namespace Qt::StringLiterals;
using namespace JsonReader;

namespace {

// The first of the keys present with a text.
std::optional<QString> texteParmi(const QJsonObject &json, std::initializer_list<QString> cles)
{
    // The order of the list is the order of preference, so callers put the key that must win
    // first.
    for (const QString &cle : cles) {
        if (const std::optional<QString> v = optionalString(json, cle))
            return v;
    }
    return std::nullopt;
}

QDateTime lireInstant(const QString &texte, const QString &cle)
{
    QDateTime t = QDateTime::fromString(texte, Qt::ISODateWithMs);
    if (!t.isValid())
        t = QDate::fromString(texte, Qt::ISODate).startOfDay(QTimeZone::utc());
    // A text that neither reading accepts raises an error; the parameter cle serves only to name
    // the field in that message.
    if (!t.isValid())
        throw JsonReadError(u"«\u202F%1\u202F» n’est pas une date ISO-8601\u202F: %2"_s.arg(cle, texte));
    return t;
}

// A number or a text of digits (a closing number may come either way).
QString texteOuNombre(const QJsonObject &json, const QString &cle)
{
    const QJsonValue v = json.value(cle);
    if (v.isDouble())
        return QString::number(v.toInteger());
    return requireString(json, cle);
}

// Two shapes are accepted: an object such as {"ESPECES": 15000}, or a list of entries such as
// {"mode": "ESPECES", "net": 15000}. An absent or null key gives an empty map, and any other type
// is an error.
TotauxParMode lireTotaux(const QJsonObject &json)
{
    TotauxParMode totaux;
    const QJsonValue v = json.value(u"totaux_par_mode"_s);
    if (v.isObject()) {
        const QJsonObject o = v.toObject();
        for (auto it = o.begin(); it != o.end(); ++it) {
            if (!it.value().isDouble())
                throw JsonReadError(u"«\u202Ftotaux_par_mode\u202F»\u202F: montant illisible"_s);
            totaux.insert(it.key(), it.value().toInteger());
        }
    } else if (v.isArray()) {
        for (const QJsonValue &e : v.toArray()) {
            const QJsonObject o = asObject(e, u"Total par mode"_s);
            // Net of the cancellations made in the period ("net"), or a plain amount.
            const std::optional<qint64> net = optionalInt64(o, u"net"_s);
            // The test is on the presence of "net", not on its value, so a net of 0 is kept.
            // "montant" is required only when "net" is absent. A mode listed twice keeps its last
            // amount.
            totaux.insert(requireString(o, u"mode"_s), net ? *net : requireInt64(o, u"montant"_s));
        }
    } else if (!v.isUndefined() && !v.isNull()) {
        throw JsonReadError(u"«\u202Ftotaux_par_mode\u202F» illisible"_s);
    }
    return totaux;
}

QList<LigneCaisse> lignes(const QJsonObject &json, const QString &cle)
{
    return readList(arrayOrEmpty(json, cle), &LigneCaisse::fromJson, u"Ligne de caisse"_s);
}

} // namespace

LigneCaisse LigneCaisse::fromJson(const QJsonObject &json)
{
    // The cancellation keys come first: a cancelled line may carry both "annule_at" and
    // "date_paiement", and its instant must then be the cancellation.
    const std::optional<QString> quand = texteParmi(
        json, { u"annule_at"_s, u"date_annulation"_s, u"date_paiement"_s, u"heure"_s, u"date"_s });
    if (!quand)
        throw JsonReadError(u"«\u202Fdate_paiement\u202F» manquant"_s);
    // The receipt number, the mode and the amount are required, and a line lacking one of them is
    // refused. The id, the pupil and the class fall back to an empty text, while the reference and
    // the reason stay without a value.
    return LigneCaisse {
        .paiementId = texteParmi(json, { u"paiement_id"_s, u"id"_s }).value_or(QString()),
        .numeroRecu = requireString(json, u"numero_recu"_s),
        .instant = lireInstant(*quand, u"date_paiement"_s),
        .eleve = texteParmi(json, { u"eleve_nom"_s, u"eleve"_s }).value_or(QString()),
        .classe = texteParmi(json, { u"classe_nom"_s, u"classe"_s }).value_or(QString()),
        .mode = requireString(json, u"mode"_s),
        .montant = requireInt64(json, u"montant"_s),
        .reference = texteParmi(json, { u"reference_externe"_s, u"reference"_s }),
        .motif = texteParmi(json, { u"motif_annulation"_s, u"motif"_s }),
    };
}

PeriodeOuverte PeriodeOuverte::fromJson(const QJsonObject &json)
{
    PeriodeOuverte p;
    // Without a start the optional stays empty, which tells a period not yet begun from one with a
    // date.
    if (const std::optional<QString> debut = optionalString(json, u"debut"_s))
        p.debut = lireInstant(*debut, u"debut"_s);
    p.paiements = lignes(json, u"paiements"_s);
    p.annulations = lignes(json, u"annulations"_s);
    p.totauxParMode = lireTotaux(json);
    p.attenduEspeces = requireInt64(json, u"attendu_especes"_s);
    return p;
}

Cloture Cloture::fromJson(const QJsonObject &json)
{
    Cloture c;
    c.id = requireString(json, u"id"_s);
    c.numero = texteOuNombre(json, u"numero"_s);
    // A closing of a period without any line has no start.
    if (const std::optional<QString> debut = optionalString(json, u"debut"_s))
        c.debut = lireInstant(*debut, u"debut"_s);
    // Unlike the start, the end is required: a closing without it is refused.
    c.fin = lireInstant(requireString(json, u"fin"_s), u"fin"_s);
    c.utilisateurId = stringOr(json, u"utilisateur_id"_s, QString());
    c.utilisateurNom = texteParmi(json, { u"caissier"_s, u"utilisateur_nom"_s }).value_or(QString());
    c.attenduEspeces = requireInt64(json, u"attendu_especes"_s);
    c.especesComptees = requireInt64(json, u"especes_comptees"_s);
    // The difference is taken as the server gives it and is not worked out again from the expected
    // and counted amounts.
    c.ecart = requireInt64(json, u"ecart"_s);
    c.totauxParMode = lireTotaux(json);
    for (const QJsonValue &v : arrayOrEmpty(json, u"paiement_ids"_s))
        c.paiementIds.append(v.toString());
    if (const std::optional<QJsonObject> detail = optionalObject(json, u"detail_especes"_s)) {
        for (auto it = detail->begin(); it != detail->end(); ++it) {
            bool ok = false;
            // The keys are denominations written as text: "5000": 3 is stored as 5000 → 3. A key
            // that is not a whole number refuses the entire closing instead of dropping one row.
            const qint64 valeur = it.key().toLongLong(&ok);
            if (!ok || !it.value().isDouble())
                throw JsonReadError(u"«\u202Fdetail_especes\u202F» illisible"_s);
            c.detailEspeces.insert(valeur, it.value().toInteger());
        }
    }
    c.commentaire = stringOr(json, u"commentaire"_s, QString());
    // The optional is filled only when the key holds a list, so "no lines sent" stays distinct
    // from "sent, but empty". PeriodeOuverte makes no such difference and reads an absent list as
    // empty.
    if (json.value(u"paiements"_s).isArray())
        c.paiements = lignes(json, u"paiements"_s);
    if (json.value(u"annulations"_s).isArray())
        c.annulations = lignes(json, u"annulations"_s);
    return c;
}
