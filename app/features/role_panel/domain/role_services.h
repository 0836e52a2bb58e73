// What a clinic, trainer or groomer sells and where and when it works: services from the
// platform's catalogue with priced packages (per delivery mode where the role has modes), the
// catalogue entries it may add, weekly working-hour ranges and served zones.
#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "app/core/reserves/domain/companion_lookup_option.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"

namespace brivel {

// The price row of one delivery mode of a package.
struct RolePackageRow {
  const RolePanelDescriptor* descriptor = nullptr;
  qint64 mode = 0;
  double price = 0;  // for a boarding row (38) the course fee
  double prePaymentPrice = 0;
  // Training boarding only:
  qint64 sessionCount = 0;           // sessions of an at-home course; 0 = not stated
  std::optional<qint64> stayDays;    // boarding days, when above 0
  std::optional<double> dailyPrice;  // daily boarding fee

  static RolePackageRow fromJson(const RolePanelDescriptor& descriptor, const QJsonObject& json);

  const RoleMode* roleMode() const { return descriptor ? descriptor->modeOf(int(mode)) : nullptr; }
  bool isBoarding() const { return descriptor && descriptor->trainingBoarding && mode == kModeInPerson; }
  // The fee with every boarding day.
  double boardingTotal() const;
  // What a customer pays in full: the boarding total for a boarding row, else the price.
  double total() const { return isBoarding() ? boardingTotal() : price; }
  double onlineAmount() const;
  double payAtVenue() const { return price - onlineAmount(); }
  double boardingOnline() const;
  // {"mode", "price", "prePaymentPrice" (the total when none)}, and with training boarding
  // "sessionCount" on an at-home row and "stayDays", "dailyPrice" on a boarding row.
  QJsonObject toJson() const;
};

struct RolePackage {
  qint64 id = 0;  // 0: not yet saved
  QString name;
  double price = 0;
  double prePaymentPrice = 0;
  QList<RolePackageRow> types;
  QString petSizes;
  QString description;
  bool active = true;
  std::optional<qint64> pictureId;
  std::optional<QString> pictureUrl;
  std::optional<QByteArray> pictureBytes;  // a picture chosen on this device, never read from JSON

  // Throws JsonTypeError when "types" is present but not a list.
  static RolePackage fromJson(const RolePanelDescriptor& descriptor, const QJsonObject& json);

  // The customer's online part of a package without rows.
  double onlineAmount() const { return prePaymentPrice > 0 && prePaymentPrice < price ? prePaymentPrice : price; }
  // Whether a prepayment is below the platform's share of `commissionPercent`.
  bool needsPrepayFix(double commissionPercent) const;
  // The price a customer sees: the lowest row total (a boarding row with every day), the
  // package's own price without rows. A boarding course's fee alone can be 0.
  double shownPrice() const;
};

struct RoleService {
  qint64 id = 0;
  qint64 assistanceId = 0;
  QString assistanceName;
  qint64 durationMinutes = 0;
  QString description;
  bool active = false;
  bool approved = false;
  QString activationValue;
  double effectiveCommissionPercent = 0;
  std::optional<QString> pictureUrl;
  QList<RolePackage> packages;
  QList<qint64> userIds;  // an unreadable entry stays as 0

  // Throws JsonTypeError when "packages", "userIds" or a package's "types" is not a list.
  static RoleService fromJson(const RolePanelDescriptor& descriptor, const QJsonObject& json);

  // At least one package, each with rows, every row online.
  bool isOnlineOnly() const;
  // The smallest shown package price (the earlier on a tie); none without packages.
  std::optional<double> minPrice() const;
};

// An entry of the platform's catalogue a provider may offer.
struct RoleCatalogItem {
  qint64 id = 0;
  QString name;
  std::optional<QString> pictureUrl;
  // False only for the boolean false of "available", else of "active".
  bool available = true;

  static RoleCatalogItem fromJson(const QJsonObject& json);
};

// One weekly working-hour range; days 1 (Saturday) to 7 (Friday), times "HH:mm".
struct RoleTimeRange {
  qint64 weekDayId = 0;
  QString start;
  QString end;
  qint64 capacity = 1;
  bool active = true;

  static RoleTimeRange fromJson(const QJsonObject& json);
  QJsonObject toJson() const;
  RoleTimeRange copyWith(std::optional<QString> start, std::optional<QString> end, std::optional<qint64> capacity) const;
};

// One served zone: a whole city, or one neighbourhood of it.
struct RoleZone {
  qint64 stateId = 0;
  qint64 cityId = 0;
  QString stateName;
  QString cityName;
  std::optional<qint64> neighborhoodId;  // none: the whole city
  QString neighborhoodName;

  static RoleZone fromJson(const QJsonObject& json);
  // {"stateId", "cityId"} and, for a neighbourhood, "neighborhoodId".
  QJsonObject toJson() const;
  QString label() const;
};

// A city picked again replaces every zone of that city: the other cities' zones stay in order,
// then one zone per picked row (a none row is the whole city) with `city`'s state and city.
QList<RoleZone> replaceCityZones(const QList<RoleZone>& zones, const RoleZone& city,
                                 const QList<std::optional<CompanionLookupOption>>& rows);

}  // namespace brivel
