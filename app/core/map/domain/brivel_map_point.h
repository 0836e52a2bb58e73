// A coordinate on the map, latitude first, with an optional display text. The point 0, 0 counts
// as no point.
#pragma once

#include <QString>

#include <optional>

namespace brivel {

class BrivelMapPoint {
 public:
  BrivelMapPoint() = default;
  BrivelMapPoint(double lat, double lng, std::optional<QString> label = std::nullopt)
      : lat_(lat), lng_(lng), label_(std::move(label)) {}

  double lat() const { return lat_; }
  double lng() const { return lng_; }
  const std::optional<QString>& label() const { return label_; }

  // Both numbers finite, latitude in -90..90, longitude in -180..180, and not 0, 0.
  bool isValid() const;

  // The point as the map component takes it: a longitude outside -180..180 wrapped around the
  // globe, a latitude outside -90..90 clamped to the pole; no label.
  BrivelMapPoint forMap() const;

  // Whether the two points lie 1e-7 degrees or more apart in latitude or in longitude.
  bool movedFrom(const BrivelMapPoint& other) const;

  friend bool operator==(const BrivelMapPoint& a, const BrivelMapPoint& b) {
    return a.lat_ == b.lat_ && a.lng_ == b.lng_ && a.label_ == b.label_;
  }

 private:
  double lat_ = 0;
  double lng_ = 0;
  std::optional<QString> label_;
};

// A search result is a point whose label is the result's display text.
using BrivelMapSearchResult = BrivelMapPoint;

}  // namespace brivel
