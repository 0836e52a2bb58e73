#include "app/features/companion/data/companion_school_repository.h"

#include <QJsonObject>
#include <QJsonValue>
#include <QString>

#include "app/core/network/http/http_client.h"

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

}  // namespace brivel
