// The answer shape of the real API: {"isSuccess", "message", "messages", "data"}.
#pragma once

#include "backend/http/http_message.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

namespace brivel::backend {

QJsonObject envelope(bool success, const QJsonValue& data, const QString& message = {});
// 200 with a successful envelope.
HttpResponse ok(const QJsonValue& data = QJsonValue::Null, const QString& message = {});
// A refused envelope with a Persian message, also in "messages" as {"item1": message}.
HttpResponse failure(int status, const QString& message, const QJsonValue& data = QJsonValue::Null);

// Shared Persian texts.
namespace text {
inline const QString notFound = QStringLiteral("آدرس درخواستی پیدا نشد.");
inline const QString methodNotAllowed = QStringLiteral("این نوع درخواست برای این آدرس پذیرفته نیست.");
inline const QString badBody = QStringLiteral("بدنه درخواست معتبر نیست.");
inline const QString unauthorized = QStringLiteral("نشست شما تمام شده؛ دوباره وارد شوید.");
inline const QString forbidden = QStringLiteral("اجازه این کار را ندارید.");
inline const QString serverError = QStringLiteral("خطای داخلی سرور رخ داد.");
}  // namespace text

}  // namespace brivel::backend
