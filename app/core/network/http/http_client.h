// A small HTTP client over one long-lived QNetworkAccessManager, with interceptors that see every
// request, response and error, per-request extras, time-outs, cancellation and progress.
#pragma once

#include <QCoroTask>
#include <QUrl>

#include <memory>
#include <variant>

#include "app/core/network/http/http_types.h"

class QNetworkAccessManager;
class QNetworkReply;
class QNetworkRequest;

namespace brivel {

using HttpErrorPtr = std::shared_ptr<HttpError>;

class HttpInterceptor {
 public:
  virtual ~HttpInterceptor() = default;
  // May change the options, or end the request by throwing an HttpError.
  virtual QCoro::Task<HttpRequestOptions> onRequest(HttpRequestOptions options) { co_return options; }
  virtual QCoro::Task<HttpResponse> onResponse(HttpResponse response) { co_return response; }
  // Answers the request with a response, or passes an error (the same or another) on.
  using ErrorOutcome = std::variant<HttpResponse, HttpErrorPtr>;
  virtual QCoro::Task<ErrorOutcome> onError(HttpErrorPtr error) { co_return error; }
};

struct HttpClientConfig {
  QUrl baseUrl;
  HttpHeaders defaultHeaders;
  std::optional<std::chrono::milliseconds> connectTimeout;
  std::optional<std::chrono::milliseconds> receiveTimeout;
  std::optional<std::chrono::milliseconds> sendTimeout;
};

class HttpClient {
 public:
  explicit HttpClient(HttpClientConfig config, QNetworkAccessManager* manager = nullptr);
  // Every request still running fails with HttpErrorType::Cancel: one waiting for its answer
  // at once (its reply is aborted), one waiting in an interceptor when that step resumes. None
  // of them touches the client again.
  ~HttpClient();
  HttpClient(const HttpClient&) = delete;
  HttpClient& operator=(const HttpClient&) = delete;

  void addInterceptor(std::shared_ptr<HttpInterceptor> interceptor);
  const HttpClientConfig& config() const { return config_; }
  void setBaseUrl(const QUrl& url) { config_.baseUrl = url; }

  // Runs the whole chain. Fails with HttpError (or a subclass an interceptor put in its place).
  QCoro::Task<HttpResponse> fetch(HttpRequestOptions options);

  QCoro::Task<HttpResponse> get(const QString& path, QueryItems query = {});
  QCoro::Task<HttpResponse> post(const QString& path, RequestBody body = {}, QueryItems query = {});
  QCoro::Task<HttpResponse> put(const QString& path, RequestBody body = {}, QueryItems query = {});
  QCoro::Task<HttpResponse> patch(const QString& path, RequestBody body = {}, QueryItems query = {});
  QCoro::Task<HttpResponse> del(const QString& path, RequestBody body = {}, QueryItems query = {});

  // The address a request goes to: base + path + query (an absolute path stays as it is).
  QUrl resolve(const HttpRequestOptions& options) const;

  // Requests of every client whose chain has not ended yet (on the GUI thread). A test waits
  // for none before it ends, since a request parked in a step past the event loop never ends.
  static int requestsInFlight();

 private:
  // What a request's frames still reach once the client has gone.
  struct Shared;

  QCoro::Task<HttpResponse> transport(HttpRequestOptions options);

  HttpClientConfig config_;
  QNetworkAccessManager* manager_;
  std::shared_ptr<Shared> shared_;
};

// The one manager every client shares (created on first use, lives as long as the application).
// Requests still in flight when it goes fail with HttpErrorType::Cancel, as they do for a
// manager of the caller's own that is deleted under them.
QNetworkAccessManager* sharedNetworkAccessManager();

// A GET on the shared manager for what a widget shows (a picture), counted as activity until it
// has finished rather than until its reply is deleted: a deleteLater made while no event loop
// runs waits for a return to that level, which a wait in a loop of its own never makes, so idle
// would never come. The caller still deletes the reply.
QNetworkReply* sharedGet(const QNetworkRequest& request);

}  // namespace brivel
