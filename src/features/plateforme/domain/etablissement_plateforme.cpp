/*
 * Reads an establishment from JSON and composes its summary line. Keys read with a require
 * function must be present, while the others fall back to a default or stay empty, so a shorter
 * answer still gives a complete object.
 */
#include "features/plateforme/domain/etablissement_plateforme.h"

#include "common/etablissement_wire.h"
#include "core/network/json_reader.h"

#include <QStringList>

#include <cmath>

using namespace Qt::StringLiterals;
using namespace JsonReader;

EtablissementPlateforme EtablissementPlateforme::fromJson(const QJsonObject &json)
{
    const std::optional<double> nb = optionalDouble(json, u"nb_utilisateurs"_s);
    return EtablissementPlateforme {
        .id = requireString(json, u"id"_s),
        .nom = requireString(json, u"nom"_s),
        .type = requireString(json, u"type"_s),
        .actif = boolOr(json, u"actif"_s, true),
        .plan = stringOr(json, u"plan"_s, etablissementWire::planParDefaut),
        .statutAbonnement = stringOr(json, u"statut_abonnement"_s, etablissementWire::statutAbonnementParDefaut),
        .nbUtilisateurs = nb ? qint64(std::trunc(*nb)) : 0,
        .adminEmail = optionalString(json, u"admin_email"_s),
    };
}

QString EtablissementPlateforme::sousTitre() const
{
    QStringList parties { type, actif ? u"Actif"_s : u"Suspendu"_s, u"Plan "_s + plan, statutAbonnement };
    // An absent or empty address adds no part, so the joined line has no empty gap between two
    // separators.
    if (adminEmail && !adminEmail->isEmpty())
        parties << u"Admin : "_s + *adminEmail;
    parties << QString::number(nbUtilisateurs) + u" utilisateur(s)"_s;
    return parties.join(u" · "_s);
}
