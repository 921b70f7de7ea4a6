#pragma once

#include "features/auth/domain/etablissement.h"
#include "features/auth/domain/user_role.h"

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The signed-in user, as the server describes it.
class User {
    Q_GADGET
    QML_VALUE_TYPE(user)
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString etablissementId READ etablissementIdText)
    Q_PROPERTY(QString nomComplet READ nomComplet)
    Q_PROPERTY(QString email READ email)
    Q_PROPERTY(QString matricule READ matriculeText)
    Q_PROPERTY(QString role READ roleWire)
    Q_PROPERTY(QString roleLabel READ roleLabel)
    Q_PROPERTY(bool actif READ actif)
    Q_PROPERTY(bool doitChangerMdp READ doitChangerMdp)
    Q_PROPERTY(bool doitChoisirEtablissement READ doitChoisirEtablissement)
    Q_PROPERTY(bool hasEtablissement READ hasEtablissement)
    Q_PROPERTY(EtablissementContexte etablissement READ etablissementOrEmpty)
    Q_PROPERTY(QString prenomUsuel READ prenomUsuel)
    Q_PROPERTY(QString initiale READ initiale)

public:
    User() = default;
    User(QString id, std::optional<QString> etablissementId, QString nomComplet, QString email,
        std::optional<QString> matricule, UserRole role, bool actif, bool doitChangerMdp = false,
        bool doitChoisirEtablissement = false,
        std::optional<EtablissementContexte> etablissement = std::nullopt);

    // Throws JsonReadError on a missing or mistyped required key or an unknown role.
    static User fromJson(const QJsonObject &json);

    const QString &id() const { return m_id; }
    const std::optional<QString> &etablissementId() const { return m_etablissementId; }
    const QString &nomComplet() const { return m_nomComplet; }
    const QString &email() const { return m_email; }
    const std::optional<QString> &matricule() const { return m_matricule; }
    UserRole role() const { return m_role; }
    bool actif() const { return m_actif; }
    bool doitChangerMdp() const { return m_doitChangerMdp; }
    bool doitChoisirEtablissement() const { return m_doitChoisirEtablissement; }
    const std::optional<EtablissementContexte> &etablissement() const { return m_etablissement; }

    // The name before the first space ("" when the name starts with a space).
    QString prenomUsuel() const;
    // First character of the full name in upper case, "?" for an empty name.
    QString initiale() const;

    // Same user, flagged to choose an establishment.
    User copyWithDoitChoisirEtablissement() const;

    // The cached copy kept in the secure storage: keys in a fixed order, read back with fromJson.
    QString toCachedJson() const;

    bool operator==(const User &) const = default;

private:
    QString etablissementIdText() const { return m_etablissementId.value_or(QString()); }
    QString matriculeText() const { return m_matricule.value_or(QString()); }
    QString roleWire() const { return userRoleWire(m_role); }
    QString roleLabel() const { return userRoleLabel(m_role); }
    bool hasEtablissement() const { return m_etablissement.has_value(); }
    EtablissementContexte etablissementOrEmpty() const
    {
        return m_etablissement.value_or(EtablissementContexte());
    }

    QString m_id;
    std::optional<QString> m_etablissementId;
    QString m_nomComplet;
    QString m_email;
    std::optional<QString> m_matricule;
    UserRole m_role = UserRole::enseignant;
    bool m_actif = false;
    bool m_doitChangerMdp = false;
    bool m_doitChoisirEtablissement = false;
    std::optional<EtablissementContexte> m_etablissement;
};
