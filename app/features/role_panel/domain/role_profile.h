// A clinic, trainer or groomer profile as the role panels read it: the panel selection's basics
// plus address, map point, delivery modes, facilities, ratings and pictures. It keeps the map it
// was read from: a save sends back every key it does not change.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "app/core/setup/profile_session.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"

namespace brivel {

struct RoleProfile : ProviderProfileBasics {
  const RolePanelDescriptor* descriptor = nullptr;

  QString phone;
  QString addressValue;
  qint64 stateId = 0;
  qint64 cityId = 0;
  QString cityName;
  // None without "x", or for the point 0, 0.
  std::optional<double> latitude;
  std::optional<double> longitude;
  QString summary;
  QString description;
  QString regulations;
  QList<qint64> typeIds;  // centre types, only for a role with them
  bool serviceOnline = false;
  bool serviceInVenue = true;  // "serviceInPerson" / "serviceInSalon"; true when absent
  bool serviceAtHome = false;
  bool hasParking = false;
  bool hasWaitingRoom = false;
  bool hasCamera = false;
  qint64 maxConcurrentPets = 0;
  qint64 boardingCapacity = 0;  // training boarding only; 0 = no limit
  bool active = false;
  std::optional<qint64> pictureId;
  std::optional<qint64> backgroundPictureId;
  std::optional<QString> backgroundUrl;
  double rateAvg = 0;
  qint64 rateCount = 0;
  QJsonObject raw;

  // Throws JsonTypeError when "typeIds" or "types" is present but not a list.
  static RoleProfile fromJson(const RolePanelDescriptor& descriptor, const QJsonObject& json);

  // The offered modes in the role's order.
  QList<const RoleMode*> modes() const;
  double commissionPercent() const;
  bool licenseApproved() const;
  bool showToSite() const;
  // A city, a map point and an address: one changed value may be saved on its own.
  bool canSavePartially() const;
};

}  // namespace brivel
