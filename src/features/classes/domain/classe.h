#pragma once

#include <QJsonObject>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

// A class of one school year, with the figures that the server (or the local list) computes for it.
class Classe {
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString anneeId READ anneeId)
    Q_PROPERTY(QString nom READ nom)
    Q_PROPERTY(QString niveau READ niveauTexte)
    // null when the class has no limit.
    Q_PROPERTY(QVariant capacite READ capaciteVariant)
    Q_PROPERTY(bool illimitee READ illimitee)
    Q_PROPERTY(qint64 effectif READ effectif)
    Q_PROPERTY(bool fraisInscriptionOk READ fraisInscriptionOk)
    Q_PROPERTY(bool estPleine READ estPleine)
    Q_PROPERTY(qint64 totalAnnee READ totalAnnee)
    Q_PROPERTY(bool baremePret READ baremePret)
    Q_PROPERTY(qint64 nbElevesEnRetard READ nbElevesEnRetard)
    Q_PROPERTY(qint64 resteARecouvrer READ resteARecouvrer)
    Q_PROPERTY(QString labelPlaces READ labelPlaces)

public:
    Classe() = default;

    // Raises JsonReadError on a missing or mistyped required key. Counters default to 0 or false;
    // numbers with a fraction are cut to integers; "places_restantes" is ignored.
    static Classe fromJson(const QJsonObject &json);
    // The record under its wire keys (capacity and level as null when absent).
    QJsonObject toJson() const;

    const QString &id() const { return m_id; }
    const QString &anneeId() const { return m_anneeId; }
    const QString &nom() const { return m_nom; }
    const std::optional<QString> &niveau() const { return m_niveau; }
    const std::optional<qint64> &capacite() const { return m_capacite; }
    qint64 effectif() const { return m_effectif; }
    bool fraisInscriptionOk() const { return m_fraisInscriptionOk; }
    bool estPleine() const { return m_estPleine; }
    qint64 totalAnnee() const { return m_totalAnnee; }
    bool baremePret() const { return m_baremePret; }
    qint64 nbElevesEnRetard() const { return m_nbElevesEnRetard; }
    qint64 resteARecouvrer() const { return m_resteARecouvrer; }

    // No limit: no capacity, or the capacity 0 that an offline change to "unlimited" leaves in the
    // local copy until the next pull.
    bool illimitee() const { return !m_capacite || *m_capacite == 0; }
    // "12 élève(s) · places illimitées" or "12 / 40 places".
    QString labelPlaces() const;

    // Nullable fields take std::optional<std::optional<…>>: an inner nullopt sets them to null.
    struct Changements {
        std::optional<QString> nom;
        std::optional<std::optional<QString>> niveau;
        std::optional<std::optional<qint64>> capacite;
        std::optional<qint64> effectif;
        std::optional<bool> fraisInscriptionOk;
        std::optional<bool> estPleine;
        std::optional<qint64> totalAnnee;
        std::optional<bool> baremePret;
        std::optional<qint64> nbElevesEnRetard;
        std::optional<qint64> resteARecouvrer;
    };
    Classe copyWith(const Changements &changements) const;

    bool operator==(const Classe &) const = default;

private:
    QString niveauTexte() const { return m_niveau.value_or(QString()); }
    QVariant capaciteVariant() const
    {
        return m_capacite ? QVariant::fromValue(*m_capacite) : QVariant::fromValue(nullptr);
    }

    QString m_id;
    QString m_anneeId;
    QString m_nom;
    std::optional<QString> m_niveau;
    std::optional<qint64> m_capacite;
    qint64 m_effectif = 0;
    bool m_fraisInscriptionOk = false;
    bool m_estPleine = false;
    qint64 m_totalAnnee = 0;
    bool m_baremePret = false;
    qint64 m_nbElevesEnRetard = 0;
    qint64 m_resteARecouvrer = 0;
};

// In school order (CP1 … Tle, then by name), equal ones kept in their order.
void trierParNiveau(QList<Classe> &classes);

Q_DECLARE_METATYPE(Classe)
