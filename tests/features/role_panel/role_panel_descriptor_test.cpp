// The three descriptors side by side: every difference between the clinic, trainer and groomer
// panels that the records read is one row of this table.
#include <gtest/gtest.h>

#include <iostream>

#include "app/features/auth/domain/collaboration_invite.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"
#include "tests/features/role_panel/role_panel_test_support.h"

namespace brivel {
namespace {

QString yes(bool b) { return b ? QStringLiteral("yes") : QStringLiteral("-"); }

// Ids keep the order of d.modes, so a reordered list changes the text: the clinic gives "37,38,39"
// and the coach "38,39,37". A panel with no modes prints "none" instead of an empty cell.
QString modesOf(const RolePanelDescriptor& d) {
  QStringList ids;
  for (const RoleMode& m : d.modes) ids.append(QString::number(m.id));
  return ids.isEmpty() ? QStringLiteral("none") : ids.join(QLatin1Char(','));
}

// Builds one line per row: the field name, then one cell per panel in the order rolePanels() lists
// them. That order is therefore part of what the expected text pins down.
QString table() {
  struct Row {
    const char* field;
    std::function<QString(const RolePanelDescriptor&)> value;
  };
  // A descriptor field is compared only if it has a row here, so a new one needs both a row and a
  // line in the expected text. Optional keys that are empty print as "-", the same mark yes()
  // gives for false.
  const Row rows[] = {
      {"noun", [](const auto& d) { return d.noun; }},
      {"label", [](const auto& d) { return d.label; }},
      {"root", [](const auto& d) { return d.root; }},
      {"reserve kind", [](const auto& d) { return reserveKindName(d.reserveKind); }},
      {"owner key", [](const auto& d) { return d.ownerKey; }},
      {"service key", [](const auto& d) { return d.serviceKey; }},
      {"package key", [](const auto& d) { return d.packageKey; }},
      {"message type key", [](const auto& d) { return d.messageTypeKey.isEmpty() ? QStringLiteral("-") : d.messageTypeKey; }},
      {"invite keys", [](const auto& d) { return d.inviteNameKey + QLatin1Char('/') + d.invitePhoneKey; }},
      {"in-venue key", [](const auto& d) { return d.inVenueKey; }},
      {"online key", [](const auto& d) { return d.onlineKey.isEmpty() ? QStringLiteral("-") : d.onlineKey; }},
      {"modes", modesOf},
      {"trainingBoarding", [](const auto& d) { return yes(d.trainingBoarding); }},
      {"linkedTrip", [](const auto& d) { return yes(d.linkedTrip); }},
      {"pickupFlag", [](const auto& d) { return yes(d.pickupFlag); }},
      {"centreTypes", [](const auto& d) { return yes(d.centreTypes); }},
      {"urgentOnlineFirst", [](const auto& d) { return yes(d.urgentOnlineFirst); }},
  };
  QString out;
  for (const Row& row : rows) {
    QStringList cells{QString::fromLatin1(row.field)};
    for (const RolePanelDescriptor* d : rolePanels()) cells.append(row.value(*d));
    // The last row gets its newline too, which is why the expected text ends with one.
    out += cells.join(QStringLiteral(" | ")) + QLatin1Char('\n');
  }
  return out;
}

TEST(RolePanelDescriptor, TheThreeRolesAsOneTable) {
  const QString printed = table();
  // Printed before the comparison, so the whole table is in the test's output whether it passes or
  // fails.
  std::cout << printed.toStdString();
  // toStdString() yields UTF-8, so the Persian labels match only while this source is read as
  // UTF-8 as well.
  EXPECT_EQ(printed.toStdString(),
            "noun | Clinic | Coach | Groomer\n"
            "label | کلینیک | مربی | آرایشگاه\n"
            "root | /clinic | /coach | /groomer\n"
            "reserve kind | clinic | coach | groomer\n"
            "owner key | clinicId | coachId | groomerId\n"
            "service key | clinicServiceId | coachServiceId | groomerServiceId\n"
            "package key | clinicServicePackageId | coachServicePackageId | groomerServicePackageId\n"
            "message type key | clinicReserveMessageTypeId | coachReserveMessageTypeId | -\n"
            "invite keys | clinicName/clinicPhone | coachName/coachPhone | groomerName/groomerPhone\n"
            "in-venue key | serviceInPerson | serviceInPerson | serviceInSalon\n"
            "online key | serviceOnline | serviceOnline | -\n"
            "modes | 37,38,39 | 38,39,37 | none\n"
            "trainingBoarding | - | yes | -\n"
            "linkedTrip | yes | - | -\n"
            "pickupFlag | - | - | yes\n"
            "centreTypes | yes | - | -\n"
            "urgentOnlineFirst | yes | yes | -\n");
}

// The invite keys are the ones the hub's invite reader uses, so one row reads alike in both.
TEST(RolePanelDescriptor, InviteKeysAndKindsAgreeWithTheHub) {
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    // For the coach the hub's name must be "coach", giving "coachName" here and "coachPhone"
    // below, while the segment must equal the capitalised noun "Coach".
    EXPECT_EQ(d->inviteNameKey, collaborationName(d->inviteKind) + QStringLiteral("Name"));
    EXPECT_EQ(d->invitePhoneKey, collaborationName(d->inviteKind) + QStringLiteral("Phone"));
    EXPECT_EQ(collaborationSegment(d->inviteKind), d->noun);
    EXPECT_EQ(reserveKindPrefix(d->reserveKind), d->noun);
    // Compares addresses: rolePanel() has to return the very object rolePanels() lists, not an
    // equal copy.
    EXPECT_EQ(&rolePanel(d->role), d);
  }
}

// The clinic's mode texts are fixed; every mode of every role has all three texts and an id of
// its key.
TEST(RolePanelDescriptor, ModesCarryTheirTextsAndIds) {
  const RolePanelDescriptor& clinic = clinicPanel();
  // Stops the test here on a wrong size, since the lines below index 0 to 2.
  ASSERT_EQ(clinic.modes.size(), 3);
  EXPECT_EQ(clinic.modes[0].label, QStringLiteral("آنلاین"));
  EXPECT_EQ(clinic.modes[0].description, QStringLiteral("ویزیت و مشاوره‌ی آنلاین (چت و تماس)"));
  EXPECT_EQ(clinic.modes[1].label, QStringLiteral("در مرکز"));
  EXPECT_EQ(clinic.modes[1].description, QStringLiteral("مراجعه‌ی مشتری به کلینیک"));
  EXPECT_EQ(clinic.modes[2].label, QStringLiteral("در محل"));
  EXPECT_EQ(clinic.modes[2].description, QStringLiteral("در محل مشتری"));
  for (const RolePanelDescriptor* d : rolePanels()) {
    SCOPED_TRACE(test::roleName(*d));
    // Bound by reference because the modeOf() checks compare against the address of m; a copy
    // would never match.
    for (const RoleMode& m : d->modes) {
      EXPECT_FALSE(m.label.isEmpty() || m.description.isEmpty() || m.chip.isEmpty());
      // Any key other than online and inPerson falls through to kModeAtHome, so a further key
      // needs its own case here.
      const int id = m.key == RoleModeKey::online ? kModeOnline : m.key == RoleModeKey::inPerson ? kModeInPerson : kModeAtHome;
      EXPECT_EQ(m.id, id);
      // Both lookups must lead back to this same element, so two modes of one panel sharing an id
      // or a key would fail for one of them.
      EXPECT_EQ(d->modeOf(m.id), &m);
      EXPECT_EQ(d->modeOf(m.key), &m);
    }
    // One past the highest id in the table, 39: an unknown id gives null, not a default mode. For
    // the groomer, whose mode list is empty, this is the only check the loop makes.
    EXPECT_EQ(d->modeOf(40), nullptr);
  }
}

}  // namespace
}  // namespace brivel
