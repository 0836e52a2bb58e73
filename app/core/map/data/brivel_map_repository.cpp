/*
 * Serves the map's three questions as coroutines. search and reverse each send one request through
 * client_ and hand the reply's JSON to the static parseSearch or parseReverse, which need no
 * network. currentLocation uses no HTTP: it goes through service state, permission and position on
 * the Geolocation in that order, and turns refusals into BrivelLocationException with a Persian
 * text. Errors of the HTTP client are not caught here, so they reach the caller.
 */
#include "app/core/map/data/brivel_map_repository.h"

#include <QJsonArray>
#include <QJsonObject>

#include "app/core/network/app_config.h"
#include "app/core/network/http/cancel_token.h"
#include "app/core/platform/geolocation.h"
#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

HttpClientConfig webappClientConfig(const QUrl& base) {
  HttpClientConfig config;
  config.baseUrl = base.isEmpty() ? AppConfig::webappBaseUrl() : base;
  config.connectTimeout = std::chrono::seconds(8);
  config.receiveTimeout = std::chrono::seconds(12);
  config.defaultHeaders.set(QStringLiteral("Accept-Language"), QStringLiteral("fa-IR"));
  return config;
}

constexpr std::chrono::seconds kPositionTimeLimit{10};

}  // namespace

BrivelMapRepository::BrivelMapRepository(Geolocation* geolocation, const QUrl& webappBase)
    : geolocation_(geolocation), client_(webappClientConfig(webappBase)) {}

// A null pointer is resolved at each call rather than in the constructor. A Geolocation passed in
// is not owned and must outlive this repository.
Geolocation& BrivelMapRepository::geolocation() { return geolocation_ ? *geolocation_ : Geolocation::instance(); }

QList<BrivelMapSearchResult> BrivelMapRepository::parseSearch(const QJsonValue& reply) {
  QList<BrivelMapSearchResult> results;
  const QJsonValue list = reply.toObject().value(QLatin1String("results"));
  // A reply that is not an object also ends here, since toObject() then gives an empty object and
  // the key is undefined.
  if (!list.isArray()) return results;
  for (const QJsonArray jsonList = list.toArray(); const QJsonValue& entry : jsonList) {
    if (!entry.isObject()) continue;
    const QJsonObject o = entry.toObject();
    const auto lng = jsonNumber(o, {"lng", "longitude"});
    const auto lat = jsonNumber(o, {"lat", "latitude"});
    // An entry lacking either number is dropped alone; the others still count.
    if (!lat || !lng) continue;
    const QJsonValue address = o.value(QLatin1String("address"));
    const QJsonValue title = o.value(QLatin1String("title"));
    QString label;
    // A present, non-null address wins even when its text comes out empty; the title is used only
    // when the address is missing or null.
    if (!address.isUndefined() && !address.isNull()) label = address.toVariant().toString();
    else if (!title.isUndefined() && !title.isNull()) label = title.toVariant().toString();
    BrivelMapSearchResult result(*lat, *lng, label);
    if (result.isValid()) results.append(result);
  }
  return results;
}

BrivelMapAddress BrivelMapRepository::parseReverse(const QJsonValue& reply) {
  const QJsonValue address = reply.toObject().value(QLatin1String("address"));
  if (address.isUndefined() || address.isNull()) return {QStringLiteral("موقعیت نامشخص")};
  return {address.toVariant().toString()};
}

QCoro::Task<QList<BrivelMapSearchResult>> BrivelMapRepository::search(QString text, std::shared_ptr<CancelToken> cancelToken) {
  const QString q = text.trimmed();
  // The size is taken after trimming, so " a " counts as 1 and sends nothing.
  if (q.size() < 2) co_return QList<BrivelMapSearchResult>{};
  HttpRequestOptions options;
  options.path = QStringLiteral("/api/location/search");
  options.query = {{QStringLiteral("q"), q}};
  options.cancelToken = std::move(cancelToken);
  const HttpResponse response = co_await client_.fetch(std::move(options));
  co_return parseSearch(response.data);
}

QCoro::Task<BrivelMapAddress> BrivelMapRepository::reverse(BrivelMapPoint point, std::shared_ptr<CancelToken> cancelToken) {
  if (!point.isValid()) throw BrivelLocationException(QStringLiteral("مختصات انتخاب\u200cشده معتبر نیست."));
  HttpRequestOptions options;
  options.path = QStringLiteral("/api/location/reverse");
  // 17 significant digits bring a double through text unchanged; the default of 6 would turn
  // 35.689198 into 35.6892.
  options.query = {{QStringLiteral("lat"), QString::number(point.lat(), 'g', 17)},
                   {QStringLiteral("lng"), QString::number(point.lng(), 'g', 17)}};
  options.cancelToken = std::move(cancelToken);
  const HttpResponse response = co_await client_.fetch(std::move(options));
  co_return parseReverse(response.data);
}

QCoro::Task<BrivelMapPoint> BrivelMapRepository::currentLocation() {
  Geolocation& device = geolocation();
  if (!device.isServiceEnabled()) throw BrivelLocationException(QStringLiteral("سرویس موقعیت مکانی دستگاه خاموش است."));
  GeolocationPermission permission = device.permission();
  // Only Denied leads to a prompt. The checks below judge its answer, which may itself be
  // DeniedForever.
  if (permission == GeolocationPermission::Denied) permission = co_await device.requestPermission();
  if (permission == GeolocationPermission::Denied) throw BrivelLocationException(QStringLiteral("اجازه دسترسی به موقعیت مکانی داده نشد."));
  if (permission == GeolocationPermission::DeniedForever) {
    throw BrivelLocationException(QStringLiteral("دسترسی موقعیت مکانی مسدود است؛ آن را از تنظیمات دستگاه فعال کنید."));
  }
  std::optional<GeolocationError::Kind> failure;
  GeoPosition position;
  try {
    position = co_await device.currentPosition(kPositionTimeLimit);
  } catch (const GeolocationError& e) {
    failure = e.kind();
  }
  // Service or access can go away after the checks above, so these two kinds get the same texts as
  // there. Other kinds go on as GeolocationError.
  if (failure == GeolocationError::Kind::ServiceOff) throw BrivelLocationException(QStringLiteral("سرویس موقعیت مکانی دستگاه خاموش است."));
  if (failure == GeolocationError::Kind::AccessDenied) {
    throw BrivelLocationException(QStringLiteral("دسترسی موقعیت مکانی مسدود است؛ آن را از تنظیمات دستگاه فعال کنید."));
  }
  if (failure) throw GeolocationError(*failure);
  co_return BrivelMapPoint(position.latitude, position.longitude);
}

}  // namespace brivel
