/*
 * Builds the arrears rows and pages from the server's JSON and offers the rows to QML as a variant
 * list.
 */
#include "features/dashboard/domain/retard_list.h"

#include "core/network/json_reader.h"
#include "core/utils/en_variants.h"

using namespace Qt::StringLiterals;
using namespace JsonReader;

RetardListItem RetardListItem::fromJson(const QJsonObject &json)
{
    // The matricule is the one key read as optional; the seven others are required.
    return {
        .eleveId = requireString(json, u"eleve_id"_s),
        .inscriptionId = requireString(json, u"inscription_id"_s),
        .nom = requireString(json, u"nom"_s),
        .classe = requireString(json, u"classe"_s),
        .reste = requireInt64(json, u"reste"_s),
        .parentNom = requireString(json, u"parent_nom"_s),
        .parentTel = requireString(json, u"parent_tel"_s),
        .matricule = optionalString(json, u"matricule"_s),
    };
}

RetardListResult RetardListResult::fromJson(const QJsonObject &json)
{
    // The page numbers are those the server answers with, not those asked for, and are narrowed
    // from 64 bits to int; the total keeps its 64 bits.
    return {
        .items = readList(requireArray(json, u"items"_s), RetardListItem::fromJson, u"Retard"_s),
        .total = requireInt64(json, u"total"_s),
        .page = int(requireInt64(json, u"page"_s)),
        .pageSize = int(requireInt64(json, u"page_size"_s)),
    };
}

QVariantList RetardListResult::itemsListe() const
{
    return enVariants(items);
}
