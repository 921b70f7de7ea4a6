/*
 * Defines two value types for an establishment: the full context carried by a User, and the
 * shorter entry shown in a list to choose from. Both are built once and have no setters, so a
 * change means replacing the value. C++ reads the optional fields as they are, while QML reads
 * them as plain text.
 */
#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>

#include <optional>

// The establishment the user currently works in.
class EtablissementContexte {
    // A gadget is copied by value and has no signals, so its properties carry no NOTIFY; a binding
    // follows the property that holds the gadget.
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString nom READ nom)
    Q_PROPERTY(QString devise READ devise)
    Q_PROPERTY(QString logoUrl READ logoUrlText)

public:
    // Being inline, this is one shared object although the header is included in several files.
    // EtatSession falls back on it too.
    static inline const QString deviseParDefaut = QStringLiteral("XOF");

    EtablissementContexte() = default;
    EtablissementContexte(QString id, QString nom, QString devise = deviseParDefaut,
        std::optional<QString> logoUrl = std::nullopt, std::optional<QString> telephone = std::nullopt,
        std::optional<QString> email = std::nullopt);

    // "devise" absent or null gives "XOF".
    static EtablissementContexte fromJson(const QJsonObject &json);

    const QString &id() const { return m_id; }
    const QString &nom() const { return m_nom; }
    const QString &devise() const { return m_devise; }
    const std::optional<QString> &logoUrl() const { return m_logoUrl; }
    // How parents reach the school (reminders name them); either may be unknown.
    const std::optional<QString> &telephone() const { return m_telephone; }
    const std::optional<QString> &email() const { return m_email; }

    // Compares all fields, telephone and e-mail included, so a new contact alone makes two
    // contexts, and the users holding them, differ.
    bool operator==(const EtablissementContexte &) const = default;

private:
    // QML gets an empty text in place of nullopt. The getter can stay private because the code moc
    // generates belongs to the class.
    QString logoUrlText() const { return m_logoUrl.value_or(QString()); }

    QString m_id;
    QString m_nom;
    // A default-constructed context thus has a currency even though its id and name are empty.
    QString m_devise = deviseParDefaut;
    std::optional<QString> m_logoUrl;
    std::optional<QString> m_telephone;
    std::optional<QString> m_email;
};

// One establishment of the user's list.
class EtablissementHub {
    Q_GADGET
    Q_PROPERTY(QString id READ id)
    Q_PROPERTY(QString nom READ nom)
    Q_PROPERTY(QString logoUrl READ logoUrlText)
    Q_PROPERTY(QString adresse READ adresseText)

public:
    EtablissementHub() = default;
    EtablissementHub(QString id, QString nom, std::optional<QString> logoUrl = std::nullopt,
        std::optional<QString> adresse = std::nullopt);

    static EtablissementHub fromJson(const QJsonObject &json);

    const QString &id() const { return m_id; }
    const QString &nom() const { return m_nom; }
    const std::optional<QString> &logoUrl() const { return m_logoUrl; }
    const std::optional<QString> &adresse() const { return m_adresse; }

    bool operator==(const EtablissementHub &) const = default;

private:
    // As in EtablissementContexte, these private getters serve only the properties and turn
    // nullopt into an empty text.
    QString logoUrlText() const { return m_logoUrl.value_or(QString()); }
    QString adresseText() const { return m_adresse.value_or(QString()); }

    QString m_id;
    QString m_nom;
    std::optional<QString> m_logoUrl;
    std::optional<QString> m_adresse;
};
