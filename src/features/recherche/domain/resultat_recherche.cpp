/*
 * Builds one search result from a JSON object, requiring five text keys; "id" is read first, so
 * its failure comes before the others.
 */
#include "features/recherche/domain/resultat_recherche.h"

#include "core/network/json_reader.h"

using namespace Qt::StringLiterals;
using namespace JsonReader;

ResultatRecherche ResultatRecherche::fromJson(const QJsonObject &json)
{
    requireString(json, u"id"_s);
    return {
        .type = requireString(json, u"type"_s),
        .titre = requireString(json, u"titre"_s),
        .sousTitre = requireString(json, u"sous_titre"_s),
        .chemin = requireString(json, u"chemin"_s),
    };
}
