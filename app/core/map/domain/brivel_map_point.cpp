/*
 * Tests, normalises and compares coordinates in degrees by plain arithmetic on the two numbers;
 * the label plays no part in it.
 */
#include "app/core/map/domain/brivel_map_point.h"

#include <cmath>

namespace brivel {

bool BrivelMapPoint::isValid() const {
  if (!std::isfinite(lat_) || !std::isfinite(lng_)) return false;
  if (lat_ < -90 || lat_ > 90 || lng_ < -180 || lng_ > 180) return false;
  return !(lat_ == 0 && lng_ == 0);
}

BrivelMapPoint BrivelMapPoint::forMap() const {
  double lng = lng_;
  if (lng < -180 || lng > 180) {
    // 190 gives fmod(370, 360) = 10 and so -170; -190 gives -10, lifted to 350, and so 170.
    double m = std::fmod(lng + 180, 360.0);
    if (m < 0) m += 360;
    lng = m - 180;
  }
  const double lat = std::clamp(lat_, -90.0, 90.0);
  return BrivelMapPoint(lat, lng);
}

bool BrivelMapPoint::movedFrom(const BrivelMapPoint& other) const {
  constexpr double kTolerance = 1e-7;
  return std::abs(lat_ - other.lat_) >= kTolerance || std::abs(lng_ - other.lng_) >= kTolerance;
}

}  // namespace brivel
