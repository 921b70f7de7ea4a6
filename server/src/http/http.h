#pragma once

#include <QByteArray>
#include <QHash>
#include <QHostAddress>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QUrlQuery>

#include <exception>
#include <functional>
#include <optional>

class Database;

namespace velaro::server {

enum class HttpMethod { Get, Post, Put, Patch, Delete, Other };

// A refusal: becomes {"code","message","details","request_id"} with the given status.
class ApiException : public std::exception {
public:
    ApiException(int status, QString code, QString message, QJsonObject details = {});
    const char *what() const noexcept override { return "ApiException"; }

    int status() const { return m_status; }
    const QString &code() const { return m_code; }
    const QString &message() const { return m_message; }
    const QJsonObject &details() const { return m_details; }

    static ApiException validation(const QString &message, const QJsonObject &details = {});
    static ApiException badRequest(const QString &message); // malformed body or query
    static ApiException nonAuthentifie(const QString &message = {});
    static ApiException accesRefuse(const QString &message = {});
    static ApiException introuvable(const QString &message = {});
    static ApiException conflit(const QString &code, const QString &message, const QJsonObject &details = {});

private:
    int m_status;
    QString m_code;
    QString m_message;
    QJsonObject m_details;
};

struct Request {
    HttpMethod method = HttpMethod::Other;
    QString path; // below /api/v1, e.g. "/eleves/42"
    QHash<QString, QString> params; // {name} segments of the route
    QUrlQuery query;
    QByteArray rawBody;
    QList<QPair<QByteArray, QByteArray>> headers;
    QHostAddress remote;
    QString requestId;

    QByteArray header(const QByteArray &name) const;
    QString param(const QString &name) const { return params.value(name); }
    // Query value (fully decoded); an empty QString when absent.
    QString queryValue(const QString &key) const;
    bool hasQuery(const QString &key) const { return query.hasQueryItem(key); }
    // The body as a JSON object; an empty body gives {}; anything else than an object is a 400.
    // Every text in it (keys included) has passed verifierTextes().
    QJsonObject jsonBody() const;
    // The same object without the text check, for a handler that checks parts of it itself
    // (the sync push refuses one mutation, not the whole push).
    QJsonObject jsonBodyNonVerifie() const;
};

// The largest request body the server reads (JSON bodies).
constexpr qint64 kTailleMaxCorps = 1024 * 1024;
// The establishment's logo: the one route that reads a larger body (the file and its multipart frame).
constexpr qint64 kTailleMaxLogo = 2 * 1024 * 1024;
constexpr qint64 kTailleMaxCorpsLogo = kTailleMaxLogo + 64 * 1024;
inline constexpr QLatin1StringView kCheminLogo("/api/v1/etablissement/logo");

// The body limit of a request target (full path, with or without its query).
qint64 tailleMaxCorps(QByteArrayView cible);

// 413 with the JSON error body: the request is larger than the server reads (for the logo's route,
// the logo's own message).
ApiException corpsTropGrand(QByteArrayView cible = {});
ApiException logoTropGrand();

// True when the bytes are strict JSON as far as control characters go: none inside a string
// (RFC 8259 wants them escaped; Qt's parser lets a raw NUL through), none outside but the
// whitespace ones.
bool controlesJsonValides(QByteArrayView json);

// False when the text holds a C0 control character other than tab and line feed.
bool texteSain(QStringView texte);

// Refuses with VALIDATION_ERROR (422) the first text (value or key) holding a control
// character; chemin names where the value sits ("mutations[0].payload").
void verifierTextes(const QJsonValue &valeur, const QString &chemin = {});

struct Response {
    int status = 200;
    QByteArray body;
    QByteArray contentType = "application/json";
    QList<QPair<QByteArray, QByteArray>> headers;
    // A body produced piece by piece on the request's thread, on its connection, and sent chunked as
    // it comes (body is then unused): an answer as large as the school is never held whole.
    using Envoyer = std::function<void(const QByteArray &piece)>;
    std::function<void(Database &db, const Envoyer &envoyer)> flux;

    static Response json(const QJsonObject &object, int status = 200);
    static Response json(const QJsonArray &array, int status = 200);
    static Response bytes(
        const QByteArray &data, const QByteArray &contentType, const QString &fileName = {});
    static Response noContent();
};

// Reads fields of a JSON body and collects every problem before refusing with one
// VALIDATION_ERROR (422) whose details list the fields: {"champs": {"nom": "…"}}.
class BodyReader {
public:
    explicit BodyReader(const QJsonObject &body)
        : m_body(body)
    { }

    bool has(const QString &key) const { return m_body.contains(key); }
    bool isNull(const QString &key) const { return m_body.value(key).isNull(); }
    // Trimmed text; required texts must not be empty.
    QString texte(const QString &key, const QString &label, bool required = true, int maxLength = 200);
    // Trimmed text or nothing (absent, null or empty).
    std::optional<QString> texteOptionnel(const QString &key, const QString &label, int maxLength = 200);
    std::optional<qint64> entier(const QString &key, const QString &label, bool required = true);
    bool booleen(const QString &key, bool defaultValue = false);
    // A "YYYY-MM-DD" calendar date.
    QString date(const QString &key, const QString &label, bool required = true);
    void erreur(const QString &key, const QString &message) { m_errors.insert(key, message); }
    // Throws VALIDATION_ERROR when a field was refused.
    void verifier(const QString &message = {}) const;
    const QJsonObject &body() const { return m_body; }
    // The refusals so far, by field.
    const QJsonObject &erreurs() const { return m_errors; }

private:
    QJsonObject m_body;
    QJsonObject m_errors;
};

} // namespace velaro::server
