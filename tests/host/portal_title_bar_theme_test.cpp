// The desktop colour scheme read from a settings portal served by this test on the session bus.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusVariant>

#include <optional>

#include "host/linux/portal_title_bar_theme.h"

namespace brivel {
namespace {

// Answers the portal's Read call from two fields that a test sets beforehand. QDBusContext is what
// lets the slot reply with a D-Bus error instead of a value.
class FakeSettingsPortal : public QObject, protected QDBusContext {
  Q_OBJECT
  Q_CLASSINFO("D-Bus Interface", "org.freedesktop.portal.Settings")
 public:
  std::optional<QVariant> colorScheme;  // nothing: the portal does not know the key
  bool wrapTwice = false;               // as older portals answer

 public Q_SLOTS:
  QDBusVariant Read(const QString& nameSpace, const QString& key) {
    if (nameSpace != QLatin1String("org.freedesktop.appearance") || key != QLatin1String("color-scheme") ||
        !colorScheme) {
      // Once an error reply is sent, Qt sends no normal reply, so the empty value returned below
      // never reaches the caller.
      sendErrorReply(QStringLiteral("org.freedesktop.portal.Error.NotFound"), QStringLiteral("no such setting"));
      return {};
    }
    // Puts the value in a variant inside the reply's own variant, so the reader has to unwrap
    // twice to reach the number.
    if (wrapTwice) return QDBusVariant(QVariant::fromValue(QDBusVariant(*colorScheme)));
    return QDBusVariant(*colorScheme);
  }
};

// Serves the fake portal under a bus name of its own, so a real portal on the desktop is neither
// replaced nor asked.
class PortalTitleBarThemeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bus_ = QDBusConnection::sessionBus();
    if (!bus_.isConnected()) GTEST_SKIP() << "no D-Bus session bus";
    // The process id keeps test processes that share one session bus from claiming the same name.
    service_ = QStringLiteral("pet.brivel.test.Portal%1").arg(QCoreApplication::applicationPid());
    ASSERT_TRUE(bus_.registerService(service_));
    ASSERT_TRUE(bus_.registerObject(QStringLiteral("/org/freedesktop/portal/desktop"), &portal_,
                                    QDBusConnection::ExportAllSlots));
  }
  void TearDown() override {
    // GoogleTest runs TearDown even when SetUp skipped the test, and then nothing was registered.
    if (!bus_.isConnected()) return;
    bus_.unregisterObject(QStringLiteral("/org/freedesktop/portal/desktop"));
    bus_.unregisterService(service_);
  }

  // QDBusConnection has no default constructor; this unconnected one only holds the place until
  // SetUp assigns the session bus.
  QDBusConnection bus_{QString()};
  QString service_;
  FakeSettingsPortal portal_;
};

TEST_F(PortalTitleBarThemeTest, DesktopColourSchemeDecidesTheTitleBar) {
  struct Case {
    const char* name;
    std::optional<QVariant> scheme;
    bool wrapTwice;
    std::optional<bool> dark;
  };
  // 1 means dark and 2 light. 0, a number outside the known ones and an error reply all leave the
  // choice open, which is not the same as light.
  const Case cases[] = {
      {"prefers dark", QVariant(1u), false, true},
      {"prefers light", QVariant(2u), false, false},
      {"no preference", QVariant(0u), false, std::nullopt},
      {"unknown value", QVariant(7u), false, std::nullopt},
      {"prefers dark, older portal", QVariant(1u), true, true},
      {"setting unknown to the portal", std::nullopt, false, std::nullopt},
  };
  for (const auto& c : cases) {
    portal_.colorScheme = c.scheme;
    portal_.wrapTwice = c.wrapTwice;
    // Built after the portal's fields are set and anew for each case, so no answer can be left
    // over from the case before.
    PortalTitleBarTheme theme(bus_, service_);
    EXPECT_EQ(theme.prefersDark(), c.dark) << c.name;
  }
}

TEST_F(PortalTitleBarThemeTest, WithoutAPortalNothingIsDecided) {
  PortalTitleBarTheme theme(bus_, QStringLiteral("pet.brivel.test.NoSuchPortal"));
  EXPECT_EQ(theme.prefersDark(), std::nullopt);
  theme.apply(0);  // nothing to change, and nothing breaks
}

}  // namespace
}  // namespace brivel

#include "portal_title_bar_theme_test.moc"
