/*
 * Reads services, packages, catalogue items, working hours and zones from JSON, writes some of
 * them back and derives the prices shown and checked elsewhere. Reading is nested: a service reads
 * its packages and a package its rows, so a list of the wrong type deep inside stops the whole
 * service from being read. Each row keeps a pointer to the role descriptor, because total() needs
 * it to recognise a boarding row; the descriptor must outlive the rows. The price methods build on
 * one another, from row total to package price to the service's minimum.
 */
#include "app/features/role_panel/domain/role_services.h"

#include <cmath>

#include "app/core/reserves/domain/service_zone_label.h"
#include "app/core/utils/json_strict.h"
#include "app/core/utils/pet_sizes.h"
#include "app/core/utils/prepay.h"
#include "app/features/role_panel/domain/role_json.h"

namespace brivel {
namespace {

using namespace role_json;

// Rounds to a whole amount, halves away from zero: 1200.5 becomes 1201.
qint64 toman(double amount) { return std::llround(amount); }

// Cuts seconds off, so "08:30:00" becomes "08:30". Shorter text passes unchanged and is not
// checked to be a time.
QString hhmm(const QJsonValue& value) {
  const QString text = jsonText(value);
  return text.size() > 5 ? text.left(5) : text;
}

}  // namespace

// Elements that are not objects are dropped without an error, so the result can be shorter than
// the list sent.
QList<QJsonObject> role_json::objects(const QJsonObject& object, const QString& key) {
  QList<QJsonObject> out;
  for (const QJsonValue& element : strictArray(object, key).value_or(QJsonArray()))
    if (element.isObject()) out.append(element.toObject());
  return out;
}

RolePackageRow RolePackageRow::fromJson(const RolePanelDescriptor& d, const QJsonObject& json) {
  RolePackageRow row;
  row.descriptor = &d;
  row.mode = jsonModeId(at(json, "mode"));
  row.price = jsonAmount(at(json, "price"));
  row.prePaymentPrice = jsonAmount(at(json, "prePaymentPrice"));
  // For other roles these fields keep their defaults even when the JSON carries them.
  if (d.trainingBoarding) {
    row.sessionCount = jsonWholeNumber(at(json, "sessionCount"));
    // Zero or negative days leave stayDays empty, so a set value is at least 1 after reading.
    if (const qint64 days = jsonWholeNumber(at(json, "stayDays")); days > 0) row.stayDays = days;
    if (const QJsonValue daily = at(json, "dailyPrice"); given(daily)) row.dailyPrice = jsonAmount(daily);
  }
  return row;
}

// A course fee of 5,000,000 with 10 days at 200,000 gives 7,000,000. A missing day count or daily
// fee counts as 0, which leaves the course fee alone.
double RolePackageRow::boardingTotal() const { return price + dailyPrice.value_or(0) * double(stayDays.value_or(0)); }

// A prepayment counts only when it lies strictly between 0 and the price: of 500, a prepayment of
// 100 gives 100, while 0 or 600 gives the full 500.
double RolePackageRow::onlineAmount() const { return prePaymentPrice > 0 && prePaymentPrice < price ? prePaymentPrice : price; }

// Same rule as onlineAmount, measured against the boarding total. With a course fee of 0, 10 days
// at 200 and a prepayment of 500 the result is 500, where onlineAmount would give 0 because it
// compares with the fee alone.
double RolePackageRow::boardingOnline() const {
  const double totalFee = boardingTotal();
  return prePaymentPrice > 0 && prePaymentPrice < totalFee ? prePaymentPrice : totalFee;
}

QJsonObject RolePackageRow::toJson() const {
  QJsonObject out{{QStringLiteral("mode"), mode},
                  {QStringLiteral("price"), price},
                  {QStringLiteral("prePaymentPrice"), prePaymentPrice > 0 ? prePaymentPrice : total()}};
  if (!descriptor || !descriptor->trainingBoarding) return out;
  if (mode == kModeAtHome && sessionCount > 0) out.insert(QStringLiteral("sessionCount"), sessionCount);
  if (mode == kModeInPerson) {
    // The key is written even without days, as an explicit null, whereas an at-home row leaves out
    // a session count of 0.
    out.insert(QStringLiteral("stayDays"), stayDays && *stayDays >= 1 ? QJsonValue(*stayDays) : QJsonValue(QJsonValue::Null));
    out.insert(QStringLiteral("dailyPrice"), dailyPrice.value_or(0));
  }
  return out;
}

RolePackage RolePackage::fromJson(const RolePanelDescriptor& d, const QJsonObject& json) {
  RolePackage p;
  p.id = integer(at(json, "id"));
  p.name = jsonText(at(json, "name"));
  p.price = jsonAmount(at(json, "price"));
  p.prePaymentPrice = jsonAmount(at(json, "prePaymentPrice"));
  for (const QJsonObject& row : objects(json, QStringLiteral("types"))) p.types.append(RolePackageRow::fromJson(d, row));
  p.petSizes = petSizesFromJson(json);
  // The back end's spelling wins whenever it is sent.
  const QJsonValue misspelt = at(json, "discription");
  p.description = jsonText(given(misspelt) ? misspelt : at(json, "description"));
  const QJsonValue active = at(json, "active");
  // A package that says nothing about its state counts as active.
  p.active = given(active) ? jsonFlag(active) : true;
  p.pictureId = jsonPositiveId(at(json, "pictureId"));
  p.pictureUrl = picture(at(json, "picture"));
  return p;
}

bool RolePackage::needsPrepayFix(double commissionPercent) const {
  // The package's own price and prepayment matter only without rows; once there are rows they are
  // ignored here.
  if (types.isEmpty()) return prepayNeedsFix(toman(prePaymentPrice), toman(price), commissionPercent);
  for (const RolePackageRow& row : types)
    if (prepayNeedsFix(toman(row.prePaymentPrice), toman(row.total()), commissionPercent)) return true;
  return false;
}

double RolePackage::shownPrice() const {
  std::optional<double> least;
  for (const RolePackageRow& row : types)
    if (!least || row.total() < *least) least = row.total();
  // Rows totalling 300 and 250 show 250; without rows nothing was found and the package's own
  // price is used.
  return least.value_or(price);
}

RoleService RoleService::fromJson(const RolePanelDescriptor& d, const QJsonObject& json) {
  RoleService s;
  s.id = integer(at(json, "id"));
  s.assistanceId = integer(at(json, "assistanceId"));
  s.assistanceName = jsonText(at(json, "assistanceName"));
  s.durationMinutes = integer(at(json, "durationMinutes"));
  s.description = jsonText(at(json, "description"));
  s.active = jsonFlag(at(json, "active"));
  s.approved = jsonFlag(at(json, "approved"));
  s.activationValue = jsonText(at(json, "activationValue"));
  s.effectiveCommissionPercent = jsonAmount(at(json, "effectiveCommissionPercent"));
  s.pictureUrl = picture(at(json, "assistancePicture"));
  for (const QJsonObject& package : objects(json, QStringLiteral("packages"))) s.packages.append(RolePackage::fromJson(d, package));
  // Unlike objects(), this drops no element, so the list keeps the length that was sent.
  for (const QJsonValue& id : strictArray(json, QStringLiteral("userIds")).value_or(QJsonArray())) s.userIds.append(integer(id));
  return s;
}

bool RoleService::isOnlineOnly() const {
  if (packages.isEmpty()) return false;
  for (const RolePackage& package : packages) {
    // A package without rows is not tied to the online mode, so one such package makes the whole
    // service not online-only. RoleServiceWizard::adopt relies on this to decide whether to switch
    // to online.
    if (package.types.isEmpty()) return false;
    for (const RolePackageRow& row : package.types)
      if (row.mode != kModeOnline) return false;
  }
  return true;
}

std::optional<double> RoleService::minPrice() const {
  std::optional<double> least;
  for (const RolePackage& package : packages)
    if (!least || package.shownPrice() < *least) least = package.shownPrice();
  return least;
}

RoleCatalogItem RoleCatalogItem::fromJson(const QJsonObject& json) {
  RoleCatalogItem item;
  item.id = integer(at(json, "id"));
  item.name = jsonText(at(json, "name"));
  item.pictureUrl = picture(jsonValue(json, {"picture", "icon", "pictureUrl", "image"}));
  auto isFalse = [](const QJsonValue& value) { return value.isBool() && !value.toBool(); };
  // A boolean false in either field is enough, even when the other is true. A missing field, a 0
  // or the text "false" leaves the item available.
  item.available = !isFalse(at(json, "available")) && !isFalse(at(json, "active"));
  return item;
}

RoleTimeRange RoleTimeRange::fromJson(const QJsonObject& json) {
  RoleTimeRange range;
  range.weekDayId = integer(at(json, "weekDayId"));
  range.start = hhmm(at(json, "startTime"));
  range.end = hhmm(at(json, "endTime"));
  const qint64 capacity = integer(at(json, "capacity"));
  // A missing, zero or negative capacity becomes 1, so a range that was read takes at least one
  // booking.
  range.capacity = capacity > 0 ? capacity : 1;
  const QJsonValue active = at(json, "active");
  range.active = given(active) ? jsonFlag(active) : true;
  return range;
}

QJsonObject RoleTimeRange::toJson() const {
  return {{QStringLiteral("weekDayId"), weekDayId},
          {QStringLiteral("startTime"), start},
          {QStringLiteral("endTime"), end},
          {QStringLiteral("capacity"), capacity},
          {QStringLiteral("active"), active}};
}

// Day and active state carry over. New values are taken as given; the capacity floor of fromJson
// is not applied again.
RoleTimeRange RoleTimeRange::copyWith(std::optional<QString> newStart, std::optional<QString> newEnd, std::optional<qint64> newCapacity) const {
  RoleTimeRange out = *this;
  if (newStart) out.start = *newStart;
  if (newEnd) out.end = *newEnd;
  if (newCapacity) out.capacity = *newCapacity;
  return out;
}

RoleZone RoleZone::fromJson(const QJsonObject& json) {
  RoleZone zone;
  zone.stateId = integer(at(json, "stateId"));
  zone.cityId = integer(at(json, "cityId"));
  zone.stateName = jsonText(at(json, "stateName"));
  zone.cityName = jsonText(at(json, "cityName"));
  zone.neighborhoodId = jsonPositiveId(at(json, "neighborhoodId"));
  zone.neighborhoodName = jsonText(at(json, "neighborhoodName"));
  return zone;
}

QJsonObject RoleZone::toJson() const {
  QJsonObject out{{QStringLiteral("stateId"), stateId}, {QStringLiteral("cityId"), cityId}};
  // Leaving the key out is what marks a whole city. The names are not sent, only the ids.
  if (neighborhoodId) out.insert(QStringLiteral("neighborhoodId"), *neighborhoodId);
  return out;
}

QString RoleZone::label() const {
  return serviceZoneLabel(cityName, neighborhoodId ? std::optional<int>(int(*neighborhoodId)) : std::nullopt, neighborhoodName, stateName);
}

// For zones A1, B, A2 with city A and one none row, the result is B followed by the whole of A. An
// empty row list removes the city altogether.
QList<RoleZone> replaceCityZones(const QList<RoleZone>& zones, const RoleZone& city, const QList<std::optional<CompanionLookupOption>>& rows) {
  QList<RoleZone> out;
  for (const RoleZone& zone : zones)
    if (zone.cityId != city.cityId) out.append(zone);
  for (const std::optional<CompanionLookupOption>& row : rows) {
    RoleZone zone;
    zone.stateId = city.stateId;
    zone.cityId = city.cityId;
    zone.stateName = city.stateName;
    zone.cityName = city.cityName;
    // A none row skips this and keeps neighborhoodId empty, the mark of a whole city.
    if (row) {
      zone.neighborhoodId = row->id;
      zone.neighborhoodName = row->label;
    }
    out.append(zone);
  }
  return out;
}

}  // namespace brivel
