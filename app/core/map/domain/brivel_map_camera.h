// Where a map looks, as the map page reports it.
#pragma once

#include <QJsonObject>

#include "app/core/map/domain/brivel_map_point.h"

namespace brivel {

struct BrivelMapCamera {
  BrivelMapPoint center;
  double zoom = 0;
  double bearing = 0;
  double pitch = 0;

  // The page's {"lat", "lng", "zoom", "bearing", "pitch"}; a missing number reads as 0.
  static BrivelMapCamera fromJson(const QJsonObject& camera);
};

}  // namespace brivel
