/*
 * Maps each staff kind to its server word and its Persian label, and reads a server word back by
 * comparing the text with each kind's own word, so the two directions cannot drift apart.
 */
#include "app/features/staff/domain/staff_workplace.h"

namespace brivel {

QString staffWireName(StaffKind kind) {
  switch (kind) {
    case StaffKind::clinic: return QStringLiteral("Clinic");
    case StaffKind::coach: return QStringLiteral("Coach");
    case StaffKind::groomer: return QStringLiteral("Groomer");
  }
  // Reached only by a value outside the enum, which gets a null string.
  return {};
}

QString staffLabel(StaffKind kind) {
  switch (kind) {
    case StaffKind::clinic: return QStringLiteral("کلینیک");
    case StaffKind::coach: return QStringLiteral("مربی");
    case StaffKind::groomer: return QStringLiteral("آرایشگاه");
  }
  return {};
}

std::optional<StaffKind> parseStaffKind(const QString& text) {
  for (StaffKind kind : {StaffKind::clinic, StaffKind::coach, StaffKind::groomer})
    if (text.compare(staffWireName(kind), Qt::CaseInsensitive) == 0) return kind;
  return std::nullopt;
}

}  // namespace brivel
