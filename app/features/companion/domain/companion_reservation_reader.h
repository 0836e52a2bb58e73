// Reading one reserve object of "/api/Companion/CompanionReserve" into a CompanionReservation.
// The server's keys differ between the list and the detail and between versions; every value is
// read tolerantly and nothing here fails on bad data. The look-ups a reserve may need (pictures
// by id, the at-home address, the time slot) are the repository's: `sources` says what to look
// up, `readCompanionReservation` builds the record from the object and what was found.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "app/core/map/domain/brivel_address_info.h"
#include "app/features/companion/domain/companion_reservation_data.h"

namespace brivel {

// A picture: the address the object names, else the id to look up (none when neither).
struct CompanionPictureSource {
  std::optional<QString> url;
  std::optional<qint64> id;

  // The absolute address of the first text candidate, else the first positive id.
  static CompanionPictureSource of(std::initializer_list<QJsonValue> texts, std::initializer_list<QJsonValue> ids);
};

struct CompanionReservationSources {
  CompanionPictureSource cover;
  CompanionPictureSource booker;
  CompanionPictureSource service;
  QList<CompanionPictureSource> packages;  // one per package, in order
  QList<QJsonObject> pets;                 // the "userPets" objects, in order
  QJsonObject bookerObject;                // handed to the address loader
  bool atHome = false;
  // The start time the object carries; when empty the slot `slotId` is asked for.
  QString startTime;
  QString endTime;
  qint64 slotId = 0;

  static CompanionReservationSources of(const QJsonObject& reserve);
};

// What the repository found for one reserve.
struct CompanionReservationLookups {
  std::optional<QString> coverPictureUrl;
  std::optional<QString> bookerPictureUrl;
  std::optional<QString> servicePictureUrl;
  QList<std::optional<QString>> packagePictureUrls;  // one per package, in order
  BrivelAddressInfo address;
  // The looked-up slot's start and end, when one was asked for and found.
  std::optional<QPair<QString, QString>> slot;
  QList<CompanionReservationPet> pets;
};

CompanionReservation readCompanionReservation(const QJsonObject& reserve, const CompanionReservationLookups& found);

// One "userPets" entry; `lookedUpPicture` stands in when the entry names no picture address.
CompanionPictureSource companionReservationPetPicture(const QJsonObject& pet);
CompanionReservationPet readCompanionReservationPet(const QJsonObject& pet, const std::optional<QString>& lookedUpPicture = std::nullopt);

// None for an empty object.
std::optional<CompanionPetTrip> readCompanionPetTrip(const QJsonObject& trip);
CompanionBookerInfo readCompanionBookerInfo(const QJsonObject& booker);

CompanionReservationMode companionReservationModeOf(qint64 typeId);

// The body's "data" when that is a non-empty object, else the body itself.
QJsonObject companionUnwrap(const QJsonValue& body);

}  // namespace brivel
