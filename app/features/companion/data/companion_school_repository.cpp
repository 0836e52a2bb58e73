#include "app/features/companion/data/companion_school_repository.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include <exception>
#include <memory>

#include "app/core/network/api_failure.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"
#include "app/features/companion/domain/companion_pansion_data.h"

namespace brivel {

CompanionSchoolRepository::CompanionSchoolRepository(HttpClient& client) : client_(client) {}

QCoro::Task<std::optional<CompanionSchoolReserve>> CompanionSchoolRepository::loadReserve(qint64 id) {
  HttpResponse response;
  bool failed = false;
  try {
    response = co_await client_.get(QStringLiteral("/api/Provider/SchoolReserve/") + QString::number(id));
  } catch (...) {
    failed = true;
  }
  if (failed || !response.data.isObject()) co_return std::nullopt;
  const QJsonObject body = response.data.toObject();
  if (body.value(QStringLiteral("isSuccess")) == QJsonValue(false)) co_return std::nullopt;
  const QJsonValue data = body.contains(QStringLiteral("data")) ? body.value(QStringLiteral("data")) : QJsonValue(body);
  if (!data.isObject()) co_return std::nullopt;
  co_return CompanionSchoolReserve::fromJson(data.toObject());
}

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

QCoro::Task<CompanionSchool> CompanionSchoolRepository::loadSchool(int id) {
  HttpClient& client = client_;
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

QCoro::Task<QList<SchoolSettlement>> CompanionSchoolRepository::loadSettlements(QString path, QueryItems query) {
  constexpr int kSettlementPageSize = 100;
  constexpr int kSettlementMaxPages = 50;
  QList<SchoolSettlement> settlements;
  for (int page = 1; page <= kSettlementMaxPages; ++page) {
    QueryItems pageQuery = query;
    pageQuery.append({QStringLiteral("PageIndex"), QString::number(page)});
    pageQuery.append({QStringLiteral("PageSize"), QString::number(kSettlementPageSize)});
    const HttpResponse response = co_await client_.get(path, std::move(pageQuery));
    const QJsonObject body = pansion_json::asMap(response.data);
    if (body.value(QLatin1StringView("isSuccess")) == QJsonValue(false)) throw ApiFailure::fromResponse(response);
    const pansion_json::Collection rows = pansion_json::collection(response.data);
    for (const QJsonObject& row : rows.items) settlements.append(SchoolSettlement::fromJson(row));
    if (rows.items.isEmpty()) break;
    if (rows.hasTotal ? settlements.size() >= rows.totalCount : rows.items.size() < kSettlementPageSize) break;
  }
  co_return settlements;
}

}  // namespace brivel
