/*
 * Checks that a profile confirmation is a boolean preference stored per kind and id, and that
 * anything but a readable stored true counts as not confirmed. Each test makes its own
 * FakePreferences and finishes the tasks from isConfirmed and confirm with runTask, so no state
 * passes between tests.
 */
#include "app/core/setup/profile_confirmation.h"

#include <gtest/gtest.h>

#include "tests/support/fake_preferences.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::FakePreferences;
using test::runTask;

TEST(ProfileConfirmation, KeyNamesTheKindAndTheId) {
  EXPECT_EQ(ProfileConfirmation::key(QStringLiteral("clinic"), 12), QStringLiteral("setup.profile.clinic.12"));
  EXPECT_EQ(ProfileConfirmation::key(QStringLiteral("store"), 7), QStringLiteral("setup.profile.store.7"));
}

TEST(ProfileConfirmation, ConfirmingOneProfileLeavesOtherKindsAndIdsUnconfirmed) {
  FakePreferences preferences;
  EXPECT_FALSE(runTask(ProfileConfirmation::isConfirmed(QStringLiteral("clinic"), 12, preferences))) << "a new installation";

  runTask(ProfileConfirmation::confirm(QStringLiteral("clinic"), 12, preferences));
  EXPECT_EQ(preferences.values.value(QStringLiteral("setup.profile.clinic.12")), QVariant(true));
  EXPECT_TRUE(runTask(ProfileConfirmation::isConfirmed(QStringLiteral("clinic"), 12, preferences)));
  EXPECT_FALSE(runTask(ProfileConfirmation::isConfirmed(QStringLiteral("coach"), 12, preferences)));
  EXPECT_FALSE(runTask(ProfileConfirmation::isConfirmed(QStringLiteral("clinic"), 13, preferences)));
}

TEST(ProfileConfirmation, AnotherTypeOrAFailingStoreReadsAsUnconfirmed) {
  FakePreferences preferences;
  // The key is right but the value is text, so the word true must not pass for the boolean that
  // confirm writes.
  preferences.setText(QStringLiteral("setup.profile.groomer.3"), QStringLiteral("true"));
  EXPECT_FALSE(runTask(ProfileConfirmation::isConfirmed(QStringLiteral("groomer"), 3, preferences)));

  preferences.setBool(QStringLiteral("setup.profile.store.4"), true);
  // Set only after a true is in place, so the false below comes from the failing read and not from
  // a missing value.
  preferences.failing = true;
  EXPECT_FALSE(runTask(ProfileConfirmation::isConfirmed(QStringLiteral("store"), 4, preferences)));
  // confirm keeps the store's failure to itself. The check after the store recovers shows that the
  // lost write left id 5 unconfirmed.
  EXPECT_NO_THROW(runTask(ProfileConfirmation::confirm(QStringLiteral("store"), 5, preferences)));
  preferences.failing = false;
  EXPECT_FALSE(runTask(ProfileConfirmation::isConfirmed(QStringLiteral("store"), 5, preferences))) << "the panel asks again";
}

}  // namespace
}  // namespace brivel
