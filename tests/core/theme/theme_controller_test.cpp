/*
 * Checks how the theme controller combines the stored mode, the user's choice and the desktop's
 * brightness into one light flag. load reads the mode from secure storage, setMode and toggle
 * apply a mode and then write it, and in System mode the desktop's signal moves the flag. isLight
 * is static, so controllers share one flag and a test must load or set a mode before reading it.
 */
#include "app/core/theme/theme_controller.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

#include "app/core/platform/app_secure_storage.h"
#include "app/core/platform/platform_appearance.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::FakeSecureStore;
using test::runTask;

const QString kKey = QString::fromLatin1(ThemeController::kStorageKey);

class FakeDesktop final : public PlatformAppearance {
 public:
  bool isLight() override { return light; }
  bool animationsDisabled() override { return false; }
  void switchTo(bool nowLight) {
    // The value changes before the signal goes out, so a listener that asks isLight() in its slot
    // gets the new answer. Tests that assign light directly change the desktop without announcing
    // it.
    light = nowLight;
    Q_EMIT brightnessChanged();
  }
  bool light = true;
};

class ThemeControllerTest : public ::testing::Test {
 protected:
  ThemeControllerTest() : storage_(store_), controller_(&storage_, desktop_) {}

  // Members are built in this order and destroyed in reverse, so the controller goes before the
  // storage and desktop it was given, and the storage before its store.
  FakeSecureStore store_;
  AppSecureStorage storage_;
  FakeDesktop desktop_;
  ThemeController controller_;
};

// Only the exact lower-case names count. Nothing stored, "LIGHT", "blue" or a failing read all end
// in Dark, even on a light desktop, and load does not throw.
TEST_F(ThemeControllerTest, StoredModeDecidesTheAppearanceAtStart) {
  struct Case {
    const char* name;
    std::optional<QString> stored;
    bool readFails;
    bool desktopLight;
    ThemeMode mode;
    bool light;
  };
  const Case cases[] = {
      {"system on a light desktop", QStringLiteral("system"), false, true, ThemeMode::System, true},
      {"system on a dark desktop", QStringLiteral("system"), false, false, ThemeMode::System, false},
      {"light", QStringLiteral("light"), false, false, ThemeMode::Light, true},
      {"dark", QStringLiteral("dark"), false, true, ThemeMode::Dark, false},
      {"nothing stored", std::nullopt, false, true, ThemeMode::Dark, false},
      {"another letter case", QStringLiteral("Dark"), false, true, ThemeMode::Dark, false},
      {"light in another letter case", QStringLiteral("LIGHT"), false, true, ThemeMode::Dark, false},
      {"any other text", QStringLiteral("blue"), false, true, ThemeMode::Dark, false},
      {"the store fails", QStringLiteral("light"), true, true, ThemeMode::Dark, false},
  };
  for (const auto& c : cases) {
    // Each case has its own store, desktop and controller in place of the fixture's, so no stored
    // value or armed failure reaches the next case.
    FakeSecureStore store;
    if (c.stored) store.values.insert(kKey, *c.stored);
    if (c.readFails) store.failNext(FakeSecureStore::Op::Read, kKey);
    AppSecureStorage storage(store);
    FakeDesktop desktop;
    desktop.light = c.desktopLight;
    ThemeController controller(&storage, desktop);
    ASSERT_NO_THROW(runTask(controller.load())) << c.name;
    EXPECT_EQ(controller.value(), c.mode) << c.name;
    EXPECT_EQ(ThemeController::isLight(), c.light) << c.name;
  }
}

TEST_F(ThemeControllerTest, SystemModeFollowsTheDesktopWithoutAnyUserAction) {
  store_.values.insert(kKey, QStringLiteral("system"));
  runTask(controller_.load());
  ASSERT_TRUE(ThemeController::isLight());
  // Created after load, so that the count covers only what the desktop causes.
  QSignalSpy changed(&controller_, &ThemeController::changed);

  desktop_.switchTo(false);
  EXPECT_FALSE(ThemeController::isLight());
  desktop_.switchTo(true);
  EXPECT_TRUE(ThemeController::isLight());
  EXPECT_EQ(changed.count(), 2);

  // Announced even when the flag does not move, so listeners hear of the desktop's change.
  controller_.platformBrightnessChanged();
  EXPECT_EQ(changed.count(), 3);
}

