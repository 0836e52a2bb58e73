// The record the centre wizard hands to the save: a centre as the owner entered it, its own
// checks, and the body the back end takes.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace brivel {

struct PansionDraft {
  int id = 0;  // 0 for a new centre
  QString name;
  std::optional<bool> isDaycare;  // true: day care only; false: boarding only; none: both or nothing
  bool offersBoth = false;
  bool isInfectious = false;
  int stateId = 0;
  int cityId = 0;
  QString description;
  QString address;
  std::optional<double> latitude;
  std::optional<double> longitude;
  std::optional<int> pictureId;
  qint64 pansionPrice = 0;  // toman per night
  qint64 schoolPrice = 0;   // toman per day-care hour
  QString regulations;
  QString openHour;  // "HH:mm"
  QString closeHour;

  // The first problem as a sentence for the owner, or none.
  std::optional<QString> validationError() const;
  // The body of POST/PUT "/api/Provider/Pansion".
  QJsonObject body() const;

  // Minutes after midnight of an "HH:mm" text (two digits each), or none.
  static std::optional<int> minutes(const QString& text);

  friend bool operator==(const PansionDraft&, const PansionDraft&) = default;
};

}  // namespace brivel

namespace brivel {

// The warning after a saved centre whose gallery links or species requests partly failed; empty
// when nothing failed.
QString pansionPartialSaveWarning(int failedPictures, int failedPets);

}  // namespace brivel
