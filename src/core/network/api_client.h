#pragma once

#include "core/network/http_failure.h"

#include <QObject>
#include <QUrl>

#include <QCoro/QCoroTask>

#include <chrono>
#include <functional>
#include <optional>

class QNetworkAccessManager;
class QNetworkReply;

// The HTTP client of the REST API: one QNetworkAccessManager, paths relative to a base address,
// JSON bodies, answers decoded as JSON (or text, or bytes on request). A status outside 200–299 and
// every transport failure raise HttpFailure.
//
// Hooks (each set once, when the client is built; the shared client gets the session controller's):
//
// - RequestHook runs before every request that goes out, repetitions included, and may change the
//   request's headers (the session controller sets "Authorization" there).
//
// - FailureHook runs on every failure of a request whose `repeated` flag is false, before the caller
//   sees it. It answers either with a response, which the caller then receives as if the first attempt
//   had succeeded, or with std::nullopt to hand the failure on. To repeat a request it copies
//   failure.request(), sets `repeated = true` (and the headers it needs) and co_awaits send() on this
//   client; the request hook runs again for it, and its failure is raised to the hook (never fed to
//   the failure hook again), so one repository request gets at most one repetition. Typical use:
//
//       client.setFailureHook([&](const HttpFailure &failure) -> QCoro::Task<std::optional<ApiResponse>> {
//           if (failure.statusCode() != 401 || failure.request().path.contains(u"/auth/"_s))
//               co_return std::nullopt;
//           if (co_await controller.tryRefreshToken()) {
//               ApiRequest again = failure.request();
//               again.repeated = true;
//               again.setHeader("Authorization", "Bearer " + token);
//               try {
//                   co_return co_await client.send(again);
//               } catch (const HttpFailure &) { }
//           }
//           co_await controller.logout();
//           co_return std::nullopt; // the first failure reaches the caller
//       });
//
//   The hook should not throw: an exception from it reaches the caller instead of the failure.
class ApiClient : public QObject {
    Q_OBJECT

public:
    using RequestHook = std::function<void(ApiRequest &request)>;
    using FailureHook = std::function<QCoro::Task<std::optional<ApiResponse>>(const HttpFailure &failure)>;

    static constexpr std::chrono::milliseconds defaultConnectTimeout { 15000 };

    // baseUrl ends with the API path, e.g. "http://127.0.0.1:8080/api/v1". connectTimeout: time allowed
    // between starting to connect and having sent the request; std::nullopt for none.
    explicit ApiClient(QUrl baseUrl,
        std::optional<std::chrono::milliseconds> connectTimeout = defaultConnectTimeout,
        QObject *parent = nullptr);
    ~ApiClient() override;

    QUrl baseUrl() const { return m_baseUrl; }
    std::optional<std::chrono::milliseconds> connectTimeout() const { return m_connectTimeout; }
    // Time allowed between having sent the request and the end of the answer; none by default.
    // When it runs out the request fails with kind ReceiveTimeout.
    void setReceiveTimeout(std::optional<std::chrono::milliseconds> timeout) { m_receiveTimeout = timeout; }
    std::optional<std::chrono::milliseconds> receiveTimeout() const { return m_receiveTimeout; }

    void setRequestHook(RequestHook hook);
    void setFailureHook(FailureHook hook);

    QCoro::Task<ApiResponse> get(QString path, QueryParams query = {}, RequestOptions options = {});
    QCoro::Task<ApiResponse> post(QString path, std::optional<QJsonValue> body = std::nullopt,
        QueryParams query = {}, RequestOptions options = {});
    QCoro::Task<ApiResponse> put(QString path, std::optional<QJsonValue> body = std::nullopt,
        QueryParams query = {}, RequestOptions options = {});
    QCoro::Task<ApiResponse> patch(QString path, std::optional<QJsonValue> body = std::nullopt,
        QueryParams query = {}, RequestOptions options = {});
    QCoro::Task<ApiResponse> del(QString path, std::optional<QJsonValue> body = std::nullopt,
        QueryParams query = {}, RequestOptions options = {});
    // multipart/form-data: the text fields, then the file part.
    QCoro::Task<ApiResponse> upload(
        QString path, MultipartBody body, QByteArray method = "POST", RequestOptions options = {});

    // Sends a request (again, unchanged if it comes from a failure) through both hooks.
    QCoro::Task<ApiResponse> send(ApiRequest request);

    // Aborts every request in flight; their callers receive HttpFailure of kind cancelled.
    void abortAll();

    QUrl urlFor(const QString &path, const QueryParams &query) const;

signals:
    // A request that writes (any method but GET, unless marked `lecture`) was answered with success:
    // what screens show may be out of date.
    void ecritureAboutie();

private:
    QCoro::Task<ApiResponse> _transmit(ApiRequest request);
    ApiRequest _build(QByteArray method, QString path, QueryParams query, RequestOptions options) const;

    QUrl m_baseUrl;
    std::optional<std::chrono::milliseconds> m_connectTimeout;
    std::optional<std::chrono::milliseconds> m_receiveTimeout;
    QNetworkAccessManager *m_manager;
    RequestHook m_requestHook;
    FailureHook m_failureHook;
};
