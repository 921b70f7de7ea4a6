#pragma once

#include <QByteArray>
#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <chrono>
#include <exception>
#include <optional>
#include <utility>

// Query parameters in the order given; repeated names are allowed.
using QueryParams = QList<std::pair<QString, QString>>;
// Header names compare without regard to case (see ApiRequest::setHeader).
using HttpHeaders = QList<std::pair<QByteArray, QByteArray>>;

// One file of a multipart upload; the content is held so that the request can be sent again unchanged.
struct MultipartFile {
    QString fieldName;
    QString fileName;
    QByteArray contentType;
    QByteArray content;
};

struct MultipartBody {
    QList<std::pair<QString, QString>> fields;
    std::optional<MultipartFile> file;
};

struct RequestOptions {
    HttpHeaders headers;
    // Answer handed over as raw bytes (documents, exports) instead of decoded JSON or text.
    bool asBytes = false;
    // In place of the client's receive time-out for this request.
    std::optional<std::chrono::milliseconds> receiveTimeout;
    // A request other than GET that changes nothing (a preview): no write is announced for it.
    bool lecture = false;
};

// A request as the repositories build it: everything needed to send it again unchanged.
struct ApiRequest {
    QByteArray method = "GET";
    QString path; // relative to the client's base address, e.g. "/auth/me"
    QueryParams query;
    HttpHeaders headers;
    std::optional<QJsonValue> body; // sent as JSON
    std::optional<MultipartBody> multipart;
    bool asBytes = false;
    std::optional<std::chrono::milliseconds> receiveTimeout;
    bool lecture = false;
    // Set on a request that a failure hook sends again: its failure goes straight to the hook that
    // repeated it, so one repository request gets at most one repetition.
    bool repeated = false;

    std::optional<QByteArray> header(QByteArrayView name) const;
    // Replaces every value of the header (names compare without regard to case).
    void setHeader(const QByteArray &name, const QByteArray &value);
    void removeHeader(QByteArrayView name);
};

// A decoded answer body: a JSON value (object or array), a text, raw bytes, or nothing.
class ResponseBody {
public:
    enum class Kind { Empty, Json, Text, Bytes };

    ResponseBody() = default;
    static ResponseBody fromJson(const QJsonValue &json, const QByteArray &raw);
    static ResponseBody fromText(const QByteArray &raw);
    static ResponseBody fromBytes(const QByteArray &raw);

    Kind kind() const { return m_kind; }
    bool isEmpty() const { return m_kind == Kind::Empty; }
    bool isObject() const { return m_kind == Kind::Json && m_json.isObject(); }
    bool isArray() const { return m_kind == Kind::Json && m_json.isArray(); }
    QJsonValue json() const { return m_json; }
    QJsonObject object() const { return m_json.toObject(); }
    QJsonArray array() const { return m_json.toArray(); }
    QString text() const { return QString::fromUtf8(m_raw); }
    // The bytes as received, whatever the kind.
    QByteArray bytes() const { return m_raw; }

private:
    Kind m_kind = Kind::Empty;
    QJsonValue m_json;
    QByteArray m_raw;
};

struct ApiResponse {
    int statusCode = 0;
    HttpHeaders headers;
    ResponseBody body;

    std::optional<QByteArray> header(QByteArrayView name) const;
};

// A failure of ApiClient before it is turned into an ApiError.
class HttpFailure : public std::exception {
public:
    enum class Kind {
        ConnectionTimeout,
        SendTimeout,
        ReceiveTimeout,
        BadCertificate,
        BadResponse, // the server answered with a status outside 200–299
        Cancelled,
        ConnectionError, // no connection could be made
        Other,
    };

    HttpFailure(Kind kind, ApiRequest request, std::optional<ApiResponse> response = std::nullopt,
        QString detail = {});

    Kind kind() const { return m_kind; }
    const ApiRequest &request() const { return m_request; }
    const std::optional<ApiResponse> &response() const { return m_response; }
    std::optional<int> statusCode() const;
    // The transport's own description, for diagnostics only (never shown to users).
    QString detail() const { return m_detail; }

    // The four kinds that offline-first repositories treat as "offline".
    bool isConnectionFailure() const;

    const char *what() const noexcept override;

private:
    Kind m_kind;
    ApiRequest m_request;
    std::optional<ApiResponse> m_response;
    QString m_detail;
    QByteArray m_what;
};

QString httpFailureKindName(HttpFailure::Kind kind);
