/*
 * Converts a store's JSON to a StoreModel and back, tolerating values of the wrong type and
 * several names for one field. When parsing, storeField picks the first usable key, a store_json
 * converter turns its value into the wanted type or none, and parseJson keeps that absence or
 * fills in a default. Writing goes the other way under one name per field, names that parseJson
 * also accepts. Printing and hashing treat absent fields by conventions of their own.
 */
#include "app/features/store/domain/store_model.h"

#include <QHash>
#include <QJsonDocument>

#include <cmath>
#include <limits>

#include "app/core/utils/json_read.h"

namespace brivel {

namespace store_json {

std::optional<QString> asString(const QJsonValue& value) {
  switch (value.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined:
      return std::nullopt;
    case QJsonValue::String:
      return value.toString();
    case QJsonValue::Bool:
      return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: {
      const double d = value.toDouble();
      // Whole numbers below 1e15 print as plain digits, so 9123456789 does not turn into exponent
      // form, and the bound keeps the cast within qint64.
      if (std::isfinite(d) && d == std::trunc(d) && std::abs(d) < 1e15) return QString::number(qint64(d));
      // Seventeen significant digits are enough to read back the same double, at the price of
      // texts like "0.10000000000000001" for 0.1.
      return QString::number(d, 'g', 17);
    }
    case QJsonValue::Array:
      return QString::fromUtf8(QJsonDocument(value.toArray()).toJson(QJsonDocument::Compact));
    case QJsonValue::Object:
      return QString::fromUtf8(QJsonDocument(value.toObject()).toJson(QJsonDocument::Compact));
  }
  return std::nullopt;
}

// Accepts a plain string or a file object. In an object the first key that is not null decides, so
// {"url": null, "path": "a.png"} gives "a.png", while an empty "url" is returned as it is.
std::optional<QString> filePath(const QJsonValue& value) {
  if (value.isString()) return value.toString();
  if (!value.isObject()) return std::nullopt;
  const QJsonObject object = value.toObject();
  for (const char* key : {"url", "path", "filePath", "fileName"}) {
    const QJsonValue v = object.value(QLatin1StringView(key));
    if (!v.isNull() && !v.isUndefined()) return asString(v);
  }
  return std::nullopt;
}

std::optional<double> asDoubleOrNull(const QJsonValue& value) {
  if (value.isDouble()) return value.toDouble();
  if (value.isString()) {
    bool ok = false;
    const double d = value.toString().trimmed().toDouble(&ok);
    // QString's parser accepts "nan" and "inf" as numbers, so the finite check is what keeps them
    // out. Blank or non-numeric text gives none.
    if (ok && std::isfinite(d)) return d;
  }
  return std::nullopt;
}

// A JSON number is cut toward zero, 4.9 to 4 and -4.9 to -4, but a text must be a whole number:
// "4.9" gives none.
std::optional<qint64> asIntOrNull(const QJsonValue& value) {
  if (value.isDouble()) {
    const double d = value.toDouble();
    // The limit lies just under 2^53, up to which a double holds whole numbers exactly.
    if (!std::isfinite(d) || std::abs(d) > 9e15) return std::nullopt;
    return qint64(std::trunc(d));
  }
  if (value.isString()) {
    bool ok = false;
    const qint64 n = value.toString().trimmed().toLongLong(&ok);
    if (ok) return n;
  }
  return std::nullopt;
}

}  // namespace store_json

namespace {

using namespace store_json;

// The first value under `keys` that is present and not null.
QJsonValue storeField(const QJsonObject& json, std::initializer_list<const char*> keys) {
  // The order of `keys` is the priority. A null is skipped like a missing key, so a null "logo"
  // lets "icon" supply the value.
  for (const char* key : keys) {
    const QJsonValue v = json.value(QLatin1StringView(key));
    if (!v.isNull() && !v.isUndefined()) return v;
  }
  return QJsonValue(QJsonValue::Undefined);
}

std::optional<int> storeInt(const QJsonValue& value) {
  const std::optional<qint64> n = asIntOrNull(value);
  // A number outside int gives none instead of wrapping: 3000000000 as an id ends as parseJson's
  // default 0.
  if (!n || *n > std::numeric_limits<int>::max() || *n < std::numeric_limits<int>::min()) return std::nullopt;
  return int(*n);
}

// A coordinate: the top-level key, else the member of "location" when that is an object.
std::optional<double> storeCoordinate(const QJsonObject& json, const char* key, const char* member) {
  const QJsonValue top = json.value(QLatin1StringView(key));
  // A top-level value that is present but unreadable ends the search with none; "location" is
  // consulted just when the top key is missing or null.
  if (!top.isNull() && !top.isUndefined()) return asDoubleOrNull(top);
  const QJsonValue location = json.value(QLatin1StringView("location"));
  if (!location.isObject()) return std::nullopt;
  return asDoubleOrNull(location.toObject().value(QLatin1StringView(member)));
}

// An absent value becomes JSON null, since a default QJsonValue is null, so toJson keeps the key
// in its output.
QJsonValue optionalJson(const std::optional<QString>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue optionalJson(const std::optional<int>& v) { return v ? QJsonValue(*v) : QJsonValue(); }
QJsonValue optionalJson(const std::optional<double>& v) { return v ? QJsonValue(*v) : QJsonValue(); }

template <typename T>
QString storeShown(const std::optional<T>& v) {
  if (!v) return QStringLiteral("null");
  if constexpr (std::is_same_v<T, QString>)
    return *v;
  else
    return QString::number(*v);
}

}  // namespace

StoreModel StoreModel::parseJson(const QJsonObject& json) {
  StoreModel s;
  s.id = storeInt(storeField(json, {"id"})).value_or(0);
  s.name = asString(storeField(json, {"name"})).value_or(QString());
  s.summary = asString(storeField(json, {"summary"}));
  s.description = asString(storeField(json, {"description"}));
  s.address = asString(storeField(json, {"address"}));
  s.phone = asString(storeField(json, {"phone"}));
  s.mobile = asString(storeField(json, {"mobile"}));
  s.email = asString(storeField(json, {"email"}));
  // Keys are tried from left to right, and the value may be a string or a file object. The same
  // holds for the banner.
  s.logo = filePath(storeField(json, {"logo", "icon", "picture", "logoUrl"}));
  s.banner = filePath(storeField(json, {"banner", "bannerPicture", "bannerUrl"}));
  s.pictureId = storeInt(storeField(json, {"pictureId"}));
  s.iconId = storeInt(storeField(json, {"iconId"}));
  // A store that does not state its availability counts as available, and further down one without
  // an approval flag counts as approved.
  s.available = jsonBoolOrTrueText(storeField(json, {"active", "available"})).value_or(true);
  s.type = storeInt(storeField(json, {"typeId", "type"})).value_or(0);
  // In "location", y is the latitude and x the longitude; swapping them would move the store on
  // the map.
  s.latitude = storeCoordinate(json, "latitude", "y");
  s.longitude = storeCoordinate(json, "longitude", "x");
  // Half a point is no place: the map would pin it at a made-up coordinate.
  if (s.latitude.has_value() != s.longitude.has_value()) {
    s.latitude.reset();
    s.longitude.reset();
  }
  s.rateAvg = asDoubleOrNull(storeField(json, {"rateAvg"})).value_or(0);
  s.rateCount = storeInt(storeField(json, {"rateCount"})).value_or(0);
  s.maxDiscountPercent = asDoubleOrNull(storeField(json, {"maxDiscountPercent"})).value_or(0);
  s.approved = jsonBoolOrTrueText(storeField(json, {"approved", "approve", "isApproved"})).value_or(true);
  s.approvalValue = asString(storeField(json, {"approvalValue"})).value_or(QString());
  return s;
}

// Holds just the modelled fields. Keys the server sent that parseJson does not read are missing
// here, so this object alone cannot stand in for the stored one.
QJsonObject StoreModel::toJson() const {
  return QJsonObject{
      {QStringLiteral("id"), id},
      {QStringLiteral("name"), name},
      {QStringLiteral("summary"), optionalJson(summary)},
      {QStringLiteral("description"), optionalJson(description)},
      {QStringLiteral("address"), optionalJson(address)},
      {QStringLiteral("phone"), optionalJson(phone)},
      {QStringLiteral("mobile"), optionalJson(mobile)},
      {QStringLiteral("email"), optionalJson(email)},
      {QStringLiteral("logo"), optionalJson(logo)},
      {QStringLiteral("banner"), optionalJson(banner)},
      {QStringLiteral("pictureId"), optionalJson(pictureId)},
      {QStringLiteral("iconId"), optionalJson(iconId)},
      {QStringLiteral("available"), available},
      {QStringLiteral("type"), type},
      {QStringLiteral("latitude"), optionalJson(latitude)},
      {QStringLiteral("longitude"), optionalJson(longitude)},
      {QStringLiteral("rateAvg"), rateAvg},
      {QStringLiteral("rateCount"), rateCount},
      {QStringLiteral("maxDiscountPercent"), maxDiscountPercent},
      {QStringLiteral("approved"), approved},
      {QStringLiteral("approvalValue"), approvalValue},
  };
}

// Meant for reading, not for parsing back: an absent field prints like the text "null", and
// doubles keep six significant digits, so 35.123456 shows as 35.1235.
QString StoreModel::toString() const {
  const auto flag = [](bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); };
  const QStringList parts{
      QStringLiteral("id: %1").arg(id),
      QStringLiteral("name: ") + name,
      QStringLiteral("summary: ") + storeShown(summary),
      QStringLiteral("description: ") + storeShown(description),
      QStringLiteral("address: ") + storeShown(address),
      QStringLiteral("phone: ") + storeShown(phone),
      QStringLiteral("mobile: ") + storeShown(mobile),
      QStringLiteral("email: ") + storeShown(email),
      QStringLiteral("logo: ") + storeShown(logo),
      QStringLiteral("banner: ") + storeShown(banner),
      QStringLiteral("pictureId: ") + storeShown(pictureId),
      QStringLiteral("iconId: ") + storeShown(iconId),
      QStringLiteral("available: ") + flag(available),
      QStringLiteral("type: %1").arg(type),
      QStringLiteral("latitude: ") + storeShown(latitude),
      QStringLiteral("longitude: ") + storeShown(longitude),
      QStringLiteral("rateAvg: ") + QString::number(rateAvg),
      QStringLiteral("rateCount: %1").arg(rateCount),
      QStringLiteral("maxDiscountPercent: ") + QString::number(maxDiscountPercent),
      QStringLiteral("approved: ") + flag(approved),
      QStringLiteral("approvalValue: ") + approvalValue,
  };
  return QStringLiteral("StoreModel(") + parts.join(QStringLiteral(", ")) + QLatin1Char(')');
}

size_t qHash(const StoreModel& s, size_t seed) {
  return qHashMulti(seed, QStringLiteral("StoreModel"), s.id, s.name, s.summary.value_or(QString()), s.description.value_or(QString()),
                    s.address.value_or(QString()), s.phone.value_or(QString()), s.mobile.value_or(QString()), s.email.value_or(QString()),
                    s.logo.value_or(QString()), s.banner.value_or(QString()), s.pictureId.value_or(-1), s.iconId.value_or(-1), s.available,
                    s.type, s.latitude.value_or(-1000), s.longitude.value_or(-1000), s.rateAvg, s.rateCount, s.maxDiscountPercent,
                    s.approved, s.approvalValue);
}

}  // namespace brivel
