/*
 * Reads the token pair of a refresh, and the pair plus user and establishments of a sign-in, from
 * the server's JSON. Both tokens are required.
 */
#include "features/auth/domain/auth_results.h"

#include "core/network/json_reader.h"

using namespace Qt::StringLiterals;

RefreshResult RefreshResult::fromJson(const QJsonObject &json)
{
    return RefreshResult { JsonReader::requireString(json, u"access"_s),
        JsonReader::requireString(json, u"refresh"_s) };
}

LoginResult LoginResult::fromJson(const QJsonObject &json)
{
    using namespace JsonReader;
    const QJsonArray etablissements = arrayOrEmpty(json, u"etablissements"_s);
    // The choice flag read here is the one beside "user", separate from the flag of the same name
    // that User::fromJson reads inside it.
    LoginResult result { requireString(json, u"access"_s), requireString(json, u"refresh"_s),
        User::fromJson(requireObject(json, u"user"_s)), boolOr(json, u"doit_choisir_etablissement"_s, false),
        {} };
    result.etablissements = readList(etablissements, &EtablissementHub::fromJson, u"etablissements"_s);
    return result;
}
