#include "app/features/companion/data/companion_school_lookup.h"

#include <QJsonArray>

#include <exception>
#include <memory>

#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"

namespace brivel {

CompanionSchool companionSchoolFromJson(const QJsonObject& row) {
  CompanionSchool school;
  school.id = int(jsonInteger(row, {"id", "Id"}).value_or(0));
  school.name = jsonText(row, {"name", "title"});
  const QString picture = jsonText(jsonObject(row, {"picture"}), {"url"});
  if (!picture.isEmpty()) school.pictureUrl = DioClient::fileUrl(picture);
  school.approve = jsonBool(row, {"approve"}).value_or(false);
  school.approvalValue = jsonText(row, {"approvalValue"});
  return school;
}

QCoro::Task<CompanionSchool> loadCompanionSchool(HttpClient& client, int id) {
  std::optional<HttpResponse> response;
  std::shared_ptr<HttpError> failed;
  try {
    response = co_await client.get(QStringLiteral("/api/Provider/School/") + QString::number(id));
  } catch (const HttpError& error) {
    failed = error.clone();
  }
  if (failed) {
    const std::optional<int> status = failed->statusCode();
    if (status != 403 && status != 404) failed->raise();
    QueryItems query;
    query.append({QStringLiteral("PageIndex"), QStringLiteral("1")});
    query.append({QStringLiteral("PageSize"), QStringLiteral("100")});
    const HttpResponse list = co_await client.get(QStringLiteral("/api/Provider/School"), query);
    const QJsonObject body = list.data.toObject();
    const QJsonValue data = body.value(QStringLiteral("data"));
    const QJsonArray rows = data.isArray() ? data.toArray() : data.toObject().value(QStringLiteral("list")).toArray();
    for (const QJsonValue& row : rows)
      if (jsonInteger(row.toObject(), {"id", "Id"}).value_or(0) == id) co_return companionSchoolFromJson(row.toObject());
    failed->raise();
  }
  const QJsonObject body = response->data.toObject();
  const QJsonObject school = body.value(QStringLiteral("data")).isObject() ? body.value(QStringLiteral("data")).toObject() : body;
  if (school.isEmpty()) throw StateError(QStringLiteral("مدرسه پیدا نشد."));
  co_return companionSchoolFromJson(school);
}

}  // namespace brivel
