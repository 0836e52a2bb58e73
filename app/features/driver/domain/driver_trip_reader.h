// The one reader of the back end's trip objects, whose shape varies between endpoints: values
// under several keys, nested or flat, numbers as text, placeholder dates. Pure: a picture given
// only by id is left for the repository to look up, named in the draft. It reads Qt's objects and
// the reply's own bytes (json_bytes.h) alike; a list is read from its bytes, where Qt's look-ups
// and a QString for every key were most of a trip's read.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

#include "app/core/utils/json_bytes.h"

#include "app/features/driver/domain/driver_models.h"

namespace brivel::driver_json {

// The value helpers every driver reader uses.
QJsonObject asMap(const QJsonValue& value);
qint64 asInt(const QJsonValue& value);
std::optional<qint64> asNullableInt(const QJsonValue& value);
double asNum(const QJsonValue& value);
std::optional<double> asNullableDouble(const QJsonValue& value);
bool asBool(const QJsonValue& value);
// The value's trimmed text; empty for null, "null", objects and lists.
QString textOf(const QJsonValue& value);
// The first key whose trimmed text is neither empty nor "null"; else `fallback`.
QString text(const QJsonObject& map, std::initializer_list<const char*> keys, const QString& fallback = {});
std::optional<QString> firstNonEmpty(std::initializer_list<QJsonValue> values);
// The first key whose value is present and not null; undefined otherwise.
QJsonValue firstPresent(const QJsonObject& map, std::initializer_list<const char*> keys);
// The trimmed text when it is a date of 1900 or later.
std::optional<QString> realDate(const QJsonValue& value);
QString formatPersianDate(const QString& text);
QString money(double amount);
// A business failure: "isSuccess" exactly false.
bool isRefusal(const QJsonValue& body);

}  // namespace brivel::driver_json

namespace brivel {

// A trip as read, with the pictures still to look up: each slot's id, used only while its URL is
// none.
struct DriverTripDraft {
  DriverTrip trip;
  qint64 passengerPictureId = 0;
  QList<qint64> petPictureIds;  // one per pet, 0 when none
};

DriverTripDraft readDriverTrip(const QJsonObject& map);
DriverTripDraft readDriverTrip(const JsonBytesObject& map);
// The rows of a list, in order; texts that repeat down the list (amounts) are made once.
QList<DriverTripDraft> readDriverTrips(const QList<JsonBytesObject>& rows);

// The elements of a trip list reply: "data" when a list, else "data"."list", else "list". None
// for a missing list; throws StateError for a list key holding something else.
QList<QJsonObject> driverTripListRows(const QJsonValue& body);
QList<JsonBytesObject> driverTripListRows(const JsonBytesValue& body);

DriverLiveState readDriverLiveState(const QJsonObject& object);

}  // namespace brivel
