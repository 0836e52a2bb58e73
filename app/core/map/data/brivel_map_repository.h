// Finds places and names coordinates on the web-app host, and reads the device's position.
// Its own HTTP client: no token, no session renewal, Persian answers.
#pragma once

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QUrl>

#include <memory>

#include "app/core/map/domain/brivel_map_address.h"
#include "app/core/map/domain/brivel_map_point.h"
#include "app/core/network/http/http_client.h"

namespace brivel {

class CancelToken;
class Geolocation;

class BrivelMapRepository {
 public:
  // `geolocation` null: the process's (Geolocation::instance()). The base address defaults to
  // the configured web-app host.
  explicit BrivelMapRepository(Geolocation* geolocation = nullptr, const QUrl& webappBase = {});

  virtual ~BrivelMapRepository() = default;

  // Virtual so that a test can change a step; its requests still go over HTTP.
  // Places matching `text`; nothing is asked below 2 characters.
  virtual QCoro::Task<QList<BrivelMapSearchResult>> search(QString text, std::shared_ptr<CancelToken> cancelToken);
  // The address at `point`; BrivelLocationException for an invalid point.
  virtual QCoro::Task<BrivelMapAddress> reverse(BrivelMapPoint point, std::shared_ptr<CancelToken> cancelToken);
  // The device's position; BrivelLocationException when the service is off or access refused.
  virtual QCoro::Task<BrivelMapPoint> currentLocation();

  HttpClient& httpClient() { return client_; }

  // The readers of the two replies.
  static QList<BrivelMapSearchResult> parseSearch(const QJsonValue& reply);
  static BrivelMapAddress parseReverse(const QJsonValue& reply);

 private:
  Geolocation& geolocation();

  Geolocation* geolocation_;
  HttpClient client_;
};

}  // namespace brivel
