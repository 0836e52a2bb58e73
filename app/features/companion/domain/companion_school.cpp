/*
 * Words a school's location and the filter names, and picks the schools a list shows.
 * visibleSchools keeps a school when schoolPasses and schoolMatchesSearch both accept it.
 */
#include "app/features/companion/domain/companion_school.h"

#include <QStringList>

namespace brivel {

QString CompanionSchool::location() const {
  QStringList parts;
  // Each name joins just when present, so a lone city gets no separator.
  if (!stateName.isEmpty()) parts.append(stateName);
  if (!cityName.isEmpty()) parts.append(cityName);
  return parts.join(QStringLiteral("، "));
}

QString schoolFilterLabel(SchoolFilter filter) {
  switch (filter) {
    case SchoolFilter::all: return QStringLiteral("همه");
    case SchoolFilter::active: return QStringLiteral("فعال");
    case SchoolFilter::pending: return QStringLiteral("در انتظار تأیید");
  }
  return {};
}

bool schoolPasses(const CompanionSchool& school, SchoolFilter filter) {
  switch (filter) {
    case SchoolFilter::all: return true;
    case SchoolFilter::active: return school.active;
    // Approval alone is tested, so a school refused with a note is listed along with those under
    // review.
    case SchoolFilter::pending: return !school.approve;
  }
  return false;
}

bool schoolMatchesSearch(const CompanionSchool& school, const QString& text) {
  const QString needle = text.trimmed().toLower();
  if (needle.isEmpty()) return true;
  return school.name.toLower().contains(needle) || school.location().contains(needle) || school.address.contains(needle);
}

QList<CompanionSchool> visibleSchools(const QList<CompanionSchool>& schools, SchoolFilter filter, const QString& text) {
  // schoolMatchesSearch trims and lower-cases again, which leaves this text as it is.
  const QString needle = text.trimmed().toLower();
  QList<CompanionSchool> out;
  for (const CompanionSchool& school : schools)
    if (schoolPasses(school, filter) && schoolMatchesSearch(school, needle)) out.append(school);
  return out;
}

}  // namespace brivel
