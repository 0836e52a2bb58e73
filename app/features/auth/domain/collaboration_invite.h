// A clinic's, trainer's or groomer's invitation to join its staff, waiting for the user's answer.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace brivel {

enum class CollaborationKind { groomer, clinic, coach };

// "آرایشگاه", "کلینیک", "مربی".
QString collaborationLabel(CollaborationKind kind);
// The endpoint segment: "Groomer", "Clinic", "Coach".
QString collaborationSegment(CollaborationKind kind);
// "groomer", "clinic", "coach": the prefix of the row's name and phone keys.
QString collaborationName(CollaborationKind kind);

struct CollaborationInvite {
  CollaborationKind kind = CollaborationKind::clinic;
  // 0 when the row had none or it was not a number.
  int id = 0;
  // The inviting provider's name and phone; empty when missing.
  QString name;
  QString phone;

  // "دعوت به همکاری در <label>" and, with a name, " «<name>»".
  QString headline() const;

  // One row of "/api/EndUser/<Segment>StaffInvite": "id", "<name>Name", "<name>Phone".
  static CollaborationInvite fromJson(CollaborationKind kind, const QJsonObject& row);
};

struct CollaborationData {
  QList<CollaborationInvite> invites;
};

}  // namespace brivel
