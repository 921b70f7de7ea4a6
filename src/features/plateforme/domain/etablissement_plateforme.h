#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// One establishment as the platform's list shows it. Plan and subscription status are kept as the
// server spells them: the card shows them as received, the subscription dialog maps them to labels.
struct EtablissementPlateforme {
    QString id;
    QString nom;
    // API spelling of the establishment type, as received.
    QString type;
    bool actif = true;
    QString plan;
    QString statutAbonnement;
    // The integer part of the server's number.
    qint64 nbUtilisateurs = 0;
    std::optional<QString> adminEmail;

    // Raises JsonReadError on a missing or mistyped required key. "actif" absent gives true, "plan"
    // "ESSAI", "statut_abonnement" "ACTIF", "nb_utilisateurs" 0.
    static EtablissementPlateforme fromJson(const QJsonObject &json);

    // The card's second line: type · Actif/Suspendu · Plan … · status · Admin : … · n utilisateur(s).
    QString sousTitre() const;
};
