/*
 * Carries a request, its decoded answer and the failure that may end it. Header lookups on
 * requests and answers share one case-insensitive search, and the body factories fix the kind that
 * isObject() and isArray() later test. A failure takes over the request and any answer, so a
 * handler can read the status, tell connection failures from the rest, or send the request again.
 */
#include "core/network/http_failure.h"

using namespace Qt::StringLiterals;

namespace {

// The first match wins when a name is repeated. Nothing means the header is absent; a header with
// an empty value still gives an empty QByteArray.
std::optional<QByteArray> findHeader(const HttpHeaders &headers, QByteArrayView name)
{
    for (const auto &[key, value] : headers) {
        if (key.compare(name, Qt::CaseInsensitive) == 0)
            return value;
    }
    return std::nullopt;
}

} // namespace

std::optional<QByteArray> ApiRequest::header(QByteArrayView name) const
{
    return findHeader(headers, name);
}

void ApiRequest::setHeader(const QByteArray &name, const QByteArray &value)
{
    // Removing first leaves a single entry even when the old one was spelt differently: setting
    // "accept" over "Accept" keeps only "accept".
    removeHeader(name);
    headers.append({ name, value });
}

void ApiRequest::removeHeader(QByteArrayView name)
{
    headers.removeIf([name](const auto &h) { return h.first.compare(name, Qt::CaseInsensitive) == 0; });
}

ResponseBody ResponseBody::fromJson(const QJsonValue &json, const QByteArray &raw)
{
    ResponseBody body;
    body.m_kind = Kind::Json;
    body.m_json = json;
    body.m_raw = raw;
    return body;
}

ResponseBody ResponseBody::fromText(const QByteArray &raw)
{
    ResponseBody body;
    // An answer without content becomes Empty here, whereas fromBytes() keeps the kind Bytes even
    // for zero bytes.
    body.m_kind = raw.isEmpty() ? Kind::Empty : Kind::Text;
    body.m_raw = raw;
    return body;
}

ResponseBody ResponseBody::fromBytes(const QByteArray &raw)
{
    ResponseBody body;
    body.m_kind = Kind::Bytes;
    body.m_raw = raw;
    return body;
}

std::optional<QByteArray> ApiResponse::header(QByteArrayView name) const
{
    return findHeader(headers, name);
}

HttpFailure::HttpFailure(Kind kind, ApiRequest request, std::optional<ApiResponse> response, QString detail)
    : m_kind(kind)
    , m_request(std::move(request))
    , m_response(std::move(response))
    , m_detail(std::move(detail))
{
    // Method and path only: the query and headers may carry personal data or tokens.
    QString text = u"HttpFailure "_s + httpFailureKindName(m_kind) + u" "_s
        + QString::fromLatin1(m_request.method) + u" "_s + m_request.path;
    if (m_response)
        text += u" -> "_s + QString::number(m_response->statusCode);
    // Built once here because what() returns a pointer into it and must not throw.
    m_what = text.toUtf8();
}

std::optional<int> HttpFailure::statusCode() const
{
    if (!m_response)
        return std::nullopt;
    return m_response->statusCode;
}

bool HttpFailure::isConnectionFailure() const
{
    // BadCertificate stays out, so a refused certificate is not treated as being offline.
    return m_kind == Kind::ConnectionError || m_kind == Kind::ConnectionTimeout || m_kind == Kind::SendTimeout
        || m_kind == Kind::ReceiveTimeout;
}

const char *HttpFailure::what() const noexcept
{
    return m_what.constData();
}

QString httpFailureKindName(HttpFailure::Kind kind)
{
    switch (kind) {
    case HttpFailure::Kind::ConnectionTimeout:
        return u"connectionTimeout"_s;
    case HttpFailure::Kind::SendTimeout:
        return u"sendTimeout"_s;
    case HttpFailure::Kind::ReceiveTimeout:
        return u"receiveTimeout"_s;
    case HttpFailure::Kind::BadCertificate:
        return u"badCertificate"_s;
    case HttpFailure::Kind::BadResponse:
        return u"badResponse"_s;
    case HttpFailure::Kind::Cancelled:
        return u"cancelled"_s;
    case HttpFailure::Kind::ConnectionError:
        return u"connectionError"_s;
    case HttpFailure::Kind::Other:
        break;
    }
    return u"other"_s;
}
