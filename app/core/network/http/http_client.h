// A small HTTP client over one long-lived QNetworkAccessManager, with interceptors that see every
// request, response and error, per-request extras, time-outs, cancellation and progress.
#pragma once

#include <QCoroTask>
#include <QUrl>

#include <memory>
#include <variant>
#include <vector>

#include "app/core/network/http/http_types.h"

class QNetworkAccessManager;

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

 private:
  QCoro::Task<HttpResponse> transport(HttpRequestOptions options);

  HttpClientConfig config_;
  QNetworkAccessManager* manager_;
  std::vector<std::shared_ptr<HttpInterceptor>> interceptors_;
};

// The one manager every client shares (created on first use, lives as long as the application).
QNetworkAccessManager* sharedNetworkAccessManager();

}  // namespace brivel
