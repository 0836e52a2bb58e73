// One reply of the courier tracking endpoint: the shipment's status and steps, the courier while
// he is on his way to the store, and the store's point. Read tolerantly: a reader never fails.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "app/core/map/domain/brivel_map_point.h"

namespace brivel {

struct TrackingStep {
  QString key;
  QString title;
  bool done = false;
  bool current = false;
  QDateTime atUtc;

  static TrackingStep fromJson(const QJsonObject& json);
};

struct TrackingCourier {
  std::optional<QString> name;
  std::optional<QString> phone;
  bool canCall = false;
  bool locationStale = false;
  std::optional<BrivelMapPoint> location;
  std::optional<qint64> locationAgeSeconds;
  std::optional<double> distanceKm;

  static TrackingCourier fromJson(const QJsonObject& json);
};

struct ShipmentTracking {
  static constexpr int kDefaultPollSeconds = 15;

  int status = 0;
  // 10 to 60.
  int pollSeconds = kDefaultPollSeconds;
  QString headline;
  bool isExpress = false;
  bool isFinal = false;
  bool isLive = false;
  QList<TrackingStep> steps;
  // Only while the courier heads for the store (status 3) and the tracking is not final.
  std::optional<TrackingCourier> courier;
  std::optional<BrivelMapPoint> store;
  QDateTime plannedPickupUtc;
  QDateTime lastUpdateUtc;

  static ShipmentTracking fromJson(const QJsonObject& json);
  // A valid point from an object's "latitude" and "longitude"; none otherwise.
  static std::optional<BrivelMapPoint> pointOf(const QJsonValue& value);
};

}  // namespace brivel
