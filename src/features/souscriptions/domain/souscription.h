#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace SituationSouscriptionNs {
Q_NAMESPACE
QML_NAMED_ELEMENT(SituationSouscription)

// Where one optional line stands for an enrolment: running, never subscribed, ended.
enum class SituationSouscription { enCours, jamaisSouscrit, resiliee };
Q_ENUM_NS(SituationSouscription)

// What the row's button does in each situation.
enum class ActionSouscription { resilier, souscrire, reactiver };
Q_ENUM_NS(ActionSouscription)
} // namespace SituationSouscriptionNs
using SituationSouscription = SituationSouscriptionNs::SituationSouscription;
using ActionSouscription = SituationSouscriptionNs::ActionSouscription;

// The state of one optional billing line for one enrolment, with the row's texts.
class SouscriptionEtat {
    Q_GADGET
    Q_PROPERTY(QString ligneId READ ligneId)
    Q_PROPERTY(QString libelle READ libelle)
    Q_PROPERTY(QString souscriptionId READ souscriptionIdTexte)
    Q_PROPERTY(bool souscrit READ souscrit)
    Q_PROPERTY(SituationSouscriptionNs::SituationSouscription situation READ situation)
    Q_PROPERTY(QString sousTitre READ sousTitre)
    Q_PROPERTY(QString libelleBouton READ libelleBouton)

public:
    SouscriptionEtat() = default;
    // Raises JsonReadError on a missing required key or a key of another type.
    static SouscriptionEtat fromJson(const QJsonObject &json);

    const QString &ligneId() const { return m_ligneId; }
    const QString &libelle() const { return m_libelle; }
    const std::optional<QString> &souscriptionId() const { return m_souscriptionId; }
    bool souscrit() const { return m_souscrit; }
    const std::optional<bool> &actif() const { return m_actif; }
    const std::optional<QString> &dateDebut() const { return m_dateDebut; }
    const std::optional<QString> &dateFin() const { return m_dateFin; }

    SituationSouscription situation() const;
    ActionSouscription action() const;
    // "Souscrit depuis …", "Non souscrit" or "Résilié le …" (dates as received).
    QString sousTitre() const;
    // "Résilier", "Souscrire" or "Réactiver".
    QString libelleBouton() const;

    bool operator==(const SouscriptionEtat &) const = default;

private:
    QString souscriptionIdTexte() const { return m_souscriptionId.value_or(QString()); }

    QString m_ligneId;
    QString m_libelle;
    std::optional<QString> m_souscriptionId;
    bool m_souscrit = false;
    std::optional<bool> m_actif;
    std::optional<QString> m_dateDebut;
    std::optional<QString> m_dateFin;
};

// A subscription as a change returns it.
class SouscriptionFrais {
public:
    static SouscriptionFrais fromJson(const QJsonObject &json);

    QString id;
    QString inscriptionId;
    QString ligneFacturationId;
    std::optional<bool> actif;
    QString dateDebut;
    std::optional<QString> dateFin;

    bool operator==(const SouscriptionFrais &) const = default;
};

Q_DECLARE_METATYPE(SouscriptionEtat)
