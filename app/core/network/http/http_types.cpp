/*
 * Implements a header list that ignores case in names, and an error that carries its request, any
 * response and an inner exception. The error's text is composed once, at construction, from its
 * kind's name and the response's status.
 */
#include "app/core/network/http/http_types.h"

namespace brivel {

// The first match wins; nullopt means no such header, while a present but empty one returns an
// empty string.
std::optional<QString> HttpHeaders::value(const QString& name) const {
  for (const auto& [key, value] : entries_)
    if (key.compare(name, Qt::CaseInsensitive) == 0) return value;
  return std::nullopt;
}

// Removing first leaves one entry per name: setting "accept" over "Accept" keeps only the new
// spelling, now last.
void HttpHeaders::set(const QString& name, const QString& value) {
  remove(name);
  entries_.append({name, value});
}

void HttpHeaders::remove(const QString& name) {
  entries_.removeIf([&](const auto& entry) { return entry.first.compare(name, Qt::CaseInsensitive) == 0; });
}

QString httpErrorTypeName(HttpErrorType type) {
  switch (type) {
    case HttpErrorType::ConnectionTimeout: return QStringLiteral("connectionTimeout");
    case HttpErrorType::SendTimeout: return QStringLiteral("sendTimeout");
    case HttpErrorType::ReceiveTimeout: return QStringLiteral("receiveTimeout");
    case HttpErrorType::BadResponse: return QStringLiteral("badResponse");
    case HttpErrorType::Cancel: return QStringLiteral("cancel");
    case HttpErrorType::ConnectionError: return QStringLiteral("connectionError");
    case HttpErrorType::AnswerLost: return QStringLiteral("answerLost");
    case HttpErrorType::Unknown: return QStringLiteral("unknown");
  }
  // Reached only by a value outside the enumerators.
  return QStringLiteral("unknown");
}

// Reads the members, as the parameters are already moved from; BadResponse with status 404 gives
// "badResponse (HTTP 404)".
HttpError::HttpError(HttpErrorType type, HttpRequestOptions request, std::optional<HttpResponse> response,
                     QString message, std::exception_ptr inner)
    : type_(type),
      request_(std::move(request)),
      response_(std::move(response)),
      message_(std::move(message)),
      inner_(std::move(inner)) {
  // Only the kind and the status: a request's address or body may hold what must not be logged.
  what_ = (httpErrorTypeName(type_) + (response_ ? QStringLiteral(" (HTTP %1)").arg(response_->statusCode) : QString()))
              .toUtf8();
}

// A response whose status is zero or negative counts as having none.
std::optional<int> HttpError::statusCode() const {
  if (!response_ || response_->statusCode <= 0) return std::nullopt;
  return response_->statusCode;
}

}  // namespace brivel
