// What makes the clinic, trainer and groomer panels differ, as data: one constant per role. Every
// record, rule and page of the role panels takes one of these instead of a role of its own, so
// the three panels run one compiled copy of the code.
#pragma once

#include <QList>
#include <QString>

#include "app/core/reserves/domain/reserve_kind.h"
#include "app/features/auth/domain/collaboration_invite.h"

namespace brivel {

enum class RolePanelRole { clinic, coach, groomer };

// How a package row or a reserve is delivered; the wire ids are the platform's.
enum class RoleModeKey { online, inPerson, atHome };

inline constexpr int kModeOnline = 37;
inline constexpr int kModeInPerson = 38;
inline constexpr int kModeAtHome = 39;

struct RoleMode {
  RoleModeKey key = RoleModeKey::inPerson;
  int id = 0;
  QString label;        // the mode's title (also between « » in the package sheet's messages)
  QString description;  // one line under the title
  QString chip;         // the reserve card's short name
};

// Every sentence of the panel's frame that names the role, stored whole per role.
struct RolePanelTexts {
  QString defaultName;     // the identity before a profile is loaded ("کلینیک من")
  QString noAccess;        // the profile list was refused (403)
  QString loadFailed;      // any other failed load, or the profile asked for is not listed
  QString notFoundTitle;   // the account has no profile of the role
  QString notFoundHint;    // followed by the owner-list note
  QString settingsLabel;   // the sidebar gear's tooltip
  QString profileLabel;    // the profile entry of the menus ("مشخصات کلینیک")
  QString profileMoreLine; // its line on the more page
  QString moreGroupTitle;  // the more page's group ("مدیریت کلینیک")
  QString invitesEmptyHint; // under "no invitation waits" on the invitations page
};

struct RolePanelDescriptor {
  // --- identity ---
  RolePanelRole role = RolePanelRole::clinic;
  QString noun;   // "Clinic": the API's word for the role
  QString label;  // "کلینیک": the role in the panel's own words
  QString root;  // "/clinic"
  ReserveKind reserveKind = ReserveKind::clinic;
  CollaborationKind inviteKind = CollaborationKind::clinic;

  // --- JSON keys ---
  QString ownerKey;              // "clinicId"
  QString serviceKey;            // "clinicServiceId"
  QString packageKey;            // "clinicServicePackageId"
  QString messageTypeKey;        // "clinicReserveMessageTypeId"; empty without a chat
  QString messageTypeObjectKey;  // "clinicReserveMessageType"; empty without a chat
  QString inviteNameKey;         // "clinicName"
  QString invitePhoneKey;        // "clinicPhone"
  QString inVenueKey;            // "serviceInPerson" / "serviceInSalon"
  QString onlineKey;             // "serviceOnline"; empty without online service

  // --- modes, in the role's order (none for a role whose packages have no modes) ---
  QList<RoleMode> modes;

  RolePanelTexts texts;

  // --- pages the role has ---
  bool onlineConsultation = false;  // "/<root>/online"
  bool chat = false;                // a reserve's chat and call pages
  bool prescriptions = false;       // "/clinic/prescription"
  bool portfolio = false;           // "/groomer/portfolio"

  // --- switches the records read by ---
  bool trainingBoarding = false;   // reserves and package rows carry boarding days and a daily fee
  bool linkedTrip = false;         // a reserve may carry the pet-taxi trip booked with it
  bool pickupFlag = false;         // a reserve may ask for the pet to be picked up and brought back
  bool centreTypes = false;        // the profile carries centre type ids
  bool urgentOnlineFirst = false;  // the dashboard's urgent list puts online reserves first
  bool liveDeadlineBanner = false;  // a waiting reserve counts its answer time down each second

  // The mode with that wire id; null for any other id.
  const RoleMode* modeOf(int id) const;
  const RoleMode* modeOf(RoleModeKey key) const;
};

const RolePanelDescriptor& clinicPanel();
const RolePanelDescriptor& coachPanel();
const RolePanelDescriptor& groomerPanel();
// The three, clinic first.
QList<const RolePanelDescriptor*> rolePanels();
const RolePanelDescriptor& rolePanel(RolePanelRole role);

}  // namespace brivel
