/*
 * Builds the outcome of a school creation from three nested objects of the answer: the
 * establishment goes through its own reader, the other two give one string each.
 */
#include "features/plateforme/domain/provision_result.h"

#include "core/network/json_reader.h"

using namespace Qt::StringLiterals;
using namespace JsonReader;

ProvisionResult ProvisionResult::fromJson(const QJsonObject &json)
{
    return ProvisionResult {
        .etablissement = EtablissementPlateforme::fromJson(requireObject(json, u"etablissement"_s)),
        .email = requireString(requireObject(json, u"admin"_s), u"email"_s),
        .libelle = requireString(requireObject(json, u"annee"_s), u"libelle"_s),
    };
}
