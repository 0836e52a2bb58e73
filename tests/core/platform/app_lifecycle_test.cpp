#include "app/core/platform/app_lifecycle.h"

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QSignalSpy>
#include <QWindow>

#include "tests/support/task_runner.h"

namespace brivel {
namespace {

TEST(AppLifecycleTest, OnlyAHiddenPlatformOrNoShownWindowIsTheBackground) {
  struct Case {
    Qt::ApplicationState platform;
    bool windowShown;
    Qt::ApplicationState expected;
  };
  const Case cases[] = {
      {Qt::ApplicationActive, true, Qt::ApplicationActive},
      // Behind another program's window, without the focus: still in front.
      {Qt::ApplicationInactive, true, Qt::ApplicationActive},
      {Qt::ApplicationInactive, false, Qt::ApplicationHidden},
      // A minimised window may keep the focus.
      {Qt::ApplicationActive, false, Qt::ApplicationHidden},
      {Qt::ApplicationHidden, true, Qt::ApplicationHidden},
      {Qt::ApplicationSuspended, true, Qt::ApplicationSuspended},
  };
  for (const Case& c : cases)
    EXPECT_EQ(AppLifecycle::foregroundState(c.platform, c.windowShown), c.expected) << c.platform << " " << c.windowShown;
}

// A window of the program on the offscreen platform: losing the focus keeps the program in front;
// minimising or hiding it puts the program in the background, and showing it again resumes.
TEST(AppLifecycleTest, AWindowThatShowsKeepsTheProgramInFrontWithoutTheFocus) {
  AppLifecycle lifecycle;
  QWindow window;
  window.resize(200, 100);
  QSignalSpy resumed(&lifecycle, &AppLifecycle::resumed);
  QSignalSpy suspended(&lifecycle, &AppLifecycle::suspended);

  window.show();
  ASSERT_TRUE(test::waitUntil([&] { return lifecycle.isActive(); }));
  QCoreApplication::processEvents();
  resumed.clear();

  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  QCoreApplication::processEvents();
  EXPECT_TRUE(lifecycle.isActive()) << "visible without the focus";
  EXPECT_EQ(suspended.count(), 0);

  window.showMinimized();
  ASSERT_TRUE(test::waitUntil([&] { return !lifecycle.isActive(); }));
  EXPECT_EQ(suspended.count(), 1);
  window.showNormal();
  ASSERT_TRUE(test::waitUntil([&] { return lifecycle.isActive(); }));
  EXPECT_EQ(resumed.count(), 1);

  window.hide();
  ASSERT_TRUE(test::waitUntil([&] { return !lifecycle.isActive(); }));
  EXPECT_EQ(suspended.count(), 2);
  EXPECT_EQ(lifecycle.state(), Qt::ApplicationHidden);
  window.show();
  ASSERT_TRUE(test::waitUntil([&] { return lifecycle.isActive(); }));
  EXPECT_EQ(resumed.count(), 2);

  // The platform's own word for the background counts with a window on screen.
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
  EXPECT_FALSE(lifecycle.isActive());
  EXPECT_EQ(suspended.count(), 3);
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
  EXPECT_TRUE(lifecycle.isActive());
  EXPECT_EQ(resumed.count(), 3);
}

// The platform's reports count until a test or host drives it, and every change tells whether the
// program came to the front or left it.
TEST(AppLifecycleTest, OnceDrivenThePlatformNoLongerCountsAndEachCrossingIsReported) {
  AppLifecycle lifecycle;
  QWindow window;
  window.show();
  ASSERT_TRUE(test::waitUntil([&] { return lifecycle.isActive(); }));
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

  // Once driven, the window system's own flips no longer count, nor do its windows.
  Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationActive);
  window.hide();
  window.show();
  QCoreApplication::processEvents();
  EXPECT_FALSE(lifecycle.isActive());
  EXPECT_EQ(resumed.count(), 0);

  lifecycle.setState(Qt::ApplicationActive);
  lifecycle.setState(Qt::ApplicationActive);  // no change, no signal
  EXPECT_TRUE(lifecycle.isActive());
  EXPECT_EQ(resumed.count(), 1);
  const QList<Qt::ApplicationState> expected{Qt::ApplicationHidden, Qt::ApplicationInactive, Qt::ApplicationActive};
  QList<Qt::ApplicationState> seen;
  for (const auto& args : changed) seen << args.at(0).value<Qt::ApplicationState>();
  EXPECT_EQ(seen, expected);
}

}  // namespace
}  // namespace brivel
