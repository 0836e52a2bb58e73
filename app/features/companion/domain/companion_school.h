// A training school record. The panel selection fills only what its tile shows; the school pages
// read the whole record (companionSchoolFromJson) and the list adds its two counts.
#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace brivel {

struct CompanionSchool {
  int id = 0;
  QString name;
  std::optional<QString> pictureUrl;
  bool approve = false;
  // The admin's note on a refused school; empty when there is none.
  QString approvalValue;
  QString description;
  QString address;
  QString regulations;
  std::optional<double> latitude;
  std::optional<double> longitude;
  int stateId = 0;
  int cityId = 0;
  QString stateName;
  QString cityName;
  std::optional<int> pictureId;
  bool active = false;
  double rateAvg = 0;
  int rateCount = 0;
  int activeCourses = 0;
  int reserves = 0;

  // The state and city names present, joined by "، ".
  QString location() const;
  bool rejected() const { return !approve && !approvalValue.isEmpty(); }
  bool underReview() const { return !approve && approvalValue.isEmpty(); }
};

enum class SchoolFilter { all, active, pending };

inline constexpr SchoolFilter kSchoolFilters[] = {SchoolFilter::all, SchoolFilter::active, SchoolFilter::pending};

QString schoolFilterLabel(SchoolFilter filter);
bool schoolPasses(const CompanionSchool& school, SchoolFilter filter);
// The list's search: the trimmed text, lower-cased, in the lower-cased name, or as written in the
// location or the address; a blank text passes every school.
bool schoolMatchesSearch(const CompanionSchool& school, const QString& text);
// The schools passing both, in their order.
QList<CompanionSchool> visibleSchools(const QList<CompanionSchool>& schools, SchoolFilter filter, const QString& text);

}  // namespace brivel
