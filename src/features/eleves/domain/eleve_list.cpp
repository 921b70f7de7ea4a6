/*
 * Reads, writes and edits the rows of a student list, and the page that carries them. Rows come
 * either from JSON through fromJson or from a Champs structure filled by the caller, and toJson
 * writes them back under the same keys. EleveListResult::fromJson reads the rows with
 * EleveListItem::fromJson and keeps the paging figures beside them. Edits produce copies, so a row
 * or page held elsewhere does not change.
 */
#include "features/eleves/domain/eleve_list.h"

#include "core/network/entier_json.h"
#include "core/network/json_reader.h"

#include <QJsonArray>
#include <QJsonValue>

using namespace Qt::StringLiterals;

namespace { } // namespace

// The structure is taken by value, which lets its strings be moved into the row; a caller that
// passes a temporary pays for no string copy.
EleveListItem::EleveListItem(Champs c)
    : m_id(std::move(c.id))
    , m_matricule(std::move(c.matricule))
    , m_nom(std::move(c.nom))
    , m_prenom(std::move(c.prenom))
    , m_parentNom(std::move(c.parentNom))
    , m_parentTelephone(std::move(c.parentTelephone))
    , m_classeId(std::move(c.classeId))
    , m_classeNom(std::move(c.classeNom))
    , m_inscriptionId(std::move(c.inscriptionId))
    , m_totalDu(c.totalDu)
    , m_totalPaye(c.totalPaye)
    , m_resteAPayer(c.resteAPayer)
    , m_tropPercu(c.tropPercu)
    , m_fraisInscriptionPayes(c.fraisInscriptionPayes)
{ }

EleveListItem EleveListItem::fromJson(const QJsonObject &json)
{
    EleveListItem i;
    i.m_id = JsonReader::requireString(json, u"id"_s);
    // The registration number, the class and the enrolment may be missing, so they stay optionals.
    // The names and the parent's contact are required.
    i.m_matricule = JsonReader::optionalString(json, u"matricule"_s);
    i.m_nom = JsonReader::requireString(json, u"nom"_s);
    i.m_prenom = JsonReader::requireString(json, u"prenom"_s);
    i.m_parentNom = JsonReader::requireString(json, u"parent_nom"_s);
    i.m_parentTelephone = JsonReader::requireString(json, u"parent_telephone"_s);
    i.m_classeId = JsonReader::optionalString(json, u"classe_id"_s);
    i.m_classeNom = JsonReader::optionalString(json, u"classe_nom"_s);
    i.m_inscriptionId = JsonReader::optionalString(json, u"inscription_id"_s);
    i.m_totalDu = EntierJson::tronqueOu(json, u"total_du"_s, 0);
    i.m_totalPaye = EntierJson::tronqueOu(json, u"total_paye"_s, 0);
    i.m_resteAPayer = EntierJson::tronqueOu(json, u"reste_a_payer"_s, 0);
    i.m_tropPercu = EntierJson::tronqueOu(json, u"trop_percu"_s, 0);
    i.m_fraisInscriptionPayes = JsonReader::boolOr(json, u"frais_inscription_payes"_s, false);
    return i;
}

// Keep these keys identical to those of fromJson: a key renamed on one side only would break
// reading back a saved row. nomComplet and aInscription are not written, as they are derived from
// other fields.
QJsonObject EleveListItem::toJson() const
{
    return {
        { u"id"_s, m_id },
        { u"matricule"_s, jsonOuNull(m_matricule) },
        { u"nom"_s, m_nom },
        { u"prenom"_s, m_prenom },
        { u"parent_nom"_s, m_parentNom },
        { u"parent_telephone"_s, m_parentTelephone },
        { u"classe_id"_s, jsonOuNull(m_classeId) },
        { u"classe_nom"_s, jsonOuNull(m_classeNom) },
        { u"inscription_id"_s, jsonOuNull(m_inscriptionId) },
        { u"total_du"_s, m_totalDu },
        { u"total_paye"_s, m_totalPaye },
        { u"reste_a_payer"_s, m_resteAPayer },
        { u"trop_percu"_s, m_tropPercu },
        { u"frais_inscription_payes"_s, m_fraisInscriptionPayes },
    };
}

EleveListItem EleveListItem::copyWith(const Changements &c) const
{
    EleveListItem i = *this;
    // For matricule and classeNom the outer optional says whether to change the field and the
    // inner one is the new value, possibly null.
    if (c.matricule)
        i.m_matricule = *c.matricule;
    if (c.nom)
        i.m_nom = *c.nom;
    if (c.prenom)
        i.m_prenom = *c.prenom;
    if (c.classeNom)
        i.m_classeNom = *c.classeNom;
    // The amounts are independent here. Setting totalPaye alone leaves resteAPayer and tropPercu
    // at their old values, so the caller supplies each figure that must move with it.
    if (c.totalPaye)
        i.m_totalPaye = *c.totalPaye;
    if (c.resteAPayer)
        i.m_resteAPayer = *c.resteAPayer;
    if (c.tropPercu)
        i.m_tropPercu = *c.tropPercu;
    if (c.fraisInscriptionPayes)
        i.m_fraisInscriptionPayes = *c.fraisInscriptionPayes;
    return i;
}

EleveListResult::EleveListResult(QList<EleveListItem> items, int total, int page, int pageSize)
    : m_items(std::move(items))
    , m_total(total)
    , m_page(page)
    , m_pageSize(pageSize)
{ }

EleveListResult EleveListResult::fromJson(const QJsonObject &json)
{
    EleveListResult r;
    // The array is required here, and the key is passed to readList as well as to requireArray.
    r.m_items = JsonReader::readList(
        JsonReader::requireArray(json, u"items"_s), &EleveListItem::fromJson, u"items"_s);
    r.m_total = int(JsonReader::requireInt64(json, u"total"_s));
    r.m_page = int(JsonReader::requireInt64(json, u"page"_s));
    r.m_pageSize = int(JsonReader::requireInt64(json, u"page_size"_s));
    return r;
}

EleveListResult EleveListResult::vide()
{
    // Equal to a default-constructed result; keep these numbers in step with the member defaults
    // in the class.
    return EleveListResult({}, 0, 1, 20);
}

EleveListResult EleveListResult::copyWithItems(QList<EleveListItem> items) const
{
    // Total, page and page size stay as they were. Passing 19 rows to a page that had 20 does not
    // lower total by one.
    EleveListResult r = *this;
    r.m_items = std::move(items);
    return r;
}

QVariantList EleveListResult::itemsVariant() const
{
    // A new list of copies on each read, so a caller that loops should read the property once.
    QVariantList list;
    list.reserve(m_items.size());
    for (const EleveListItem &i : m_items)
        list.append(QVariant::fromValue(i));
    return list;
}
