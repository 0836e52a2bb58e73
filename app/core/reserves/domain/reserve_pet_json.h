// Tolerant readers of the pet and picture facts in a reserve's JSON. The back end sends the same
// facts under many shapes (a nested user pet or pet kind, flat keys with or without a "pet"
// prefix, picture objects or plain paths); these try the shapes in one fixed order so that every
// reserve view shows the same values. Pure: no state, no requests, nothing thrown on odd input.
#pragma once

#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>
#include <span>

#include "app/core/reserves/domain/companion_reservation_pet.h"
#include "app/core/utils/json_bytes.h"

namespace brivel {

// Every pet of a reserve: its "pets", "userPets" or "petItems" list (duplicates of one user pet
// once), else the one pet the reserve's own keys describe. `now` (default: the current time)
// dates the age texts.
QList<CompanionReservationPet> reservePetsFromJson(const QJsonObject& reserve, const QDateTime& now = {});
QList<CompanionReservationPet> reservePetsFromJson(const JsonBytesObject& reserve, const QDateTime& now = {});

// The reserve's own values the pet readers start from ("pets", "userPets", "petItems", "userPet",
// "pet", "petName", "userPetId"), for a reader that takes them in its one pass over the reserve.
template <class V>
struct ReservePetValues {
  V pets, userPets, petItems, userPet, pet, petName, userPetId;
};
// reservePetsFromJson, reservePetName and reserveUserPetId of the reserve, over those values.
struct ReservePetsRead {
  QList<CompanionReservationPet> pets;
  QString petName;
  qint64 userPetId = 0;
};
ReservePetsRead reservePetsOfValues(const QJsonObject& reserve, const ReservePetValues<QJsonValue>& values, const QDateTime& now = {});
ReservePetsRead reservePetsOfValues(const JsonBytesObject& reserve, const ReservePetValues<JsonBytesValue>& values,
                                    const QDateTime& now = {});

// One pet from a pet item or a whole reserve; none when it has neither a name nor an id.
std::optional<CompanionReservationPet> reservePetFromJson(const QJsonObject& json, qint64 id, const QDateTime& now = {});

// The reply of GET "/api/UserPet/<id>" with its breed names looked up; `id` when the reply has none.
CompanionReservationPet reservePetFromUserPet(const QJsonObject& userPet, const QString& breedName,
                                              const QString& secondBreedName, qint64 id, const QDateTime& now = {});

// The first usable picture of `json` ("picture" text, the picture object's url/path/filePath, the
// further keys, the user pet pictures) as a file-host URL; none without one.
std::optional<QString> reserveImageUrl(const QJsonObject& json, const QStringList& extraKeys = {});
std::optional<QString> reserveImageUrl(const JsonBytesObject& json, const QStringList& extraKeys = {});
// The same with the further keys as Latin-1 literals (cheaper to look up).
std::optional<QString> reserveImageUrl(const QJsonObject& json, std::span<const QLatin1StringView> extraKeys);
std::optional<QString> reserveImageUrl(const JsonBytesObject& json, std::span<const QLatin1StringView> extraKeys);
// The first of `values` that is a usable picture path, as a file-host URL.
std::optional<QString> reserveImageUrlOf(std::initializer_list<QJsonValue> values);
std::optional<QString> reserveImageUrlOf(std::initializer_list<JsonBytesValue> values);
// reserveImageUrl over values a reader took in its one pass over the object: its "picture",
// "bookerPicture", the further keys' values in order and "userPetPictures".
std::optional<QString> reserveImageUrlOfFields(const QJsonValue& picture, const QJsonValue& bookerPicture,
                                               std::initializer_list<QJsonValue> further, const QJsonValue& userPetPictures);
std::optional<QString> reserveImageUrlOfFields(const JsonBytesValue& picture, const JsonBytesValue& bookerPicture,
                                               std::initializer_list<JsonBytesValue> further, const JsonBytesValue& userPetPictures);

QString reservePetName(const QJsonObject& reserve);
QString reservePetName(const JsonBytesObject& reserve);
qint64 reserveUserPetId(const QJsonObject& reserve);
qint64 reserveUserPetId(const JsonBytesObject& reserve);

// "کمتر از یک ماه", "2 سال و 3 ماه" … from an ISO birthday; empty for no date, a year before
// 1990 or a date after `now`.
QString reserveAgeText(const QString& birthday, const QDateTime& now = {});

}  // namespace brivel
