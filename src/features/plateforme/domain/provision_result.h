#pragma once

#include "features/plateforme/domain/etablissement_plateforme.h"

#include <QJsonObject>
#include <QString>

// A school just created, by the platform or by the public registration: the establishment, its
// administrator's e-mail and its first year's label. Nothing else of the answer is kept.
struct ProvisionResult {
    EtablissementPlateforme etablissement;
    QString email;
    QString libelle;

    // Raises JsonReadError when "etablissement", "admin"."email" or "annee"."libelle" is missing.
    static ProvisionResult fromJson(const QJsonObject &json);
};
