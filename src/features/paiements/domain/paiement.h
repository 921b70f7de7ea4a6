/*
 * Holds the value types for a payment, its allocation to instalments and the server's answers
 * about it, which QML reads through read-only properties. A Paiement has no setters: fromJson
 * fills it, and a change is made by taking a copy with copyWith. Previews and results each carry a
 * list of allocation lines and two balances, and a result adds the payment itself and its receipt
 * address.
 */
#pragma once

#include "features/paiements/domain/mode_paiement.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// A payment collected at the desk for one enrolment.
class Paiement {
    // A gadget is copied by value and has no change signals, so QML sees a snapshot. The external
    // reference and the two optional amounts have no property and are reachable from C++ only.
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString inscriptionId READ inscriptionId)
    Q_PROPERTY(QString numeroRecu READ numeroRecu)
    Q_PROPERTY(qint64 montant READ montant)
    Q_PROPERTY(ModePaiementNs::ModePaiement mode READ mode)
    Q_PROPERTY(QString modeLibelle READ modeLibelle)
    Q_PROPERTY(QString datePaiement READ datePaiement)
    Q_PROPERTY(QString statut READ statut)
    Q_PROPERTY(bool provisoire READ estProvisoire)
    Q_PROPERTY(bool annule READ estAnnule)

public:
    // The receipt number itself carries the provisional state, with no separate flag:
    // "REC-LOCAL-7" is provisional, and replacing the number through copyWith ends that state.
    // Numbers already given under this prefix would no longer be recognised if it changed.
    static inline const QString prefixeRecuProvisoire = QStringLiteral("REC-LOCAL-");

    // Used by fromJson, which fills an empty payment, and by the default constructor of
    // PaiementResult, which holds one.
    Paiement() = default;

    // Raises JsonReadError on a missing or mistyped required key.
    static Paiement fromJson(const QJsonObject &json);
    // The record under its wire keys (nothing absent: optional values as null).
    QJsonObject toJson() const;

    const QString &id() const { return m_id; }
    const QString &inscriptionId() const { return m_inscriptionId; }
    const QString &numeroRecu() const { return m_numeroRecu; }
    qint64 montant() const { return m_montant; }
    ModePaiement mode() const { return m_mode; }
    QString modeLibelle() const { return modePaiementLibelle(m_mode); }
    const std::optional<QString> &referenceExterne() const { return m_referenceExterne; }
    const QString &datePaiement() const { return m_datePaiement; }
    const QString &statut() const { return m_statut; }
    const std::optional<qint64> &montantRemis() const { return m_montantRemis; }
    const std::optional<qint64> &monnaie() const { return m_monnaie; }

    // A receipt number given on this device, to be replaced when the payment is synchronised.
    bool estProvisoire() const { return m_numeroRecu.startsWith(prefixeRecuProvisoire); }
    // The comparison is exact and case-sensitive; any other status, the empty one included, counts
    // as not cancelled.
    bool estAnnule() const { return m_statut == QStringLiteral("ANNULE"); }

    // An unset member keeps the payment's current value. A member set to an empty string does
    // overwrite it, so "no change" must be left unset.
    struct Changements {
        std::optional<QString> numeroRecu;
        std::optional<QString> statut;
    };
    Paiement copyWith(const Changements &changements) const;

    // Compares every field as stored: an unset optional differs from one holding 0, and two
    // spellings of the same date differ because dates are text.
    bool operator==(const Paiement &) const = default;

private:
    QString m_id;
    QString m_inscriptionId;
    QString m_numeroRecu;
    qint64 m_montant = 0;
    ModePaiement m_mode = ModePaiement::especes;
    std::optional<QString> m_referenceExterne;
    // Kept as the text received, neither parsed nor checked, so toJson returns it unchanged.
    QString m_datePaiement;
    QString m_statut;
    // Unset stands for null on the wire; callers must test it before reading, since 0 is a value
    // of its own.
    std::optional<qint64> m_montantRemis;
    std::optional<qint64> m_monnaie;
};

// The part of a payment allocated to one instalment.
class ImputationLigne {
    Q_GADGET
    Q_PROPERTY(QString echeanceId READ echeanceId)
    Q_PROPERTY(QString echeanceLibelle READ echeanceLibelle)
    Q_PROPERTY(qint64 montantImpute READ montantImpute)

public:
    ImputationLigne() = default;
    static ImputationLigne fromJson(const QJsonObject &json);

    const QString &echeanceId() const { return m_echeanceId; }
    const QString &echeanceLibelle() const { return m_echeanceLibelle; }
    qint64 montantImpute() const { return m_montantImpute; }

    bool operator==(const ImputationLigne &) const = default;

private:
    QString m_echeanceId;
    QString m_echeanceLibelle;
    qint64 m_montantImpute = 0;
};

// What a payment of a given amount would do, before it is made.
class PaiementPreview {
    Q_GADGET
    Q_PROPERTY(QList<ImputationLigne> imputations READ imputations)
    Q_PROPERTY(qint64 resteAPayer READ resteAPayer)
    Q_PROPERTY(qint64 tropPercu READ tropPercu)

public:
    PaiementPreview() = default;
    PaiementPreview(QList<ImputationLigne> imputations, qint64 resteAPayer, qint64 tropPercu);
    static PaiementPreview fromJson(const QJsonObject &json);

    const QList<ImputationLigne> &imputations() const { return m_imputations; }
    qint64 resteAPayer() const { return m_resteAPayer; }
    qint64 tropPercu() const { return m_tropPercu; }

    bool operator==(const PaiementPreview &) const = default;

private:
    QList<ImputationLigne> m_imputations;
    // The zeros matter: a default-constructed preview has an empty allocation and zero balances
    // instead of indeterminate numbers.
    qint64 m_resteAPayer = 0;
    qint64 m_tropPercu = 0;
};

// The answer to a collection.
class PaiementResult {
    Q_GADGET
    Q_PROPERTY(Paiement paiement READ paiement)
    Q_PROPERTY(QList<ImputationLigne> imputations READ imputations)
    Q_PROPERTY(qint64 resteAPayer READ resteAPayer)
    Q_PROPERTY(qint64 tropPercu READ tropPercu)
    Q_PROPERTY(QString recuUrl READ recuUrl)

public:
    PaiementResult() = default;
    PaiementResult(Paiement paiement, QList<ImputationLigne> imputations, qint64 resteAPayer,
        qint64 tropPercu, QString recuUrl);
    static PaiementResult fromJson(const QJsonObject &json);

    const Paiement &paiement() const { return m_paiement; }
    const QList<ImputationLigne> &imputations() const { return m_imputations; }
    qint64 resteAPayer() const { return m_resteAPayer; }
    qint64 tropPercu() const { return m_tropPercu; }
    // Not necessarily a web address: for a payment collected on this device it is the local
    // receipt address followed by the payment id.
    const QString &recuUrl() const { return m_recuUrl; }

    bool operator==(const PaiementResult &) const = default;

private:
    Paiement m_paiement;
    QList<ImputationLigne> m_imputations;
    qint64 m_resteAPayer = 0;
    qint64 m_tropPercu = 0;
    QString m_recuUrl;
};

// These must stand at global scope, after the complete classes. They let the types be carried in a
// QVariant.
Q_DECLARE_METATYPE(Paiement)
Q_DECLARE_METATYPE(ImputationLigne)
Q_DECLARE_METATYPE(PaiementPreview)
Q_DECLARE_METATYPE(PaiementResult)
