// The seller's store profile as the back end keeps it, read tolerantly: each field under its
// keys in a fixed order, the first present and not null wins, with a stated default.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace brivel {

struct StoreModel {
  int id = 0;
  QString name;
  std::optional<QString> summary;
  std::optional<QString> description;
  std::optional<QString> address;
  std::optional<QString> phone;
  std::optional<QString> mobile;
  std::optional<QString> email;
  std::optional<QString> logo;
  std::optional<QString> banner;
  std::optional<int> pictureId;
  std::optional<int> iconId;
  bool available = true;
  int type = 0;
  std::optional<double> latitude;
  std::optional<double> longitude;
  double rateAvg = 0;
  int rateCount = 0;
  double maxDiscountPercent = 0;
  bool approved = true;
  QString approvalValue;

  static StoreModel parseJson(const QJsonObject& json);
  // The 21 fields under their own names, nulls included.
  QJsonObject toJson() const;
  // "StoreModel(id: 1, name: …, …)".
  QString toString() const;
  // Both coordinates are there.
  bool hasLocation() const { return latitude.has_value() && longitude.has_value(); }

  friend bool operator==(const StoreModel&, const StoreModel&) = default;
};

size_t qHash(const StoreModel& store, size_t seed = 0);

namespace store_json {
// A text value unchanged; an object's first non-null "url", "path", "filePath", "fileName" as
// text; anything else none.
std::optional<QString> filePath(const QJsonValue& value);
// Any value but null as its text form (a number as its decimal text).
std::optional<QString> asString(const QJsonValue& value);
// A number, or a text holding one; none otherwise.
std::optional<double> asDoubleOrNull(const QJsonValue& value);
// A number truncated, or a text holding a decimal integer; none otherwise.
std::optional<qint64> asIntOrNull(const QJsonValue& value);
}  // namespace store_json

}  // namespace brivel
