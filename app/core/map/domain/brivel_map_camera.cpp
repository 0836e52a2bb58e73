#include "app/core/map/domain/brivel_map_camera.h"

namespace brivel {

BrivelMapCamera BrivelMapCamera::fromJson(const QJsonObject& camera) {
  BrivelMapCamera c;
  c.center = BrivelMapPoint(camera.value(QLatin1String("lat")).toDouble(), camera.value(QLatin1String("lng")).toDouble());
  c.zoom = camera.value(QLatin1String("zoom")).toDouble();
  c.bearing = camera.value(QLatin1String("bearing")).toDouble();
  c.pitch = camera.value(QLatin1String("pitch")).toDouble();
  return c;
}

}  // namespace brivel
