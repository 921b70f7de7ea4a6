/*
 * Sends HTTP requests as coroutines. The verb methods and upload() pack their arguments into an
 * ApiRequest through _build() and pass it to send(), which runs the request hook, awaits
 * _transmit() and offers a failure to the failure hook. _transmit() makes one attempt: it builds
 * the network request, arms the timers, waits for the reply, then returns a decoded answer or
 * throws HttpFailure. Replies are children of the shared network manager, which is how abortAll()
 * finds them.
 */
#include "core/network/api_client.h"

#include <QHttpMultiPart>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>

#include <QCoro/QCoroNetworkReply>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The coroutine resumes from the reply's own finished signal, where deleting the reply directly is
// not allowed, so its deletion waits for the event loop.
struct DeleteLater {
    void operator()(QObject *object) const
    {
        if (object)
            object->deleteLater();
    }
};

QByteArray encodeJson(const QJsonValue &value)
{
    if (value.isObject())
        return QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact);
    if (value.isArray())
        return QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact);
    // A bare scalar: written inside an array, then unwrapped.
    const QByteArray wrapped = QJsonDocument(QJsonArray { value }).toJson(QJsonDocument::Compact);
    // Strips the two brackets: [5] becomes 5 and ["a"] becomes "a".
    return wrapped.mid(1, wrapped.size() - 2);
}

// _transmit() asks this only after ruling out its own timers and a status outside 200–299, since a
// timer's abort() would also show up here as a cancellation.
HttpFailure::Kind kindFor(QNetworkReply::NetworkError error)
{
    switch (error) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::RemoteHostClosedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyConnectionClosedError:
    case QNetworkReply::ProxyNotFoundError:
        return HttpFailure::Kind::ConnectionError;
    case QNetworkReply::ProxyTimeoutError:
        return HttpFailure::Kind::ConnectionTimeout;
    case QNetworkReply::TimeoutError:
        return HttpFailure::Kind::ReceiveTimeout;
    case QNetworkReply::OperationCanceledError:
        return HttpFailure::Kind::Cancelled;
    case QNetworkReply::SslHandshakeFailedError:
        return HttpFailure::Kind::BadCertificate;
    default:
        return HttpFailure::Kind::Other;
    }
}

// Malformed JSON is not an error here: it comes back as text, so the caller still has what the
// server sent.
ResponseBody decodeBody(const QByteArray &raw, const QByteArray &contentType, bool asBytes, bool success)
{
    // A substring test, so "application/problem+json; charset=utf-8" counts too.
    const bool declaredJson = contentType.toLower().contains("json");
    // An error answer to a bytes request is still decoded when it says it is JSON, so that the
    // server's error code and message reach the user.
    if (asBytes && (success || !declaredJson))
        return ResponseBody::fromBytes(raw);
    if (raw.trimmed().isEmpty())
        return ResponseBody::fromText(raw);
    // An answer without a content type gets a parse attempt; one that declares another type, such
    // as text/html, stays text even if it would parse.
    if (declaredJson || contentType.isEmpty()) {
        QJsonParseError error;
        const QJsonDocument document = QJsonDocument::fromJson(raw, &error);
        if (error.error == QJsonParseError::NoError) {
            if (document.isObject())
                return ResponseBody::fromJson(document.object(), raw);
            if (document.isArray())
                return ResponseBody::fromJson(document.array(), raw);
        }
    }
    return ResponseBody::fromText(raw);
}

QByteArray percent(const QString &text)
{
    return QUrl::toPercentEncoding(text);
}

} // namespace

ApiClient::ApiClient(QUrl baseUrl, std::optional<std::chrono::milliseconds> connectTimeout, QObject *parent)
    : QObject(parent)
    , m_baseUrl(std::move(baseUrl))
    , m_connectTimeout(connectTimeout)
    , m_manager(new QNetworkAccessManager(this))
{ }

ApiClient::~ApiClient() = default;

void ApiClient::setRequestHook(RequestHook hook)
{
    m_requestHook = std::move(hook);
}

