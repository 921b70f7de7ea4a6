/*
 * Builds the two establishment types, the working context and the list entry, from JSON. In both,
 * id and name are required and the other fields may be missing.
 */
#include "features/auth/domain/etablissement.h"

#include "core/network/json_reader.h"

using namespace Qt::StringLiterals;

EtablissementContexte::EtablissementContexte(
    QString id, QString nom, QString devise, std::optional<QString> logoUrl, std::optional<QString> telephone,
    std::optional<QString> email)
    : m_id(std::move(id))
    , m_nom(std::move(nom))
    , m_devise(std::move(devise))
    , m_logoUrl(std::move(logoUrl))
    , m_telephone(std::move(telephone))
    , m_email(std::move(email))
{ }

// An answer with only "id" and "nom" gives the currency XOF and leaves logo, telephone and e-mail
// as nullopt, which callers can tell from a text.
EtablissementContexte EtablissementContexte::fromJson(const QJsonObject &json)
{
    return EtablissementContexte(JsonReader::requireString(json, u"id"_s),
        JsonReader::requireString(json, u"nom"_s), JsonReader::stringOr(json, u"devise"_s, deviseParDefaut),
        JsonReader::optionalString(json, u"logo_url"_s), JsonReader::optionalString(json, u"telephone"_s),
        JsonReader::optionalString(json, u"email"_s));
}

EtablissementHub::EtablissementHub(
    QString id, QString nom, std::optional<QString> logoUrl, std::optional<QString> adresse)
    : m_id(std::move(id))
    , m_nom(std::move(nom))
    , m_logoUrl(std::move(logoUrl))
    , m_adresse(std::move(adresse))
{ }

// Without a logo or address in the JSON, the entry keeps nullopt, which QML then sees as an empty
// text.
EtablissementHub EtablissementHub::fromJson(const QJsonObject &json)
{
    return EtablissementHub(JsonReader::requireString(json, u"id"_s),
        JsonReader::requireString(json, u"nom"_s), JsonReader::optionalString(json, u"logo_url"_s),
        JsonReader::optionalString(json, u"adresse"_s));
}
