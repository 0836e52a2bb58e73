/*
 * Checks SettingsPreferences on a real INI file, once with text written by hand and once with
 * values set through one instance and read by another. The getters return optionals, so a missing
 * key and a value of another type both read as nullopt. Each test gets a fresh fixture, and with
 * it an empty directory.
 */
#include "app/core/platform/settings_preferences.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

namespace brivel {
namespace {

class SettingsPreferencesTest : public ::testing::Test {
 protected:
  QString path() const { return dir_.filePath(QStringLiteral("preferences.ini")); }
  QTemporaryDir dir_;
};

// The INI file keeps every value as text; a later run must read them back with their types.
TEST_F(SettingsPreferencesTest, ReadsValuesOfAnEarlierRunWithTheirTypes) {
  QFile file(path());
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write(R"([General]
brivel.companion.last_known_id.v1=1099511627776
coach.v1.user=09120000000
flag=true
seen.one=x
seen.two=x, "y, z"
seen.none=@Invalid()
)");
  file.close();

  SettingsPreferences preferences(path());
  // 1099511627776 is 2 to the power of 40, so a read through a 32-bit integer would fail here.
  EXPECT_EQ(preferences.intValue(QStringLiteral("brivel.companion.last_known_id.v1")), 1099511627776);
  // Digits stored as text must keep their leading zero.
  EXPECT_EQ(preferences.textValue(QStringLiteral("coach.v1.user")), QStringLiteral("09120000000"));
  EXPECT_EQ(preferences.boolValue(QStringLiteral("flag")), true);
  // A list of one looks like plain text in the file, as it has no comma.
  EXPECT_EQ(preferences.textListValue(QStringLiteral("seen.one")), QStringList{"x"});
  EXPECT_EQ(preferences.textListValue(QStringLiteral("seen.two")), (QStringList{"x", "y, z"}));
  // A stored empty list is present, unlike the missing key below, which gives nullopt.
  EXPECT_EQ(preferences.textListValue(QStringLiteral("seen.none")), QStringList{});

  EXPECT_EQ(preferences.intValue(QStringLiteral("flag")), std::nullopt) << "another type reads as absent";
  EXPECT_EQ(preferences.boolValue(QStringLiteral("coach.v1.user")), std::nullopt);
  EXPECT_EQ(preferences.textListValue(QStringLiteral("missing")), std::nullopt);
  EXPECT_EQ(preferences.intValue(QStringLiteral("missing")), std::nullopt);
}

TEST_F(SettingsPreferencesTest, KeepsWrittenValuesAcrossInstancesUntilRemoved) {
  {
    // This instance ends with its scope, so the values have to outlive it.
    SettingsPreferences preferences(path());
    preferences.setInt(QStringLiteral("setup.profile.clinic.7"), 3);
    preferences.setBool(QStringLiteral("flag"), false);
    preferences.setText(QStringLiteral("coach.v1.user"), QStringLiteral("کاربر"));
    preferences.setTextList(QStringLiteral("seen"), QStringList{"12"});
  }
  SettingsPreferences preferences(path());
  EXPECT_EQ(preferences.intValue(QStringLiteral("setup.profile.clinic.7")), 3);
  EXPECT_EQ(preferences.boolValue(QStringLiteral("flag")), false);
  EXPECT_EQ(preferences.textValue(QStringLiteral("coach.v1.user")), QStringLiteral("کاربر"));
  EXPECT_EQ(preferences.textListValue(QStringLiteral("seen")), QStringList{"12"});

  // Sorted because the check should not depend on the order of the keys.
  QStringList keys = preferences.keys();
  keys.sort();
  EXPECT_EQ(keys, (QStringList{"coach.v1.user", "flag", "seen", "setup.profile.clinic.7"}));

  preferences.remove(QStringLiteral("seen"));
  EXPECT_EQ(preferences.textListValue(QStringLiteral("seen")), std::nullopt);
  // Another instance must see the removal while the first is still alive.
  EXPECT_FALSE(SettingsPreferences(path()).keys().contains(QStringLiteral("seen")));
}

}  // namespace
}  // namespace brivel
