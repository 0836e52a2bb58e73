// Everything the panel selection hub shows, built without any I/O from the current-user record
// and the sources its load fetched: one choice per panel the account may open, in display order,
// with what each tile shows and what it opens.
#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/core/notifications/presentation/notification_inbox_view_model.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/setup/profile_session.h"
#include "app/core/theme/adaptive_color.h"
#include "app/features/auth/domain/collaboration_invite.h"
#include "app/features/companion/domain/companion_school.h"
#include "app/features/staff/domain/staff_workplace.h"

namespace brivel {

// What a tile opens; the view picks the glyph and the corner icon from it.
enum class RoleKind { store, centre, pansion, groomer, coach, school, clinic, staff, driver, acting };

struct RoleChoice {
  RoleKind kind = RoleKind::store;
  // Only on acting choices.
  std::optional<ProviderMembership> membership;
  QString title;
  QString kindLabel;
  QString route;
  // Whose unread inbox items the tile counts; the store and driver tiles only.
  std::optional<NotificationAudience> audience;
  AdaptiveColor accent = AdaptiveColor::fixed(0);
  std::optional<QString> imageUrl;
  // Up to three pictures; the boarding tile only.
  QStringList images;
  // At most one is set, and never together with `membership`.
  std::optional<int> groomerId, coachId, clinicId, schoolId;
  // The service centre the tile opens (its "companionId"); counts as a profile id for branches.
  std::optional<int> centreId;
  // Number among several tiles of the same kind, from 1; 0 when it is the only one.
  int branch = 0;
  bool pending = false;
  // Only ever together with `pending`.
  bool rejected = false;

  // The profile id the tile opens: groomer, trainer, clinic, school or centre, else none.
  std::optional<int> profileId() const;
  // Keys a tile: route, "/" and the profile id, else the membership's provider-user id, else 0.
  QString key() const;

  static RoleChoice admin(const ProviderMembership& membership);
  // Trimmed text; empty or "null" gives none; otherwise the address on the file host.
  static std::optional<QString> resolveImageUrl(const QJsonValue& value);
};

// What fromCurrentUser reads. Identities are empty objects when not loaded or failed.
struct RoleSelectionSources {
  QJsonObject user;
  // Only the basics of each profile row: the role panels read the whole profile themselves.
  QList<ProviderProfileBasics> clinics;
  QList<ProviderProfileBasics> coaches;
  QList<ProviderProfileBasics> groomers;
  QList<CompanionSchool> schools;
  QList<QJsonObject> pansions;
  QList<StaffWorkplace> workplaces;
  QList<ProviderMembership> memberships;
  CollaborationData collaboration;
  QJsonObject store;
  QJsonObject driver;
  // The owned service centre's record ("/api/Companion/Companion/<id>"); empty when none loaded.
  QJsonObject centre;
  // The access says the account owns a centre: its tile shows even when the record did not load.
  bool ownsCenter = false;
  // Source label and error text, in the order the sources failed.
  QList<QPair<QString, QString>> errors;
  bool isStaff = false;
  bool isProvider = false;
};

struct RoleSelectionData {
  QList<RoleChoice> choices;
  QList<QPair<QString, QString>> sourceErrors;
  bool canCreatePansion = false;
  bool hasGroomers = false, hasCoaches = false, hasClinics = false, hasSchools = false;
  QString userName;
  QString mobile;
  std::optional<QString> userImageUrl;
  QList<CollaborationInvite> invites;
  bool isStaff = false;
  bool isProvider = false;

  static RoleSelectionData fromCurrentUser(const RoleSelectionSources& sources);

  bool hasSourceError(const QString& label) const;
  bool hasRoute(const QString& route) const;
  // The request kinds the user owns: "companion" for a provider, "store" and "driver" when
  // their tiles are there.
  QStringList ownedKinds() const;
  // "driver", "store", "companion", in this order, each one not owned.
  QStringList availableKinds() const;

  // --- Readers, shared with the hub's load ----------------------------------------------------
  // The value under `key`, else under `key` with its first letter upper-cased, else under the
  // first key equal to it without letter case; undefined when none.
  static QJsonValue value(const QJsonObject& object, const QString& key);
  static QString displayName(const QJsonObject& object, const QStringList& keys, const QString& fallback);
  static QString userNameOf(const QJsonObject& user);
  // The first dotted path ("a.0.b") that leads to an integer above 0; 0 when none does.
  static qint64 extractId(const QJsonValue& value, const QStringList& paths);
  static std::optional<QString> imageFrom(const QJsonObject& user);
  static std::optional<QString> entityImage(const QJsonObject& object);
};

}  // namespace brivel
