/*
 * Reads an address out of JSON records whose field names vary, and joins it into one line of text.
 * parse fills each field from the record by trying alternative keys, and turns to root only for
 * the address text and the point. isEmpty tells a caller whether to look elsewhere, and fullText
 * composes the display form.
 */
#include "app/core/map/domain/brivel_address_info.h"

#include <QStringList>

#include "app/core/utils/json_read.h"

namespace brivel {
namespace {

// The nested object's name wins; an empty one falls back to the flat key, so
// {"city":{"name":""},"cityName":"Shiraz"} gives Shiraz.
QString nameOf(const QJsonObject& record, const char* objectKey, const char* flatKey) {
  const QJsonValue nested = record.value(QLatin1StringView(objectKey));
  if (nested.isObject()) {
    const QString name = jsonText(nested.toObject(), {"name", "title"});
    if (!name.isEmpty()) return name;
  }
  return jsonText(record, {flatKey});
}

std::optional<BrivelMapPoint> pointOf(const QJsonObject& record) {
  const QJsonValue location = record.value(QLatin1String("location"));
  if (location.isObject()) {
    const QJsonObject l = location.toObject();
    const auto lng = jsonNumber(l, {"x", "lng", "longitude"});
    // x is the longitude and y the latitude: {"x":51.4,"y":35.7} becomes latitude 35.7, longitude
    // 51.4. An incomplete or invalid pair falls through to the flat keys; the two sources are
    // never mixed.
    const auto lat = jsonNumber(l, {"y", "lat", "latitude"});
    if (lat && lng && BrivelMapPoint(*lat, *lng).isValid()) return BrivelMapPoint(*lat, *lng);
  }
  const auto lat = jsonNumber(record, {"latitude", "lat"});
  const auto lng = jsonNumber(record, {"longitude", "lng", "long"});
  if (lat && lng && BrivelMapPoint(*lat, *lng).isValid()) return BrivelMapPoint(*lat, *lng);
  return std::nullopt;
}

}  // namespace

BrivelAddressInfo BrivelAddressInfo::parse(const QJsonObject& record, const QJsonObject& root) {
  BrivelAddressInfo info;
  info.address_ = jsonText(record, {"addressValue", "address", "text", "addressText", "detail", "fullAddress", "value"});
  if (info.address_.isEmpty()) info.address_ = jsonText(root, {"addressText", "address", "userAddress"});
  info.city_ = nameOf(record, "city", "cityName");
  info.neighborhood_ = nameOf(record, "neighborhood", "neighborhoodName");
  info.postalCode_ = jsonText(record, {"postalCode", "zipCode"});
  info.plaque_ = jsonText(record, {"plaque", "pelak", "no"});
  info.unit_ = jsonText(record, {"unit", "vahed"});
  info.floor_ = jsonText(record, {"floor", "tabaghe"});
  const QString first = jsonText(record, {"firstName", "receiverFirstName"});
  const QString last = jsonText(record, {"lastName", "receiverLastName"});
  // Trimming removes the joining space when a part is missing, and leaves an empty name when both
  // are.
  info.receiverName_ = (first + QLatin1Char(' ') + last).trimmed();
  info.mobile_ = jsonText(record, {"mobile", "phone"});
  info.point_ = pointOf(record);
  if (!info.point_) info.point_ = pointOf(root);
  return info;
}

bool BrivelAddressInfo::isEmpty() const {
  // Receiver name and mobile do not count, since they tell no place.
  return address_.isEmpty() && city_.isEmpty() && postalCode_.isEmpty() && plaque_.isEmpty() && unit_.isEmpty() &&
         floor_.isEmpty() && !hasPoint();
}

QString BrivelAddressInfo::fullText() const {
  QStringList parts;
  // A city already within the address is not repeated: "Shiraz" with "Shiraz, Zand St" gives just
  // the address.
  if (!city_.isEmpty() && !address_.contains(city_)) parts.append(city_);
  if (!neighborhood_.isEmpty() && !address_.contains(neighborhood_)) parts.append(neighborhood_);
  if (!address_.isEmpty()) parts.append(address_);
  return parts.join(QStringLiteral("، "));
}

}  // namespace brivel