void ApiClient::setFailureHook(FailureHook hook)
{
    m_failureHook = std::move(hook);
}

// Joins base and path with a slash whether or not either side brings one: a base ending in "/v1/"
// with "eleves" or "/eleves" gives "/v1/eleves". An empty path leaves the base without its
// trailing slash.
QUrl ApiClient::urlFor(const QString &path, const QueryParams &query) const
{
    QString base = m_baseUrl.toString(QUrl::FullyEncoded | QUrl::RemoveQuery | QUrl::RemoveFragment);
    while (base.endsWith(u'/'))
        base.chop(1);
    QString relative = path;
    if (!relative.isEmpty() && !relative.startsWith(u'/'))
        relative.prepend(u'/');
    QByteArray encodedQuery;
    // Names and values are encoded one by one, before joining, so a "&" or "=" inside a value
    // cannot split the pair: "a&b" travels as "a%26b".
    for (const auto &[name, value] : query) {
        if (!encodedQuery.isEmpty())
            encodedQuery += '&';
        encodedQuery += percent(name) + '=' + percent(value);
    }
    // The path keeps the repositories' encoding: identifiers are plain texts.
    QUrl url(base + relative, QUrl::TolerantMode);
    // The query is already percent-encoded ASCII, so the Latin-1 conversion loses nothing and
    // strict mode takes it as built. Skipping an empty one avoids a bare "?" at the end.
    if (!encodedQuery.isEmpty())
        url.setQuery(QString::fromLatin1(encodedQuery), QUrl::StrictMode);
    return url;
}

// Fills what all methods share; the body or the form is set by the calling method afterwards.
ApiRequest ApiClient::_build(QByteArray method, QString path, QueryParams query, RequestOptions options) const
{
    ApiRequest request;
    request.method = std::move(method);
    request.path = std::move(path);
    request.query = std::move(query);
    request.headers = std::move(options.headers);
    request.asBytes = options.asBytes;
    request.receiveTimeout = options.receiveTimeout;
    request.lecture = options.lecture;
    return request;
}

QCoro::Task<ApiResponse> ApiClient::get(QString path, QueryParams query, RequestOptions options)
{
    return send(_build("GET", std::move(path), std::move(query), std::move(options)));
}

