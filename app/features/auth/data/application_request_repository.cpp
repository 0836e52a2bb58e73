/*
 * Reads the look-ups behind the onboarding form and posts the finished request, over one
 * HttpClient that must outlive the repository. The look-ups turn a failure into an empty answer,
 * so the form can go on without them, while submit reports a failed or unconfirmed post to its
 * caller. List replies pass through items, which finds the rows, and then codeOptions, which makes
 * them options.
 */
#include "app/features/auth/data/application_request_repository.h"

#include <QJsonArray>
#include <QJsonObject>

#include <memory>
#include <optional>
#include <stdexcept>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

const QString kSubmitFallback = QStringLiteral("ثبت درخواست انجام نشد.");

QJsonObject asMap(const QJsonValue& value) { return value.isObject() ? value.toObject() : QJsonObject(); }

// The rows of a list reply: "data" when it is a list, else "data"."list"; objects only.
QList<QJsonObject> items(const QJsonValue& body) {
  const QJsonValue data = asMap(body).value(QLatin1String("data"));
  // {"data": [{"id": 1}]} and {"data": {"list": [{"id": 1}]}} both give one row; any other shape
  // gives an empty array and so no rows.
  const QJsonArray rows = data.isArray() ? data.toArray() : asMap(data).value(QLatin1String("list")).toArray();
  QList<QJsonObject> list;
  for (const QJsonValue& row : rows)
    if (row.isObject()) list.append(row.toObject());
  return list;
}

// Options of code-like rows. A row without an id, or with the number 0, is left out; an id that
// does not read as a whole number spoils the whole list, as the server sent something else.
QList<CompanionLookupOption> codeOptions(const QList<QJsonObject>& rows, bool skipInactive) {
  QList<CompanionLookupOption> options;
  for (const QJsonObject& row : rows) {
    // Skips just an explicit false: a row without "active" stays, because an undefined value does
    // not equal false.
    if (skipInactive && row.value(QLatin1String("active")) == QJsonValue(false)) continue;
    const QJsonValue id = row.value(QLatin1String("id"));
    if (id.isNull() || id.isUndefined() || (id.isDouble() && id.toDouble() == 0)) continue;
    bool ok = false;
    const int parsed = jsonText(id).toInt(&ok);
    // Both loading methods catch this and answer with an empty list, so a partly read list does
    // not reach the form.
    if (!ok) throw std::invalid_argument("code id is not a number");
    const QJsonValue label = jsonValue(row, {"name", "title", "label"});
    options.append(CompanionLookupOption(parsed, jsonText(label)));
  }
  return options;
}

}  // namespace

ApplicationRequestRepository::ApplicationRequestRepository() : ApplicationRequestRepository(DioClient::instance().httpClient()) {}

ApplicationRequestRepository::ApplicationRequestRepository(HttpClient& client, QUrl fileHost)
    : client_(client), pansion_(client, std::move(fileHost)) {}

QCoro::Task<QString> ApplicationRequestRepository::currentMobile() {
  std::optional<HttpResponse> response;
  try {
    response = co_await client_.get(QStringLiteral("/api/EndUser/CurrentUser"));
  } catch (...) {
  }
  if (!response) co_return QString();
  const QJsonObject body = asMap(response->data);
  const QJsonValue data = body.value(QLatin1String("data"));
  // A reply without "data" is read as the user record itself, so {"mobile": "1"} and {"data":
  // {"mobile": "1"}} give the same result.
  const QJsonObject user = data.isNull() || data.isUndefined() ? body : asMap(data);
  co_return jsonText(user.value(QLatin1String("mobile")));
}

QCoro::Task<QList<CompanionLookupOption>> ApplicationRequestRepository::loadStoreTypes() {
  QList<CompanionLookupOption> options;
  try {
    const QueryItems query{{QStringLiteral("codeGroupLabel"), QStringLiteral("Store_Type")}, {QStringLiteral("PageSize"), QStringLiteral("100")}};
    const HttpResponse response = co_await client_.get(QStringLiteral("/api/EndUser/Code"), query);
    options = codeOptions(items(response.data), true);
  } catch (...) {
    options.clear();
  }
  co_return options;
}

QCoro::Task<QList<CompanionLookupOption>> ApplicationRequestRepository::loadNeighborhoods(int cityId) {
  QList<CompanionLookupOption> options;
  if (cityId < 1) co_return options;
  try {
    const QueryItems query{{QStringLiteral("CityId"), QString::number(cityId)},
                           {QStringLiteral("PageIndex"), QStringLiteral("1")},
                           {QStringLiteral("PageSize"), QStringLiteral("500")}};
    const HttpResponse response = co_await client_.get(QStringLiteral("/api/Neighborhood"), query);
    // Unlike the store types, neighbourhoods marked inactive are kept.
    options = codeOptions(items(response.data), false);
  } catch (...) {
    options.clear();
  }
  co_return options;
}

QCoro::Task<void> ApplicationRequestRepository::submit(RequestKind kind, RequestPayload payload) {
  QJsonObject body;
  // Null and undefined fields are left out; an empty text, false or 0 is still sent.
  for (const auto& [key, value] : payload)
    if (!value.isNull() && !value.isUndefined()) body.insert(key, value);
  std::optional<HttpResponse> response;
  std::shared_ptr<HttpError> failed;
  try {
    response = co_await client_.post(requestKindInfo(kind).endpoint, QJsonValue(body));
  } catch (const HttpError& error) {
    // The caught reference may not be used after the handler ends, so a clone carries the error
    // out. Exceptions other than HttpError go to the caller as they are.
    failed = error.clone();
  }
  // Must come before the reply is read: after a failed post `response` is empty and may not be
  // dereferenced.
  if (failed) throw ApiFailure::fromDio(*failed, kSubmitFallback);
  // Success needs an exact true, so a reply without "isSuccess", or with the text "true", also
  // throws.
  if (asMap(response->data).value(QLatin1String("isSuccess")) != QJsonValue(true)) throw ApiFailure::fromResponse(*response, kSubmitFallback);
}

}  // namespace brivel
