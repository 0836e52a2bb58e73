// The staff desk's records: the three roles a centre can employ staff in, and one centre where
// the signed-in user works.
#pragma once

#include <QJsonObject>
#include <QString>

#include <optional>

namespace brivel {

enum class StaffKind { clinic, coach, groomer };

// The server's role word ("Clinic", "Coach", "Groomer").
QString staffWireName(StaffKind kind);
// "کلینیک", "مربی", "آرایشگاه".
QString staffLabel(StaffKind kind);
// The kind whose wire name equals `text` without regard to letter case; the text is not trimmed.
std::optional<StaffKind> parseStaffKind(const QString& text);

struct StaffWorkplace {
  StaffKind kind = StaffKind::clinic;
  int venueId = 0;
  // Never empty: a row without a name is named by its kind label, " #" and its venue id.
  QString name;
  bool isOwner = false;
  int openAssignedCount = 0;
};

}  // namespace brivel
