/*
 * Builds an Etablissement from the server's JSON and handles logos in both directions: a stored
 * reference becomes a loadable address, a field's text becomes a reference, and picked bytes
 * become an accepted upload or a refusal message. The functions share no mutable state.
 */
#include "features/parametres/domain/fiche_etablissement.h"

#include "core/network/json_reader.h"

using namespace Qt::StringLiterals;

Etablissement Etablissement::fromJson(const QJsonObject &json)
{
    // The value is dropped, but the call still rejects a record that has no id.
    JsonReader::requireString(json, u"id"_s);
    Etablissement e;
    e.nom = JsonReader::requireString(json, u"nom"_s);
    e.type = JsonReader::requireString(json, u"type"_s);
    e.devise = JsonReader::stringOr(json, u"devise"_s, u"XOF"_s);
    e.telephone = JsonReader::optionalString(json, u"telephone"_s);
    e.email = JsonReader::optionalString(json, u"email"_s);
    e.adresse = JsonReader::optionalString(json, u"adresse"_s);
    e.logoUrl = JsonReader::optionalString(json, u"logo_url"_s);
    // "actif" is not kept, nor read: its form cannot make the record unreadable.
    return e;
}

namespace parametres {

namespace {

const QString kSuffixeApi = u"/api/v1"_s;
const QString kMediaApi = u"/api/v1/media/"_s;

} // namespace

std::optional<QString> urlLogoAffichable(const std::optional<QString> &stocke, const QString &apiBase)
{
    if (!stocke || stocke->isEmpty())
        return std::nullopt;
    const QString &v = *stocke;
    if (v.startsWith(u"http://"_s) || v.startsWith(u"https://"_s) || v.startsWith(u"data:"_s))
        return v;
    QString base = apiBase;
    while (base.endsWith(u'/'))
        base.chop(1);
    if (v.startsWith(u'/')) {
        if (base.endsWith(kSuffixeApi))
            base.chop(kSuffixeApi.size());
        return base + v;
    }
    return base + u"/media/"_s + v;
}

std::optional<QString> _logoPourApi(const QString &champ)
{
    const QString v = champ.trimmed();
    if (v.isEmpty())
        return std::nullopt;
    if (v.startsWith(kMediaApi))
        return v.mid(kMediaApi.size());
    return v;
}

std::optional<QByteArray> typeImage(const QByteArray &debut)
{
    if (debut.startsWith("\x89PNG\r\n\x1a\n"))
        return "image/png"_ba;
    if (debut.startsWith("\xFF\xD8\xFF"))
        return "image/jpeg"_ba;
    // RIFF is a container shared with other formats, so the form name at bytes 8 to 11 decides.
    if (debut.size() >= 12 && debut.startsWith("RIFF") && debut.mid(8, 4) == "WEBP")
        return "image/webp"_ba;
    return std::nullopt;
}

std::variant<LogoAccepte, QString> verifierLogo(const QByteArray &contenu, qint64 tailleFichier)
{
    // Size comes before emptiness, so an oversized file whose content was not read still gets the
    // size message. Exactly 2,097,152 bytes passes.
    if (tailleFichier > tailleMaxLogo || contenu.size() > tailleMaxLogo)
        return u"Ce fichier dépasse 2 Mo\u202F: choisissez une image plus légère."_s;
    if (contenu.isEmpty())
        return u"Impossible de lire le fichier sélectionné."_s;
    const std::optional<QByteArray> type = typeImage(contenu);
    if (!type)
        return u"Ce fichier n’est pas une image PNG, JPEG ou WebP."_s;
    return LogoAccepte { contenu, *type };
}

} // namespace parametres