QCoro::Task<ApiResponse> ApiClient::post(
    QString path, std::optional<QJsonValue> body, QueryParams query, RequestOptions options)
{
    ApiRequest request = _build("POST", std::move(path), std::move(query), std::move(options));
    request.body = std::move(body);
    return send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::put(
    QString path, std::optional<QJsonValue> body, QueryParams query, RequestOptions options)
{
    ApiRequest request = _build("PUT", std::move(path), std::move(query), std::move(options));
    request.body = std::move(body);
    return send(std::move(request));
}

QCoro::Task<ApiResponse> ApiClient::patch(
    QString path, std::optional<QJsonValue> body, QueryParams query, RequestOptions options)
{
    ApiRequest request = _build("PATCH", std::move(path), std::move(query), std::move(options));
    request.body = std::move(body);
    return send(std::move(request));
}

// Named so because delete is a C++ keyword. Without a body, _transmit() adds no content type of
// its own.
QCoro::Task<ApiResponse> ApiClient::del(
    QString path, std::optional<QJsonValue> body, QueryParams query, RequestOptions options)
{
    ApiRequest request = _build("DELETE", std::move(path), std::move(query), std::move(options));
    request.body = std::move(body);
    return send(std::move(request));
}

// Takes the same way through send() as the JSON methods, so the hooks and ecritureAboutie apply.
// The form's content stays in the ApiRequest, which lets a repetition build the multipart body
// afresh.
QCoro::Task<ApiResponse> ApiClient::upload(
    QString path, MultipartBody body, QByteArray method, RequestOptions options)
{
    ApiRequest request = _build(std::move(method), std::move(path), {}, std::move(options));
    request.multipart = std::move(body);
    return send(std::move(request));
}

// Takes the request by value so that the coroutine frame owns it across the awaits, even when the
// caller's object is gone.
QCoro::Task<ApiResponse> ApiClient::send(ApiRequest request)
{
    if (m_requestHook)
        m_requestHook(request);
    // Copied now: the hook must stay callable even if the client goes away while the request runs.
    const FailureHook failureHook = request.repeated ? FailureHook {} : m_failureHook;

    std::optional<HttpFailure> failure;
    // Turns null if the client is destroyed during the await, in which case the signal is skipped
    // and the answer still returned.
    QPointer<ApiClient> self(this);
    const bool ecriture = request.method != "GET" && !request.lecture;
    try {
        ApiResponse answer = co_await _transmit(request);
        // Emitted before the answer is handed back, so directly connected slots run before the
        // caller continues.
        if (ecriture && self)
            emit self->ecritureAboutie();
        co_return answer;
    } catch (const HttpFailure &caught) {
        // C++ forbids co_await inside a catch handler, so the failure is kept and dealt with after
        // the block.
        failure = caught;
    }
    if (failureHook) {
        std::optional<ApiResponse> answer = co_await failureHook(*failure);
        // No signal here: a write that the hook repeats through send() has already emitted
        // ecritureAboutie in that inner call.
        if (answer)
            co_return std::move(*answer);
    }
    throw *failure;
}

// Works on a list taken beforehand, because abort() can finish a reply at once and resume a caller
// that starts new requests; those are not in the list. Finished replies awaiting deletion may
// still be children, hence the isRunning() test.
void ApiClient::abortAll()
{
    const auto replies = m_manager->findChildren<QNetworkReply *>(Qt::FindDirectChildrenOnly);
    for (QNetworkReply *reply : replies) {
        if (reply->isRunning())
            reply->abort();
    }
}

QCoro::Task<ApiResponse> ApiClient::_transmit(ApiRequest request)
{
    QNetworkRequest networkRequest(urlFor(request.path, request.query));
    // Qt's own transfer timeout stays off; the timers below tell connecting from receiving, which
    // it does not.
    networkRequest.setTransferTimeout(0);

    QByteArray payload;
    QHttpMultiPart *multipart = nullptr;
    // A form takes precedence over a JSON body if a request carries both.
    if (request.multipart) {
        multipart = new QHttpMultiPart(QHttpMultiPart::FormDataType);
        for (const auto &[name, value] : request.multipart->fields) {
            QHttpPart part;
            // A quote inside a name would end the quoted parameter early, so it is written as %22:
            // a"b becomes a%22b.
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                QByteArray(QByteArray("form-data; name=\"") + name.toUtf8().replace('"', "%22") + '"'));
            part.setBody(value.toUtf8());
            multipart->append(part);
        }
        if (const auto &file = request.multipart->file) {
            QHttpPart part;
            part.setHeader(QNetworkRequest::ContentDispositionHeader,
                QByteArray(QByteArray("form-data; name=\"") + file->fieldName.toUtf8().replace('"', "%22")
                    + "\"; filename=\"" + file->fileName.toUtf8().replace('"', "%22") + '"'));
            part.setHeader(QNetworkRequest::ContentTypeHeader,
                file->contentType.isEmpty() ? QByteArray("application/octet-stream") : file->contentType);
            part.setBody(file->content);
            multipart->append(part);
        }
    } else if (request.body) {
        payload = encodeJson(*request.body);
        networkRequest.setHeader(QNetworkRequest::ContentTypeHeader, QByteArray("application/json"));
    }
    // Applied after the content type, so a Content-Type given by the caller replaces the
    // "application/json" set above.
    for (const auto &[name, value] : request.headers)
        networkRequest.setRawHeader(name, value);

    std::unique_ptr<QNetworkReply, DeleteLater> reply;
    if (multipart) {
        reply.reset(m_manager->sendCustomRequest(networkRequest, request.method, multipart));
        // The body is read from the form while it is being sent, so the form must live as long as
        // the reply; as its child, it is also deleted with it.
        multipart->setParent(reply.get());
    } else if (request.body) {
        reply.reset(m_manager->sendCustomRequest(networkRequest, request.method, payload));
    } else {
        reply.reset(m_manager->sendCustomRequest(networkRequest, request.method));
    }

    // Connect time-out: from the start of the connection to the request being sent. Receive
    // time-out, when set: from the request being sent to the end of the answer.
    bool connectTimedOut = false;
    // The lambdas hold references to locals of this coroutine. Each connection has the timer at
    // one end and so ends with it, and the flag, declared before the timer, is destroyed after it.
    // Keep that order.
    QTimer connectTimer;
    connectTimer.setSingleShot(true);
    if (m_connectTimeout) {
        connectTimer.setInterval(*m_connectTimeout);
        QNetworkReply *raw = reply.get();
        // On a reused connection no socket starts connecting, so this timer never runs. A further
        // connection attempt restarts the interval.
        connect(raw, &QNetworkReply::socketStartedConnecting, &connectTimer,
            [&connectTimer] { connectTimer.start(); });
        connect(raw, &QNetworkReply::requestSent, &connectTimer, &QTimer::stop);
        // The flag is set before abort(), which can finish the reply and resume the code that
        // reads the flag.
        connect(&connectTimer, &QTimer::timeout, raw, [&connectTimedOut, raw] {
            connectTimedOut = true;
            raw->abort();
        });
    }

    bool receiveTimedOut = false;
    QTimer receiveTimer;
    receiveTimer.setSingleShot(true);
    // The request's own limit wins over the client's: 60 s on the request and 30 s on the client
    // give 60 s. With neither, the wait has no limit here.
    if (const auto receiveTimeout = request.receiveTimeout ? request.receiveTimeout : m_receiveTimeout) {
        receiveTimer.setInterval(*receiveTimeout);
        QNetworkReply *raw = reply.get();
        connect(raw, &QNetworkReply::requestSent, &receiveTimer, [&receiveTimer] { receiveTimer.start(); });
        connect(&receiveTimer, &QTimer::timeout, raw, [&receiveTimedOut, raw] {
            receiveTimedOut = true;
            raw->abort();
        });
    }

    // Resumes once the reply has finished, successfully or not; the await itself throws nothing
    // for a network error, so the outcome is read from the reply.
    co_await reply.get();
    connectTimer.stop();
    receiveTimer.stop();

    const QVariant statusAttribute = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    const QNetworkReply::NetworkError error = reply->error();
    std::optional<ApiResponse> response;
    // An abort can come after the headers, when a status is present but the body is cut short.
    // Such a partial answer is not kept as a response.
    if (statusAttribute.isValid() && !connectTimedOut && !receiveTimedOut
        && error != QNetworkReply::OperationCanceledError) {
        ApiResponse answer;
        answer.statusCode = statusAttribute.toInt();
        answer.headers = reply->rawHeaderPairs();
        const bool success = answer.statusCode >= 200 && answer.statusCode <= 299;
        answer.body
            = decodeBody(reply->readAll(), reply->rawHeader("Content-Type"), request.asBytes, success);
        // A 200 whose connection breaks midway has both a status and an error; it falls through
        // and is thrown with the partial response attached.
        if (success && error == QNetworkReply::NoError)
            co_return answer;
        response = std::move(answer);
    }

    // The order matters. Timer flags come first because their abort() looks like a cancellation.
    // Then the status: a 404, which Qt also reports as a network error, becomes BadResponse. What
    // remains is judged by the network error, so a 200 cut off by RemoteHostClosedError becomes
    // ConnectionError.
    HttpFailure::Kind kind;
    if (connectTimedOut)
        kind = HttpFailure::Kind::ConnectionTimeout;
    else if (receiveTimedOut)
        kind = HttpFailure::Kind::ReceiveTimeout;
    else if (response && (response->statusCode < 200 || response->statusCode > 299))
        kind = HttpFailure::Kind::BadResponse;
    else
        kind = kindFor(error);
    throw HttpFailure(kind, std::move(request), std::move(response), reply->errorString());
}
