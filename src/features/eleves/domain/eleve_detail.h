/*
 * Holds a student's enrolment and financial situation as plain values that both C++ and QML can
 * read. EleveDetail owns its lists of EcheanceSituation and SituationLigneFacturation; the three
 * classes are filled by their static fromJson and have no setters, so a change means building
 * another value with copyWith. The properties have neither WRITE nor NOTIFY: QML sees new data
 * when it is handed a new object. C++ callers get typed lists and optionals, while QML gets
 * variant lists and plain strings.
 */
#pragma once

#include "features/eleves/domain/eleve.h"

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace EtatEcheanceNs {
// Q_ENUM_NS needs a Q_NAMESPACE around the enum, hence this small namespace. The alias below
// spares C++ code the prefix, but the etat property spells the type in full because moc works from
// the name as written.
Q_NAMESPACE
QML_NAMED_ELEMENT(EtatEcheance)

// Where an instalment stands: paid off, overdue, not yet due.
enum class EtatEcheance { soldee, echue, aVenir };
Q_ENUM_NS(EtatEcheance)
} // namespace EtatEcheanceNs

using EtatEcheance = EtatEcheanceNs::EtatEcheance;

// "SOLDEE" and "ECHUE"; any other text is not yet due.
EtatEcheance etatEcheanceFromWire(const QString &wire);

// One instalment of a student's schedule and where it stands.
class EcheanceSituation {
    // moc reads these properties at build time: a getter that is renamed must be renamed in its
    // READ clause too.
    Q_GADGET
    Q_PROPERTY(QString echeanceId READ echeanceId)
    Q_PROPERTY(int ordre READ ordre)
    Q_PROPERTY(QString type READ type)
    Q_PROPERTY(QString libelle READ libelle)
    Q_PROPERTY(qint64 montant READ montant)
    Q_PROPERTY(qint64 montantPaye READ montantPaye)
    Q_PROPERTY(qint64 reste READ reste)
    Q_PROPERTY(QString dateLimite READ dateLimite)
    Q_PROPERTY(EtatEcheanceNs::EtatEcheance etat READ etat)

public:
    EcheanceSituation() = default;
    static EcheanceSituation fromJson(const QJsonObject &json);

    // Getters that return a reference point into this object, so a caller must copy the value if
    // it has to outlive the instalment.
    const QString &echeanceId() const { return m_echeanceId; }
    int ordre() const { return m_ordre; }
    const QString &type() const { return m_type; }
    const QString &libelle() const { return m_libelle; }
    qint64 montant() const { return m_montant; }
    qint64 montantPaye() const { return m_montantPaye; }
    qint64 reste() const { return m_reste; }
    const QString &dateLimite() const { return m_dateLimite; }
    EtatEcheance etat() const { return m_etat; }

    // The defaulted comparison covers each member, so a field added later takes part in equality
    // without further work.
    bool operator==(const EcheanceSituation &) const = default;

private:
    QString m_echeanceId;
    int m_ordre = 0;
    QString m_type;
    QString m_libelle;
    qint64 m_montant = 0;
    qint64 m_montantPaye = 0;
    qint64 m_reste = 0;
    QString m_dateLimite;
    // Same value as the fallback of etatEcheanceFromWire, so an instalment built by default and
    // one with an unknown state agree.
    EtatEcheance m_etat = EtatEcheance::aVenir;
};

// One billing line of a student's situation.
class SituationLigneFacturation {
    Q_GADGET
    Q_PROPERTY(QString ligneId READ ligneId)
    Q_PROPERTY(QString libelle READ libelle)
    Q_PROPERTY(qint64 reste READ reste)

public:
    SituationLigneFacturation() = default;
    static SituationLigneFacturation fromJson(const QJsonObject &json);

    // Only what is still due is exposed for a line; its due and paid totals are not stored by
    // fromJson.
    const QString &ligneId() const { return m_ligneId; }
    const QString &libelle() const { return m_libelle; }
    qint64 reste() const { return m_reste; }

    bool operator==(const SituationLigneFacturation &) const = default;

private:
    QString m_ligneId;
    QString m_libelle;
    qint64 m_reste = 0;
};

// A student with the current enrolment and its financial situation.
class EleveDetail {
    Q_GADGET
    Q_PROPERTY(Eleve eleve READ eleve)
    Q_PROPERTY(Inscription inscription READ inscription)
    Q_PROPERTY(qint64 totalDu READ totalDu)
    Q_PROPERTY(qint64 totalPaye READ totalPaye)
    Q_PROPERTY(qint64 resteAPayer READ resteAPayer)
    Q_PROPERTY(qint64 tropPercu READ tropPercu)
    Q_PROPERTY(bool fraisInscriptionPayes READ fraisInscriptionPayes)
    // Lists of EcheanceSituation and SituationLigneFacturation values.
    Q_PROPERTY(QVariantList echeancier READ echeancierVariant)
    Q_PROPERTY(QVariantList lignes READ lignesVariant)
    Q_PROPERTY(QString classeNom READ classeNomTexte)

public:
    EleveDetail() = default;
    static EleveDetail fromJson(const QJsonObject &json);

    const Eleve &eleve() const { return m_eleve; }
    const Inscription &inscription() const { return m_inscription; }
    qint64 totalDu() const { return m_totalDu; }
    qint64 totalPaye() const { return m_totalPaye; }
    qint64 resteAPayer() const { return m_resteAPayer; }
    qint64 tropPercu() const { return m_tropPercu; }
    bool fraisInscriptionPayes() const { return m_fraisInscriptionPayes; }
    const QList<EcheanceSituation> &echeancier() const { return m_echeancier; }
    const QList<SituationLigneFacturation> &lignes() const { return m_lignes; }
    // Keeps "no class name" apart from an empty name. The classeNom property goes through
    // classeNomTexte instead, where both read as an empty string.
    const std::optional<QString> &classeNom() const { return m_classeNom; }

    // A field left empty means "keep the current value". The amounts are absent, so copyWith
    // cannot alter them.
    struct Changements {
        std::optional<Eleve> eleve;
        std::optional<Inscription> inscription;
        // Three cases: empty keeps the name, an outer value holding std::nullopt removes it, and
        // an outer value holding "6A" sets "6A". To remove the name, wrap the inner optional
        // explicitly, since assigning std::nullopt directly only empties the outer one.
        std::optional<std::optional<QString>> classeNom;
    };
    EleveDetail copyWith(const Changements &changements) const;

    bool operator==(const EleveDetail &) const = default;

private:
    // These getters serve the properties and copy the whole list on each call; C++ code reads
    // echeancier() and lignes(), which copy nothing.
    QVariantList echeancierVariant() const;
    QVariantList lignesVariant() const;
    QString classeNomTexte() const { return m_classeNom.value_or(QString()); }

    Eleve m_eleve;
    Inscription m_inscription;
    qint64 m_totalDu = 0;
    qint64 m_totalPaye = 0;
    qint64 m_resteAPayer = 0;
    qint64 m_tropPercu = 0;
    bool m_fraisInscriptionPayes = false;
    QList<EcheanceSituation> m_echeancier;
    QList<SituationLigneFacturation> m_lignes;
    std::optional<QString> m_classeNom;
};

// These macros must stay at global scope and after the full class definitions.
Q_DECLARE_METATYPE(EcheanceSituation)
Q_DECLARE_METATYPE(SituationLigneFacturation)
Q_DECLARE_METATYPE(EleveDetail)
