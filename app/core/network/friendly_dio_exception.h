// An HTTP error with the one Persian sentence the user sees.
#pragma once

#include "app/core/network/http/http_types.h"

namespace brivel {

inline const QString kMarkerStorageFailure = QStringLiteral("brivel_session_storage_failure");
inline const QString kMarkerAuthRetried = QStringLiteral("brivel_auth_retried");
inline const QString kMarkerSessionExpired = QStringLiteral("brivel_session_expired");

// A write that went out and got no answer, when nothing read back what the server holds.
inline const QString kAnswerLostSentence = QStringLiteral("پاسخی از سرور نرسید؛ معلوم نیست درخواست ثبت شد یا نه.");

class FriendlyDioException : public HttpError {
 public:
  FriendlyDioException(const HttpError& error, QString friendlyMessage);

  // The error itself when it already is one; otherwise wraps it with the server's readable
  // message or the fallback sentence for its kind.
  static FriendlyDioException of(const HttpError& error);
  // The sentence for an error whose answer holds no readable message.
  static QString fallbackSentence(const HttpError& error);

  const QString& friendlyMessage() const { return friendlyMessage_; }
  [[noreturn]] void raise() const override { throw *this; }
  std::shared_ptr<HttpError> clone() const override { return std::make_shared<FriendlyDioException>(*this); }

 private:
  QString friendlyMessage_;
};

}  // namespace brivel
