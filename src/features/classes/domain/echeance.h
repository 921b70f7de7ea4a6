#pragma once

#include "features/frais/domain/type_frais.h"

#include <QDate>
#include <QJsonObject>
#include <QMetaType>
#include <QString>

// One instalment of a class's fee scale.
class Echeance {
    Q_GADGET
    Q_PROPERTY(qint64 ordre READ ordre)
    // "INSCRIPTION", "SCOLARITE" or "AUTRE".
    Q_PROPERTY(QString type READ typeWire)
    Q_PROPERTY(QString libelle READ libelle)
    Q_PROPERTY(qint64 montant READ montant)
    // Year-month-day.
    Q_PROPERTY(QString dateLimite READ dateLimiteTexte)

public:
    Echeance() = default;

    // "id" must be a text and "classe_id" a text when present (neither is kept); "ordre", "libelle",
    // "montant" and a year-month-day "date_limite" are required; "type" other than the two exact
    // spellings, or missing, reads as `autre`.
    static Echeance fromJson(const QJsonObject &json);

    qint64 ordre() const { return m_ordre; }
    TypeFrais type() const { return m_type; }
    QString typeWire() const { return TypeFraisWire::versWire(m_type); }
    const QString &libelle() const { return m_libelle; }
    qint64 montant() const { return m_montant; }
    QDate dateLimite() const { return m_dateLimite; }
    QString dateLimiteTexte() const;

    struct Changements {
        std::optional<qint64> ordre;
        std::optional<TypeFrais> type;
        std::optional<QString> libelle;
        std::optional<qint64> montant;
        std::optional<QDate> dateLimite;
    };
    Echeance copyWith(const Changements &changements) const;

    bool operator==(const Echeance &) const = default;

private:
    qint64 m_ordre = 0;
    TypeFrais m_type = TypeFrais::autre;
    QString m_libelle;
    qint64 m_montant = 0;
    QDate m_dateLimite;
};

// An instalment being edited in the fee scale wizard.
class PeriodeDraft {
    Q_GADGET
    Q_PROPERTY(qint64 ordre MEMBER ordre)
    Q_PROPERTY(QString type READ typeWire WRITE setTypeWire)
    Q_PROPERTY(QString libelle MEMBER libelle)
    Q_PROPERTY(qint64 montant MEMBER montant)
    Q_PROPERTY(QDate dateLimite MEMBER dateLimite)

public:
    qint64 ordre = 1;
    TypeFrais type = TypeFrais::autre;
    QString libelle;
    qint64 montant = 0;
    QDate dateLimite;

    // The same order, type, label, amount and due date.
    static PeriodeDraft depuis(const Echeance &echeance);

    // {"ordre", "type", "libelle", "montant", "date_limite"}.
    QJsonObject toApiJson() const;

    QString typeWire() const { return TypeFraisWire::versWire(type); }
    void setTypeWire(const QString &wire) { type = TypeFraisWire::depuisWire(wire); }

    bool operator==(const PeriodeDraft &) const = default;
};

// The due date as the API takes it: year on 4 digits, month and day on 2, joined by "-".
QString dateVersApi(const QDate &date);

Q_DECLARE_METATYPE(Echeance)
Q_DECLARE_METATYPE(PeriodeDraft)
