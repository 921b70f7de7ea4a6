/*
 * Builds a billing line from the server's JSON and makes changed copies of one. fromJson fills a
 * default-built object key by key, and a key that does not fit raises out of it, so no half-read
 * line reaches the caller. copyWith starts from a full copy and replaces only what the change set
 * holds.
 */
#include "features/frais/domain/ligne_facturation.h"

#include "core/network/entier_json.h"
#include "core/network/json_reader.h"

#include <QJsonArray>

using namespace Qt::StringLiterals;

namespace {

// Keeps "no list" apart from "an empty list": an absent or null key gives nullopt, [] gives an
// empty list. A single element that is not a text rejects the whole list.
std::optional<QStringList> lireIds(const QJsonObject &json, const QString &key)
{
    const QJsonValue value = json.value(key);
    if (value.isUndefined() || value.isNull())
        return std::nullopt;
    const QJsonArray array = JsonReader::requireArray(json, key);
    QStringList ids;
    ids.reserve(array.size());
    for (const QJsonValue &id : array) {
        if (!id.isString())
            throw JsonReadError(u"Clé JSON «\u202F"_s + key + u"\u202F»\u202F: tableau de textes attendu"_s);
        ids.append(id.toString());
    }
    return ids;
}

} // namespace

LigneFacturation LigneFacturation::fromJson(const QJsonObject &json)
{
    LigneFacturation l;
    l.m_id = JsonReader::requireString(json, u"id"_s);
    l.m_anneeId = JsonReader::requireString(json, u"annee_id"_s);
    l.m_libelle = JsonReader::requireString(json, u"libelle"_s);
    l.m_code = JsonReader::optionalString(json, u"code"_s);
    l.m_type = TypeFraisWire::depuisWire(JsonReader::optionalString(json, u"type"_s));
    l.m_portee = TypeFraisWire::porteeDepuisWire(JsonReader::optionalString(json, u"portee"_s));
    l.m_differencieParClasse = JsonReader::boolOr(json, u"differencie_par_classe"_s, false);
    l.m_obligatoire = JsonReader::boolOr(json, u"obligatoire"_s, true);
    l.m_recurrence = TypeFraisWire::recurrenceDepuisWire(JsonReader::optionalString(json, u"recurrence"_s));
    l.m_recurrenceJour = JsonReader::optionalInt64(json, u"recurrence_jour"_s);
    l.m_ordreImputation = EntierJson::tronque(json, u"ordre_imputation"_s);
    // The fallback 1 repeats the member's initialiser in the class, so the two have to change
    // together.
    l.m_ordreAffichage = EntierJson::tronqueOu(json, u"ordre_affichage"_s, 1);
    l.m_actif = JsonReader::boolOr(json, u"actif"_s, true);
    l.m_classeIds = lireIds(json, u"classe_ids"_s);
    l.m_totalEcheances = EntierJson::tronqueOu(json, u"total_echeances"_s, 0);
    l.m_montantTotalIndicatif = EntierJson::tronque(json, u"montant_total_indicatif"_s);
    return l;
}

// Id, year, code, type, scope, classes and totals are not part of Changements and carry over from
// this line.
LigneFacturation LigneFacturation::copyWith(const Changements &c) const
{
    LigneFacturation r = *this;
    remplacerSiDonne(r.m_libelle, c.libelle);
    remplacerSiDonne(r.m_obligatoire, c.obligatoire);
    remplacerSiDonne(r.m_recurrence, c.recurrence);
    remplacerSiDonne(r.m_recurrenceJour, c.recurrenceJour);
    remplacerSiDonne(r.m_ordreImputation, c.ordreImputation);
    remplacerSiDonne(r.m_ordreAffichage, c.ordreAffichage);
    remplacerSiDonne(r.m_actif, c.actif);
    return r;
}
