/*
 * Picks the sentence shown for a failed request: the server's own readable text if there is one,
 * else one chosen from the session markers, error type and status.
 */
#include "app/core/network/friendly_dio_exception.h"

#include "app/core/network/api_failure.h"

#include <QJsonValue>

namespace brivel {

FriendlyDioException::FriendlyDioException(const HttpError& error, QString friendlyMessage)
    : HttpError(error), friendlyMessage_(std::move(friendlyMessage)) {}

FriendlyDioException FriendlyDioException::of(const HttpError& error) {
  if (const auto* friendly = dynamic_cast<const FriendlyDioException*>(&error)) return *friendly;
  // Only the sentence is needed here; the redacted report of fromDio costs milliseconds on large bodies.
  const QJsonValue body = error.response() ? error.response()->data : QJsonValue();
  return FriendlyDioException(error, ApiFailure::readable(ApiFailure::messageFromBody(body)).value_or(fallbackSentence(error)));
}

QString FriendlyDioException::fallbackSentence(const HttpError& error) {
  const QVariantMap& extras = error.request().extras;
  const std::optional<int> status = error.statusCode();
  auto marked = [&](const QString& key, bool value) {
    const QVariant v = extras.value(key);
    // A missing marker yields an invalid QVariant whose toBool() is also false; the type check
    // keeps an unmarked 401 from getting the renewal sentence.
    return v.typeId() == QMetaType::Bool && v.toBool() == value;
  };
  if (marked(kMarkerStorageFailure, true)) return QStringLiteral("خواندن نشست ذخیره\u200cشده انجام نشد؛ دوباره تلاش کنید.");
  if (status == 401 && marked(kMarkerSessionExpired, false))
    return QStringLiteral("تمدید ورود انجام نشد؛ اتصال را بررسی و دوباره تلاش کنید.");
  // Must precede the next test, which takes every other error without a status: here the write may
  // already be stored.
  if (!status && error.type() == HttpErrorType::AnswerLost) return kAnswerLostSentence;
  if (!status) return QStringLiteral("ارتباط با سرور انجام نشد. اینترنت را بررسی کنید.");
  if (*status == 401) return QStringLiteral("نشست شما تمام شده؛ دوباره وارد شوید.");
  if (*status == 403) return QStringLiteral("اجازه\u200cی این کار را ندارید.");
  if (*status == 404) return QStringLiteral("موردی پیدا نشد.");
  // Takes what is left below 500, such as 400 or 409, and also a 304, since the transport throws
  // for any status outside 200 to 299.
  if (*status < 500) return QStringLiteral("درخواست انجام نشد.");
  return QStringLiteral("خطای سرور؛ کمی بعد دوباره تلاش کنید.");
}

}  // namespace brivel