TEST_F(ThemeControllerTest, ExplicitModesIgnoreTheDesktop) {
  store_.values.insert(kKey, QStringLiteral("dark"));
  runTask(controller_.load());
  QSignalSpy changed(&controller_, &ThemeController::changed);

  // The desktop is already light, yet switchTo signals all the same, so three signals arrive and
  // none may be passed on.
  desktop_.switchTo(true);
  desktop_.switchTo(false);
  desktop_.switchTo(true);
  EXPECT_FALSE(ThemeController::isLight());
  EXPECT_EQ(changed.count(), 0);
}

TEST_F(ThemeControllerTest, ChosenModeAppliesAtOnceAndIsStoredByName) {
  // setMode applies the mode as soon as it is called, before runTask drives the write. The task is
  // kept, because the name is stored only by finishing it.
  auto saving = controller_.setMode(ThemeMode::Light);
  EXPECT_TRUE(ThemeController::isLight()) << "applied before the store answers";
  runTask(std::move(saving));
  EXPECT_EQ(store_.values.value(kKey), QStringLiteral("light"));

  runTask(controller_.setMode(ThemeMode::System));
  EXPECT_EQ(store_.values.value(kKey), QStringLiteral("system"));

  // A second controller on the same storage plays the next start of the app: it knows only what
  // was written.
  ThemeController later(&storage_, desktop_);
  runTask(later.load());
  EXPECT_EQ(later.value(), ThemeMode::System);
}

// The failed write does not undo the choice or reach the caller. As the key stays absent, a later
// load would fall back to Dark, as in the nothing stored case above.
TEST_F(ThemeControllerTest, AFailingWriteKeepsTheChosenModeForThisRun) {
  store_.failNext(FakeSecureStore::Op::Write, kKey);
  EXPECT_NO_THROW(runTask(controller_.setMode(ThemeMode::Light)));
  EXPECT_EQ(controller_.value(), ThemeMode::Light);
  EXPECT_TRUE(ThemeController::isLight());
  EXPECT_FALSE(store_.values.contains(kKey));
}

// toggle goes by what is shown, not by the mode: System showing dark becomes Light, and the next
// toggle gives Dark. Each step stores an explicit mode, so the desktop is no longer followed.
TEST_F(ThemeControllerTest, ToggleFromSystemOnADarkDesktopStoresLight) {
  desktop_.light = false;
  store_.values.insert(kKey, QStringLiteral("system"));
  runTask(controller_.load());
  ASSERT_FALSE(ThemeController::isLight());

  runTask(controller_.toggle());
  EXPECT_EQ(controller_.value(), ThemeMode::Light);
  EXPECT_EQ(store_.values.value(kKey), QStringLiteral("light"));
  runTask(controller_.toggle());
  EXPECT_EQ(store_.values.value(kKey), QStringLiteral("dark"));
}

// A load that was still reading when the user chose a mode used to put the old mode back.
TEST_F(ThemeControllerTest, ALoadFinishingAfterAChoiceKeepsTheChoice) {
  store_.values.insert(kKey, QStringLiteral("dark"));
  // The order matters here: load starts first, the choice is made while it is pending, and load is
  // then finished first. Its "dark" therefore arrives after Light was applied and has to be
  // dropped.
  auto loading = controller_.load();
  auto choosing = controller_.setMode(ThemeMode::Light);
  runTask(std::move(loading));
  runTask(std::move(choosing));
  EXPECT_EQ(controller_.value(), ThemeMode::Light);
  EXPECT_TRUE(ThemeController::isLight());
}

}  // namespace
}  // namespace brivel
