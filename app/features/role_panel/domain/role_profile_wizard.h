// The profile wizard of the clinic, trainer and groomer panels without widgets: the form, every
// text that names the role (stored whole per role), each step's validation and the body a save
// sends. One set of rules for the three roles, fed by the descriptor.
#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

#include "app/core/reserves/domain/companion_lookup_option.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "app/features/role_panel/domain/role_profile.h"
#include "app/features/role_panel/domain/role_services.h"

namespace brivel {

inline constexpr int kRoleWizardSteps = 5;

// One service-method switch of step 2, in the role's order.
struct RoleMethodSwitch {
  RoleModeKey key = RoleModeKey::inPerson;
  QString wireKey;  // "serviceOnline", "serviceInPerson", "serviceInSalon", "serviceAtHome"
  QString title;
  QString onText;
  QString offText;
};

struct RoleWizardTexts {
  QString confirmationKind;  // ProfileConfirmation's kind
  QString createLabel;       // the last step's button for a new profile
  QString introHeading;
  QString introHint;
  QString logoCaption;
  QString cropTitle;
  QString nameLabel;
  QString nameHint;
  QString summaryHint;
  QString locationHeading;
  QString locationHint;
  QString aboutLabel;
  QString nameEmpty;
  QString nameTooLong;
  QString phoneMissing;
  QString pointMissing;
  QString noMethod;
  QString zoneTitle;
  QString capacityTitle;       // the card of concurrent hourly appointments
  QString capacityReviewLabel;
  QList<RoleMethodSwitch> switches;
  QString created;  // the toast after a new profile
  QString resubmitTitle;
  QString resubmitMessage;
  QString resubmitConfirm;
  QString reviewHint;
};

const RoleWizardTexts& roleWizardTexts(const RolePanelDescriptor& descriptor);

// The clinic's centre types, in their order: id and label.
struct RoleCentreType {
  qint64 id = 0;
  QString label;
};
const QList<RoleCentreType>& roleCentreTypes();
inline constexpr qint64 kDefaultCentreType = 40;

// Everything the owner enters, with the look-up choices.
struct RoleProfileForm {
  QString name;
  QString phone;
  QString summary;
  QString address;
  QString description;
  QString regulations;
  QString year;
  QString license;
  QString instagram;
  QString website;
  QString boardingCapacity = QStringLiteral("۰");  // training boarding only
  std::optional<CompanionLookupOption> state;
  std::optional<CompanionLookupOption> city;
  std::optional<double> latitude;
  std::optional<double> longitude;
  QList<qint64> typeIds;  // in the order chosen
  bool online = false;
  bool inVenue = true;
  bool atHome = false;
  bool parking = false;
  bool waitingRoom = false;
  bool camera = false;
  qint64 maxPets = 1;
  QList<qint64> petIds;  // in the order chosen
  QList<RoleZone> zones;
  bool zonesSkipped = false;
  bool zonesChanged = false;
  // The stored zones could not be read: they are left as they are until a read succeeds.
  bool zonesUnknown = false;
  std::optional<qint64> pictureId;
  std::optional<qint64> backgroundPictureId;
  bool uploading = false;

  bool method(RoleModeKey key) const;
  void setMethod(RoleModeKey key, bool on);
  bool operator==(const RoleProfileForm& other) const;
};

bool operator==(const RoleZone& a, const RoleZone& b);

// The first failing rule's message of `step`, none when it passes.
std::optional<QString> validateRoleProfileStep(const RolePanelDescriptor& descriptor, const RoleProfileForm& form, int step);
// The save's body in its key order. An update leaves out what only a create may set (the
// groomer's pickup keys), so the merge keeps what the server holds.
QJsonObject roleProfileBody(const RolePanelDescriptor& descriptor, const RoleProfileForm& form, bool creating);
// The capacity field as sent: an integer, 0 when empty or not a number.
qint64 boardingCapacityValue(const QString& text);

// The form of a stored profile (the pets, zones and look-up choices are the caller's).
void applyRoleProfile(const RolePanelDescriptor& descriptor, const RoleProfile& profile, RoleProfileForm& form);
// The form items a service centre's record seeds, over `form`; the cities are the seed state's.
void applyRoleSeed(const QJsonObject& seed, const QList<CompanionLookupOption>& states, const QList<CompanionLookupOption>& cities,
                   RoleProfileForm& form, std::optional<QString>* imageUrl);
// The seed's state id: "stateId", else the "id" of "state"; 0 when none.
int roleSeedStateId(const QJsonObject& seed);

// The review's texts.
QString roleMethodsLine(const RolePanelDescriptor& descriptor, const RoleProfileForm& form);
QString rolePointLine(const RoleProfileForm& form);
QString roleZonesLine(const RoleProfileForm& form);
QString roleFacilitiesLine(const RoleProfileForm& form);
QString roleCentreTypesLine(const RoleProfileForm& form);
QString roleCapacityLine(qint64 maxPets);

}  // namespace brivel
