#include "app/features/companion/data/companion_repository.h"

#include <QJsonArray>

#include "app/core/network/companion_identity_cache.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_client.h"
#include "app/core/utils/json_read.h"
#include "app/core/utils/state_error.h"
#include "app/features/auth/data/auth_api.h"
#include "app/features/companion/data/companion_capabilities.h"

namespace brivel {

namespace {

QString companionPictureOf(const QJsonObject& centre) {
  for (const char* key : {"picture", "companionLogo", "logo"}) {
    const QJsonValue value = centre.value(QLatin1String(key));
    const QString path = value.isObject() ? jsonText(value.toObject(), {"url", "Url"}) : jsonText(value);
    if (!path.isEmpty()) return path;
  }
  return {};
}

}  // namespace

QList<QJsonObject> CompanionRepository::collectionRows(const QJsonValue& reply) {
  const QJsonObject body = reply.toObject();
  const QJsonValue data = body.contains(QLatin1String("data")) ? body.value(QLatin1String("data")) : reply;
  QJsonArray rows;
  if (data.isArray()) {
    rows = data.toArray();
  } else if (data.isObject()) {
    const QJsonObject inner = data.toObject();
    for (const char* key : {"list", "items", "results", "data"}) {
      if (inner.contains(QLatin1String(key))) {
        rows = inner.value(QLatin1String(key)).toArray();
        break;
      }
    }
  }
  QList<QJsonObject> out;
  for (const QJsonValue& row : rows)
    if (row.isObject()) out.append(row.toObject());
  return out;
}

CompanionRepository::CompanionRepository(HttpClient& client, CompanionIdentityCache* cache) : client_(client), cache_(cache) {
  if (!cache_) {
    ownCache_ = std::make_unique<CompanionIdentityCache>();
    cache_ = ownCache_.get();
  }
}

CompanionRepository::~CompanionRepository() = default;

CompanionIdentity CompanionRepository::placeholderIdentity() {
  return CompanionIdentity{QStringLiteral("کلینیک / نمایندگی"), std::nullopt, false};
}

qint64 CompanionRepository::companionIdOf(const QJsonObject& user) {
  const std::optional<qint64> direct = jsonInteger(user, {"companionId", "CompanionId", "companion_id"});
  if (direct && *direct > 0) return *direct;
  const std::optional<qint64> nested = jsonInteger(jsonObject(user, {"companion"}), {"id"});
  return nested && *nested > 0 ? *nested : 0;
}

QCoro::Task<qint64> CompanionRepository::currentCompanionId() {
  if (companionId_ > 0) co_return companionId_;
  AuthApi api(client_);
  const QJsonObject user = co_await api.fetchCurrentUser();
  qint64 id = companionIdOf(user);
  if (id < 1) id = cache_->read();
  if (id > 0) {
    companionId_ = id;
    cache_->save(id);
  }
  co_return id;
}

QCoro::Task<CompanionIdentity> CompanionRepository::loadIdentity() {
  AuthApi api(client_);
  const QJsonObject user = co_await api.fetchCurrentUser();
  const std::optional<qint64> id = jsonInteger(user, {"companionId", "CompanionId"});
  if (!id || *id < 1) co_return placeholderIdentity();
  companionId_ = *id;
  cache_->save(*id);
  const HttpResponse response = co_await client_.get(QStringLiteral("/api/Companion/Companion/") + QString::number(*id));
  const QJsonObject body = response.data.toObject();
  const QJsonObject centre = body.value(QStringLiteral("data")).isObject() ? body.value(QStringLiteral("data")).toObject() : body;
  CompanionIdentity identity;
  identity.name = jsonText(centre, {"name", "title"}, QStringLiteral("کلینیک من"));
  if (const QString picture = companionPictureOf(centre); !picture.isEmpty()) identity.pictureUrl = DioClient::fileUrl(picture);
  identity.approved = jsonBool(centre, {"approved", "approve"}).value_or(false);
  co_return identity;
}

bool CompanionRepository::trainerIn(const QJsonValue& reply, qint64 companionId) {
  const auto textOf = [](const QJsonObject& source, const char* key) -> std::optional<QString> {
    const QJsonValue value = source.value(QLatin1String(key));
    if (value.isUndefined() || value.isNull()) return std::nullopt;
    return value.isString() ? value.toString() : jsonText(value);
  };
  for (const QJsonObject& row : collectionRows(reply)) {
    qint64 owner = jsonInteger(row, {"companionId"}).value_or(0);
    if (owner == 0) owner = jsonInteger(jsonObject(row, {"companion"}), {"id"}).value_or(0);
    if (owner >= 1 && owner != companionId) continue;
    const QJsonObject type = jsonObject(row, {"type"});
    const QList<std::optional<QString>> texts{textOf(type, "name"), textOf(type, "label"), textOf(type, "value"),
                                              textOf(row, "name"),  textOf(row, "label"),  textOf(row, "value")};
    if (CompanionCapabilities::matchesTrainer(texts)) return true;
  }
  return false;
}

QCoro::Task<bool> CompanionRepository::loadIsTrainer() {
  const qint64 id = co_await currentCompanionId();
  if (id < 1) throw StateError(QStringLiteral("شناسه کلینیک پیدا نشد."));
  QueryItems query;
  query.append({QStringLiteral("CompanionId"), QString::number(id)});
  query.append({QStringLiteral("Available"), QStringLiteral("true")});
  query.append({QStringLiteral("PageIndex"), QStringLiteral("1")});
  query.append({QStringLiteral("PageSize"), QStringLiteral("100")});
  const HttpResponse response = co_await client_.get(QStringLiteral("/api/Companion/CompanionType"), query);
  co_return trainerIn(response.data, id);
}

}  // namespace brivel
