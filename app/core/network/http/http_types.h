// The request pipeline's value types: what a request is, what came back, and how it failed.
#pragma once

#include <QByteArray>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantMap>

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <variant>

#include "app/core/network/http/multipart_form.h"

namespace brivel {

class CancelToken;

// Header names compare without letter case, as HTTP says; the list keeps the caller's order.
class HttpHeaders {
 public:
  std::optional<QString> value(const QString& name) const;
  bool contains(const QString& name) const { return value(name).has_value(); }
  void set(const QString& name, const QString& value);
  void remove(const QString& name);
  const QList<QPair<QString, QString>>& entries() const { return entries_; }

 private:
  QList<QPair<QString, QString>> entries_;
};

using QueryItems = QList<QPair<QString, QString>>;

// A JSON body, raw bytes with a content type, or a multipart form.
struct RawBody {
  QByteArray bytes;
  QString contentType;
};
using RequestBody = std::variant<std::monostate, QJsonValue, RawBody, MultipartForm>;

using ProgressCallback = std::function<void(qint64 done, qint64 total)>;

struct HttpRequestOptions {
  QString method = QStringLiteral("GET");
  // Relative to the client's base address ("/api/...") or absolute.
  QString path;
  QueryItems query;
  HttpHeaders headers;
  RequestBody body;
  // Travels with the request and with any error of it (markers of the session logic).
  QVariantMap extras;
  std::optional<std::chrono::milliseconds> connectTimeout;
  std::optional<std::chrono::milliseconds> receiveTimeout;
  std::optional<std::chrono::milliseconds> sendTimeout;
  std::shared_ptr<CancelToken> cancelToken;
  ProgressCallback onSendProgress;
  ProgressCallback onReceiveProgress;
  // Filled by the client: base address + path + query.
  QUrl url;

  bool extraFlag(const QString& key) const { return extras.value(key).toBool() && extras.value(key).typeId() == QMetaType::Bool; }
};

struct HttpResponse {
  HttpRequestOptions request;
  int statusCode = 0;
  HttpHeaders headers;
  QByteArray rawBody;
  // The body as JSON when it parses as JSON, else the body as text (null when empty).
  QJsonValue data;
};

enum class HttpErrorType {
  ConnectionTimeout,
  SendTimeout,
  ReceiveTimeout,
  BadResponse,
  Cancel,
  // The request never reached a server (refused, unknown host, no route): nothing was stored.
  ConnectionError,
  // A write went out and the connection ended with no answer: the server may have stored it.
  AnswerLost,
  Unknown,
};

QString httpErrorTypeName(HttpErrorType type);

class HttpError : public std::exception {
 public:
  HttpError(HttpErrorType type, HttpRequestOptions request, std::optional<HttpResponse> response,
            QString message, std::exception_ptr inner = nullptr);

  ~HttpError() override = default;
  const char* what() const noexcept override { return what_.constData(); }
  // Throws the error as its most derived type, so a wrapped error keeps what it is.
  [[noreturn]] virtual void raise() const { throw *this; }
  virtual std::shared_ptr<HttpError> clone() const { return std::make_shared<HttpError>(*this); }

  HttpErrorType type() const { return type_; }
  const HttpRequestOptions& request() const { return request_; }
  HttpRequestOptions& request() { return request_; }
  const std::optional<HttpResponse>& response() const { return response_; }
  const QString& message() const { return message_; }
  std::exception_ptr inner() const { return inner_; }
  std::optional<int> statusCode() const;

  // Set on errors raised by a request step: they go straight to the caller.
  bool skipsErrorSteps() const { return skipErrorSteps_; }
  void setSkipsErrorSteps(bool skip) { skipErrorSteps_ = skip; }

 private:
  HttpErrorType type_;
  HttpRequestOptions request_;
  std::optional<HttpResponse> response_;
  QString message_;
  std::exception_ptr inner_;
  QByteArray what_;
  bool skipErrorSteps_ = false;
};

}  // namespace brivel
