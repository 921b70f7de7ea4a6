#pragma once

#include "features/frais/domain/ligne_facturation.h"

#include <QDate>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoro/QCoroTask>

class ApiClient;

// Billing lines of the active school year, from the server only (no offline path). Every failure of the
// client reaches the caller as its ApiError; a body of an unexpected shape as a JsonReadError.
class FraisRepository {
public:
    explicit FraisRepository(ApiClient &api);
    FraisRepository(const FraisRepository &) = delete;
    FraisRepository &operator=(const FraisRepository &) = delete;

    QCoro::Task<QList<LigneFacturation>> lister();
    // A line of type "AUTRE", never differentiated by class.
    QCoro::Task<LigneFacturation> creer(QString libelle, PorteeFrais portee, QStringList classeIds,
        bool obligatoire, qint64 ordreAffichage, qint64 ordreImputation);
    QCoro::Task<LigneFacturation> modifier(
        QString id, QString libelle, qint64 ordreAffichage, qint64 ordreImputation);
    QCoro::Task<> archiver(QString id);
    // Replaces the line's instalments by one instalment.
    QCoro::Task<> definirEcheanceUniforme(QString ligneId, QString libelle, qint64 montant, QDate dateLimite);
    QCoro::Task<LigneFacturation> definirRecurrence(QString ligneId, int jour);
    // The number of instalments the server generated.
    QCoro::Task<int> genererRecurrence(QString ligneId, qint64 montant, QDate dateDebut, QDate dateFin);

private:
    // The active year, found again on every call: the year of the first class, else the first active
    // year, else the first year; "VALIDATION_ERROR" when there is no year at all.
    QCoro::Task<QString> _anneeActiveId();

    ApiClient &m_api;
};
