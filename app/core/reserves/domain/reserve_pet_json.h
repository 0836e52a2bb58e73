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

#include "app/core/reserves/domain/companion_reservation_pet.h"
#include "app/core/utils/json_bytes.h"

namespace brivel {

// Every pet of a reserve: its "pets", "userPets" or "petItems" list (duplicates of one user pet
// once), else the one pet the reserve's own keys describe. `now` (default: the current time)
// dates the age texts.
QList<CompanionReservationPet> reservePetsFromJson(const QJsonObject& reserve, const QDateTime& now = {});
QList<CompanionReservationPet> reservePetsFromJson(const JsonBytesObject& reserve, const QDateTime& now = {});

// One pet from a pet item or a whole reserve; none when it has neither a name nor an id.
std::optional<CompanionReservationPet> reservePetFromJson(const QJsonObject& json, qint64 id, const QDateTime& now = {});

// The reply of GET "/api/UserPet/<id>" with its breed names looked up; `id` when the reply has none.
CompanionReservationPet reservePetFromUserPet(const QJsonObject& userPet, const QString& breedName,
                                              const QString& secondBreedName, qint64 id, const QDateTime& now = {});

// The first usable picture of `json` ("picture" text, the picture object's url/path/filePath, the
// further keys, the user pet pictures) as a file-host URL; none without one.
std::optional<QString> reserveImageUrl(const QJsonObject& json, const QStringList& extraKeys = {});
std::optional<QString> reserveImageUrl(const JsonBytesObject& json, const QStringList& extraKeys = {});
// The first of `values` that is a usable picture path, as a file-host URL.
std::optional<QString> reserveImageUrlOf(std::initializer_list<QJsonValue> values);
std::optional<QString> reserveImageUrlOf(std::initializer_list<JsonBytesValue> values);

QString reservePetName(const QJsonObject& reserve);
QString reservePetName(const JsonBytesObject& reserve);
qint64 reserveUserPetId(const QJsonObject& reserve);
qint64 reserveUserPetId(const JsonBytesObject& reserve);

// "کمتر از یک ماه", "2 سال و 3 ماه" … from an ISO birthday; empty for no date, a year before
// 1990 or a date after `now`.
QString reserveAgeText(const QString& birthday, const QDateTime& now = {});

}  // namespace brivel
