// How a failure travels to the user: the failure values, reading the server's message out of its
// envelope, translating the server's English codes, and the one rule for showing a server text.
#pragma once

#include <QJsonValue>
#include <QString>

#include <exception>
#include <optional>

#include "app/core/utils/state_error.h"

namespace brivel {

class HttpError;
struct HttpResponse;

// A failed request as one Persian sentence plus what a support person needs to see.
class ApiFailure : public std::exception {
 public:
  ApiFailure(QString message, std::optional<QString> method = std::nullopt, std::optional<QString> path = std::nullopt,
             std::optional<int> statusCode = std::nullopt, std::optional<QString> body = std::nullopt,
             std::optional<QString> kind = std::nullopt);

  static ApiFailure fromDio(const HttpError& error, const QString& fallback = QStringLiteral("ارتباط با سرور انجام نشد."));
  static ApiFailure fromResponse(const HttpResponse& response,
                                 const QString& fallback = QStringLiteral("عملیات در سرور ناموفق بود."));
  static ApiFailure local(std::exception_ptr error);

  static std::optional<QString> messageFromBody(const QJsonValue& body);
  static std::optional<QString> readable(const std::optional<QString>& text);
  // The request path with its query keys only; query values never leave this function.
  static QString safePath(const QUrl& address);
  // The body pretty-printed with sensitive values hidden, at most 4000 characters.
  static std::optional<QString> safeBody(const QJsonValue& body);
  static QJsonValue redactSensitive(const QJsonValue& value);

  const QString& message() const { return message_; }
  const std::optional<QString>& method() const { return method_; }
  const std::optional<QString>& path() const { return path_; }
  std::optional<int> statusCode() const { return statusCode_; }
  const std::optional<QString>& body() const { return body_; }
  const std::optional<QString>& kind() const { return kind_; }

  // The text of the error dialog.
  QString report() const;
  const char* what() const noexcept override { return what_.constData(); }
  [[noreturn]] virtual void raise() const { throw *this; }

 private:
  QString message_;
  std::optional<QString> method_;
  std::optional<QString> path_;
  std::optional<int> statusCode_;
  std::optional<QString> body_;
  std::optional<QString> kind_;
  QByteArray what_;
};

// A refusal that carries only its message.
class ApiException : public std::exception {
 public:
  explicit ApiException(QString message);
  const QString& message() const { return message_; }
  const char* what() const noexcept override { return what_.constData(); }

 private:
  QString message_;
  QByteArray what_;
};

// A time-limited wait ran out.
class TimeoutException : public std::exception {
 public:
  const char* what() const noexcept override { return "TimeoutException"; }
};

// The picture went out and no answer came: it may be stored, with an id nobody learnt.
inline const QString kPictureUploadUnknown = QStringLiteral("پاسخی از سرور آپلود نرسید و معلوم نیست تصویر ذخیره شد یا نه؛ دوباره امتحان کنید.");
ApiFailure pictureUploadFailure(const HttpError& error);

// Whether a failed write may have been stored all the same: no answer came back after the body
// was sent, or the server failed with a 5xx. A refusal, an answered 4xx, a request that never
// reached a server or a local check is certain. Takes the transport's HttpError or the ApiFailure a repository made of it.
bool writeOutcomeUnknown(std::exception_ptr failure);
QString faServerText(const QString& text);

inline const QString kDefaultErrorFallback = QStringLiteral("انجام نشد. دوباره تلاش کنید.");
QString errorText(std::exception_ptr error, const QString& fallback = kDefaultErrorFallback);
template <typename E>
QString errorText(const E& error, const QString& fallback = kDefaultErrorFallback) {
  return errorText(std::make_exception_ptr(error), fallback);
}

}  // namespace brivel
