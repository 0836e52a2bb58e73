// The smaller records of the role panels: the team, a staff invitation, a reserve chat message,
// gallery pictures, reviews, settlements, the people a service wizard offers, and the dashboard's
// snapshot with its urgent and latest lists.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

#include "app/features/auth/domain/collaboration_invite.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "app/features/role_panel/domain/role_profile.h"
#include "app/features/role_panel/domain/role_reserve.h"
#include "app/features/role_panel/domain/role_services.h"

namespace brivel {

// A member, or invited member, of the provider's team.
struct RoleStaff {
  qint64 id = 0;  // the membership
  qint64 userId = 0;
  QString fullName;
  QString mobile;
  bool active = false;
  std::optional<bool> userAccept;  // none: no answer yet
  std::optional<QDateTime> inviteDate;
  // The "expertises" ids; "expertiseId" alone only when that list is missing or empty.
  QList<qint64> expertiseIds;
  QString expertiseName;
  std::optional<QString> pictureUrl;

  // Throws JsonTypeError when "expertises" is present but not a list.
  static RoleStaff fromJson(const QJsonObject& json);
};

// The signed-in user's invitation to a provider's team: the hub's record, read with the role's
// name and phone keys (RoleInvite::fromJson(descriptor.inviteKind, row)).
using RoleInvite = CollaborationInvite;

inline constexpr int kMessageText = 140;
inline constexpr int kMessagePicture = 141;
inline constexpr int kMessageVoice = 142;

// One message of a reserve's chat.
struct RoleMessage {
  qint64 id = 0;
  qint64 senderUserId = 0;
  qint64 typeId = 0;  // the role's type key, else the "id" of its type object
  QString content;
  QDateTime createDate;  // `receivedAt` when the message has none
  QString replyText;
  QStringList attachmentUrls;  // the full pictures, else the thumbnails

  // Throws JsonTypeError when "attachments" is present but not a list.
  static RoleMessage fromJson(const RolePanelDescriptor& descriptor, const QJsonObject& json, const QDateTime& receivedAt);
};

struct RolePicture {
  qint64 id = 0;
  QString url;  // empty when the row had no readable picture
};

// A logo and banner uploaded while the profile could not be saved yet, for the wizard to adopt.
struct PendingRoleImages {
  std::optional<qint64> pictureId;
  std::optional<QByteArray> pictureBytes;
  std::optional<qint64> backgroundPictureId;
};

struct RoleReview {
  qint64 id = 0;
  qint64 rate = 0;
  QString text;
  QString userName;
  QString answer;  // empty when not answered
  std::optional<QDateTime> createDate;
  qint64 statusId = 0;  // 2 approved, 3 rejected, else waiting for the platform

  static RoleReview fromJson(const QJsonObject& json);
};

struct RoleSettlement {
  qint64 id = 0;
  std::optional<QDateTime> createDate;
  double paidPrice = 0;
  QString trackingCode;
  qint64 itemCount = 0;
  QString cardLast4;  // empty for a card number shorter than four characters

  static RoleSettlement fromJson(const QJsonObject& json);
};

struct RoleSettlementItem {
  QString code;
  QString bookerFullName;
  double paymentPrice = 0;
  double siteShare = 0;
  double providerShare = 0;

  static RoleSettlementItem fromJson(const QJsonObject& json);
};

// Someone a service wizard may assign to a service.
struct WizardPerson {
  qint64 id = 0;  // a user id
  QString name;
  QString roleLabel;
  QString mobile;
  std::optional<QString> pictureUrl;
};

// The signed-in owner (from the current-user record, labelled `ownerLabel`) and then every staff
// member who accepted and is active, once each.
QList<WizardPerson> wizardPeople(const QJsonObject& currentUser, const QList<RoleStaff>& staff, const QString& ownerLabel);

struct RoleDashboardFigures;

// What a dashboard is built from, condensed once per load.
struct RoleDashboardData {
  const RolePanelDescriptor* descriptor = nullptr;
  RoleProfile profile;
  QList<RoleReserve> reserves;
  QList<RoleService> services;
  bool hasHours = false;

  // The reserves waiting for a decision, earliest deadline (else date) first; with the role's
  // switch, online ones before the rest. Without any date a reserve sorts last.
  QList<RoleReserve> urgent() const;
  // The others, latest payment (else date) first; without any date last.
  QList<RoleReserve> latest() const;
  bool hasServices() const { return !services.isEmpty(); }
  bool hasApprovedService() const;
  // The money and count figures (role_dashboard.h); `today` is Tehran's date.
  RoleDashboardFigures figures(const QDate& today) const;
};

}  // namespace brivel
