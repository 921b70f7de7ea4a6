#pragma once

#include <QJsonObject>
#include <QMetaType>
#include <QString>
#include <QVariantMap>

#include <exception>
#include <optional>

class HttpFailure;

// The one error record that reaches the screens. Screens catch it by type and show message().
class ApiError : public std::exception {
    Q_GADGET
    Q_PROPERTY(QString code READ code)
    Q_PROPERTY(QString message READ message)
    Q_PROPERTY(QVariantMap details READ detailsMap)
    Q_PROPERTY(QString requestId READ requestIdText)
    Q_PROPERTY(int statusCode READ statusCodeOrZero)

public:
    // Client-made codes.
    static inline const QString connexionImpossibleCode = QStringLiteral("CONNEXION_IMPOSSIBLE");
    static inline const QString erreurInconnueCode = QStringLiteral("ERREUR_INCONNUE");
    static inline const QString erreurLocaleCode = QStringLiteral("ERREUR_LOCALE");
    static inline const QString offlineCode = QStringLiteral("OFFLINE");
    static inline const QString nonAuthentifieCode = QStringLiteral("NON_AUTHENTIFIE");
    static inline const QString validationErrorCode = QStringLiteral("VALIDATION_ERROR");

    ApiError();
    ApiError(QString code, QString message, QJsonObject details = {}, std::optional<QString> requestId = {},
        std::optional<int> statusCode = {});

    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QJsonObject &details() const { return m_details; }
    QVariantMap detailsMap() const { return m_details.toVariantMap(); }
    const std::optional<QString> &requestId() const { return m_requestId; }
    const std::optional<int> &statusCode() const { return m_statusCode; }

    // Conversion of a failure of ApiClient: the server's error body when there is one, else
    // "CONNEXION_IMPOSSIBLE" for connection failures, else "ERREUR_INCONNUE".
    static ApiError fromHttpFailure(const HttpFailure &failure);
    // The French message for a server code without a message of its own.
    static QString messageForCode(const std::optional<QString> &code);

    // "Impossible de contacter le serveur. Vérifiez votre connexion."
    static ApiError connexionImpossible();
    // "NON_AUTHENTIFIE" / "Session expirée.": an operation needs an access token and there is none.
    static ApiError sessionExpiree();
    static ApiError offline(const QString &message);
    static ApiError validation(const QString &message);
    // "ERREUR_INCONNUE" / "Une erreur inattendue est survenue.": also an answer that cannot be read.
    static ApiError erreurInattendue();
    // "ERREUR_LOCALE": the local store of this device failed or holds a record that cannot be read.
    static ApiError erreurLocale();

    const char *what() const noexcept override;
    bool operator==(const ApiError &other) const;

private:
    QString requestIdText() const { return m_requestId.value_or(QString()); }
    int statusCodeOrZero() const { return m_statusCode.value_or(0); }

    QString m_code;
    QString m_message;
    QJsonObject m_details;
    std::optional<QString> m_requestId;
    std::optional<int> m_statusCode;
    QByteArray m_what;
};
