#include "app/core/platform/app_lifecycle.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>

namespace brivel {
namespace {

// One process-wide observer: the platform's reports count until a test or host drives it, and
// every change tells whether the program came to the front or left it.
TEST(AppLifecycleTest, FollowsThePlatformUntilDrivenAndReportsEachCrossing) {
  auto& lifecycle = AppLifecycle::instance();
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  ASSERT_TRUE(lifecycle.isActive());
  QSignalSpy changed(&lifecycle, &AppLifecycle::stateChanged);
  QSignalSpy resumed(&lifecycle, &AppLifecycle::resumed);
  QSignalSpy suspended(&lifecycle, &AppLifecycle::suspended);

  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
  EXPECT_EQ(lifecycle.state(), Qt::ApplicationHidden);
  EXPECT_EQ(suspended.count(), 1);

  // Hidden to inactive is still the background: no crossing.
  lifecycle.setState(Qt::ApplicationInactive);
  EXPECT_EQ(resumed.count(), 0);
  EXPECT_EQ(suspended.count(), 1);

  // Once driven, the window system's own flips no longer count.
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  EXPECT_FALSE(lifecycle.isActive());
  EXPECT_EQ(resumed.count(), 0);

  lifecycle.setState(Qt::ApplicationActive);
  lifecycle.setState(Qt::ApplicationActive);  // no change, no signal
  EXPECT_TRUE(lifecycle.isActive());
  EXPECT_EQ(resumed.count(), 1);
  const QList<Qt::ApplicationState> expected{Qt::ApplicationHidden, Qt::ApplicationInactive,
                                             Qt::ApplicationActive};
  QList<Qt::ApplicationState> seen;
  for (const auto& args : changed) seen << args.at(0).value<Qt::ApplicationState>();
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace brivel
