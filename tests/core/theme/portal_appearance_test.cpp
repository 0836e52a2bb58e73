// The desktop's look read from a settings portal that this test serves on the session bus.
#include "app/core/platform/platform_appearance.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>
#include <QSignalSpy>

#include <optional>

namespace brivel {
namespace {

// The fake is registered at this path and its signals are sent from it, so that both look like one
// portal object.
constexpr char kPath[] = "/org/freedesktop/portal/desktop";
constexpr char kInterface[] = "org.freedesktop.portal.Settings";

// A settings portal with two settings. QDBusContext lets the slot answer with a D-Bus error, and
// the class info names the interface it is exported under, which must equal kInterface. Because a
// Q_OBJECT class is defined in a .cpp, the .moc include at the end is needed.
class FakeSettingsPortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  // Empty means that the portal does not know the setting, which Read answers with an error and
  // not with a default.
  std::optional<QVariant> colorScheme;
  std::optional<QVariant> enableAnimations;
  int reads = 0;

 public Q_SLOTS:
  QDBusVariant Read(const QString& nameSpace, const QString& key) {
    // Counted before the lookup, so that calls ending in an error count too.
    ++reads;
    const std::optional<QVariant>* value = nullptr;
    if (nameSpace == QLatin1String("org.freedesktop.appearance") && key == QLatin1String("color-scheme")) value = &colorScheme;
    if (nameSpace == QLatin1String("org.gnome.desktop.interface") && key == QLatin1String("enable-animations")) {
      value = &enableAnimations;
    }
    if (value == nullptr || !value->has_value()) {
      sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
      // Once an error reply has been sent, Qt ignores the slot's return value.
      return {};
    }
    return QDBusVariant(**value);
  }
};

class PortalAppearanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = QDBusConnection::sessionBus();
    if (!bus_.isConnected()) GTEST_SKIP() << "no D-Bus session bus";
    // The process id keeps test runs that share a session bus from claiming the same name.
    service_ = QStringLiteral("pet.brivel.test.AppearancePortal%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(bus_.registerService(service_));
    ASSERT_TRUE(bus_.registerObject(QString::fromLatin1(kPath), &portal_, QDBusConnection::ExportAllSlots));
  }
  void TearDown() override {
    // TearDown also runs after SetUp has skipped, and then nothing was registered.
    if (!bus_.isConnected()) return;
    bus_.unregisterObject(QString::fromLatin1(kPath));
    bus_.unregisterService(service_);
  }

  void announce(const QString& nameSpace, const QString& key, const QVariant& value) {
    auto signal = QDBusMessage::createSignal(QString::fromLatin1(kPath), QString::fromLatin1(kInterface),
                                             QStringLiteral("SettingChanged"));
    // The inner QDBusVariant makes the value travel as a D-Bus variant. Without it the argument
    // would go out as a bare number or boolean and the signal would have another signature.
    signal << nameSpace << key << QVariant::fromValue(QDBusVariant(value));
    ASSERT_TRUE(bus_.send(signal));
  }

  // QDBusConnection has no default constructor, so it needs a name here; SetUp assigns the session
  // bus before the tests use it.
  QDBusConnection bus_{QString()};
  QString service_;
  FakeSettingsPortal portal_;
};

// Only the value 1 means dark, also when it sits inside a second variant. 0, 2, an unknown 7 and
// an error reply all give light.
TEST_F(PortalAppearanceTest, ColourSchemeDecidesLightOrDark) {
  struct Case {
    const char* name;
    std::optional<QVariant> scheme;
    bool light;
  };
  const Case cases[] = {
      {"prefers dark", QVariant(1u), false},
      {"prefers light", QVariant(2u), true},
      {"no preference", QVariant(0u), true},
      {"unknown value", QVariant(7u), true},
      {"older portal, wrapped twice", QVariant::fromValue(QDBusVariant(QVariant(1u))), false},
      {"setting unknown to the portal", std::nullopt, true},
  };
  for (const auto& c : cases) {
    portal_.colorScheme = c.scheme;
    // Made anew for each case, because an appearance asks when it is constructed and keeps the
    // answer it got.
    PortalAppearance appearance(bus_, service_);
    EXPECT_EQ(appearance.isLight(), c.light) << c.name;
  }
}

TEST_F(PortalAppearanceTest, FollowsTheDesktopWhenItChanges) {
  portal_.colorScheme = QVariant(2u);
  portal_.enableAnimations = QVariant(true);
  PortalAppearance appearance(bus_, service_);
  ASSERT_TRUE(appearance.isLight());
  ASSERT_FALSE(appearance.animationsDisabled());
  // The spies start after the first answers are in, so they record only what announce causes.
  QSignalSpy brightness(&appearance, &PlatformAppearance::brightnessChanged);
  QSignalSpy animations(&appearance, &PlatformAppearance::animationsDisabledChanged);

  announce(QStringLiteral("org.freedesktop.appearance"), QStringLiteral("color-scheme"), QVariant(1u));
  // wait runs the event loop, which the announced signal needs to get through, and gives up after
  // three seconds.
  ASSERT_TRUE(brightness.wait(3000));
  EXPECT_FALSE(appearance.isLight());

  announce(QStringLiteral("org.gnome.desktop.interface"), QStringLiteral("enable-animations"), QVariant(false));
  ASSERT_TRUE(animations.wait(3000));
  EXPECT_TRUE(appearance.animationsDisabled());
  // Still one: the animations announcement must not be reported as a change of brightness.
  EXPECT_EQ(brightness.count(), 1);
}

// The start makes the appearance long before the first page asks: both settings are on their way
// from the start, and the first question takes their answers instead of asking again.
TEST_F(PortalAppearanceTest, AsksForBothSettingsWhenMadeAndAnswersFromThoseReplies) {
  portal_.colorScheme = QVariant(1u);
  portal_.enableAnimations = QVariant(false);
  PortalAppearance appearance(bus_, service_);
  // Lets events run until Read has been counted twice. The limit of 300 rounds makes a missing
  // question fail the assertion below instead of hanging the test.
  for (int i = 0; i < 300 && portal_.reads < 2; ++i) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  ASSERT_EQ(portal_.reads, 2) << "both asked before anyone wanted them";
  portal_.colorScheme = QVariant(2u);  // too late for the answers already given
  EXPECT_FALSE(appearance.isLight());
  EXPECT_TRUE(appearance.animationsDisabled());
  EXPECT_EQ(portal_.reads, 2);
}

TEST_F(PortalAppearanceTest, WithoutAPortalTheDesktopCountsAsLightWithAnimations) {
  // No one registers this name, so the questions fail and the defaults have to answer.
  PortalAppearance appearance(bus_, QStringLiteral("pet.brivel.test.NoSuchPortal"));
  EXPECT_TRUE(appearance.isLight());
  EXPECT_FALSE(appearance.animationsDisabled());
}

}  // namespace
}  // namespace brivel

#include "portal_appearance_test.moc"
