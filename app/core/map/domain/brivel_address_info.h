// An address read tolerantly out of any server record (an order, a reserve, a location reply):
// every field comes from the first of its alternative keys that gives a usable text.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

#include "app/core/map/domain/brivel_map_point.h"

namespace brivel {

class BrivelAddressInfo {
 public:
  BrivelAddressInfo() = default;

  // `root` is the enclosing record, where an address kept beside the address object is found.
  static BrivelAddressInfo parse(const QJsonObject& record, const QJsonObject& root = {});

  const QString& address() const { return address_; }
  const QString& city() const { return city_; }
  const QString& neighborhood() const { return neighborhood_; }
  const QString& postalCode() const { return postalCode_; }
  const QString& plaque() const { return plaque_; }
  const QString& unit() const { return unit_; }
  const QString& floor() const { return floor_; }
  const QString& receiverName() const { return receiverName_; }
  const QString& mobile() const { return mobile_; }
  // Present only when valid.
  const std::optional<BrivelMapPoint>& point() const { return point_; }

  bool hasPoint() const { return point_ && point_->isValid(); }
  // No address, city, postal code, plaque, unit or floor, and no point.
  bool isEmpty() const;
  // City and neighbourhood (each only when the address text does not already name it), then the
  // address, joined with "، ".
  QString fullText() const;

 private:
  QString address_;
  QString city_;
  QString neighborhood_;
  QString postalCode_;
  QString plaque_;
  QString unit_;
  QString floor_;
  QString receiverName_;
  QString mobile_;
  std::optional<BrivelMapPoint> point_;
};

}  // namespace brivel
