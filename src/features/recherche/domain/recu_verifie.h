#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

// What a verification code or a provisional marker tells about a receipt.
struct RecuVerifie {
    QString numeroRecu;
    QString date;
    std::optional<qint64> montant;
    QString mode;
    QString eleve;
    QString classe;
    QString statut;
    std::optional<QString> annuleLe;
    std::optional<QString> motifAnnulation;
    // For a provisional marker: whether the payment reached the server.
    std::optional<bool> recuParServeur;

    bool estAnnule() const { return statut == QStringLiteral("ANNULE"); }
    static RecuVerifie fromJson(const QJsonObject &json);
};
