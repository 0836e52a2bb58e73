/*
 * Joins state and city, then adds the neighbourhood; the id alone decides whether there is one, so
 * a neighbourhood name given without an id is ignored.
 */
#include "app/core/reserves/domain/service_zone_label.h"

namespace brivel {

QString serviceZoneLabel(const QString& cityName, std::optional<int> neighborhoodId, const QString& neighborhoodName, const QString& stateName) {
  const QString place = stateName.isEmpty() ? cityName : stateName + QStringLiteral("، ") + cityName;
  if (!neighborhoodId) return place;
  const QString n = neighborhoodName.isEmpty() ? QStringLiteral("محله ") + QString::number(*neighborhoodId) : neighborhoodName;
  return place + QStringLiteral(" — ") + n;
}

}  // namespace brivel
