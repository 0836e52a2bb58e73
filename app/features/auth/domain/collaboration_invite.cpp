#include "app/features/auth/domain/collaboration_invite.h"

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

}  // namespace brivel
