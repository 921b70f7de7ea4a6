/*
 * Builds the created account from one JSON object holding the user's fields and the temporary
 * password side by side.
 */
#include "features/utilisateurs/domain/utilisateur_cree.h"

#include "core/network/json_reader.h"

using namespace Qt::StringLiterals;

UtilisateurCree UtilisateurCree::fromJson(const QJsonObject &json)
{
    return UtilisateurCree { User::fromJson(json), JsonReader::requireString(json, u"mot_de_passe_temporaire"_s) };
}
