/*
 * Turns a row of a staff invitation reply into a CollaborationInvite and supplies the texts that
 * depend on its kind. The segment is the base name: lower-cased, it becomes the prefix of the
 * row's keys.
 */
#include "app/features/auth/domain/collaboration_invite.h"

#include "app/core/utils/exact_integer.h"
#include "app/core/utils/json_read.h"

namespace brivel {

QString collaborationLabel(CollaborationKind kind) {
  switch (kind) {
    case CollaborationKind::groomer: return QStringLiteral("آرایشگاه");
    case CollaborationKind::clinic: return QStringLiteral("کلینیک");
    case CollaborationKind::coach: return QStringLiteral("مربی");
  }
  return {};
}

QString collaborationSegment(CollaborationKind kind) {
  switch (kind) {
    case CollaborationKind::groomer: return QStringLiteral("Groomer");
    case CollaborationKind::clinic: return QStringLiteral("Clinic");
    case CollaborationKind::coach: return QStringLiteral("Coach");
  }
  return {};
}

QString collaborationName(CollaborationKind kind) { return collaborationSegment(kind).toLower(); }

QString CollaborationInvite::headline() const {
  QString text = QStringLiteral("دعوت به همکاری در ") + collaborationLabel(kind);
  if (!name.isEmpty()) text += QStringLiteral(" «") + name + QStringLiteral("»");
  return text;
}

CollaborationInvite CollaborationInvite::fromJson(CollaborationKind kind, const QJsonObject& row) {
  // For coach the prefix is "coach", so the name and phone are read from "coachName" and
  // "coachPhone".
  const QString prefix = collaborationName(kind);
  CollaborationInvite invite;
  invite.kind = kind;
  const QJsonValue id = row.value(QStringLiteral("id"));
  if (id.isDouble()) {
    invite.id = truncatedInt(id.toDouble()).value_or(0);
  } else {
    // An id may also arrive as text: "42" gives 42, while "4a" fails to convert and gives 0.
    bool ok = false;
    const int n = jsonText(id).toInt(&ok);
    invite.id = ok ? n : 0;
  }
  invite.name = jsonText(row.value(prefix + QStringLiteral("Name")));
  invite.phone = jsonText(row.value(prefix + QStringLiteral("Phone")));
  return invite;
}

}  // namespace brivel
