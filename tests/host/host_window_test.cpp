/*
 * Checks the host's main window inside the test process: its rectangle, title, visibility, raising
 * and closing, and the environment variable that names the web view's data folder. The rectangle
 * is tested once as plain arithmetic on a DPI value and once through the screen of a real window.
 * The window tests need a running Qt application, and the expected geometry relies on its
 * offscreen platform. The last test changes variables of the whole process, so a guard puts them
 * back for the tests that follow.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QSignalSpy>
#include <QTemporaryDir>

#include <optional>

#include "host/host_program.h"
#include "host/host_window.h"
#include "host/window_geometry.h"

namespace brivel {
namespace {

TEST(HostWindowGeometry, FollowsTheMonitorDpiWithTruncation) {
  struct Case {
    int dpi;
    WindowRect expected;
  };
  // Each number is the logical one times dpi / 96: at 120 dpi, 1280 becomes 1600 and 10 becomes
  // 12.5. The halves at 120 and 72 dpi are what tells truncation from rounding, which would give
  // 13 and 8.
  const Case cases[] = {
      {96, {10, 10, 1280, 720}},
      {120, {12, 12, 1600, 900}},  // 12.5 truncated
      {144, {15, 15, 1920, 1080}},
      {72, {7, 7, 960, 540}},  // 7.5 truncated
  };
  for (const auto& c : cases) EXPECT_EQ(mainWindowRect(c.dpi), c.expected) << c.dpi << " dpi";
}

TEST(HostWindowGeometry, AtReferenceDpiTheWindowIsTheLogicalRectangle) {
  HostWindow window;
  const QRect geometry = hostWindowGeometry(window.screen());
  EXPECT_EQ(geometry, QRect(10, 10, 1280, 720));  // the offscreen screen is 96 dpi, ratio 1
}

TEST(HostWindow, OpensHiddenWithItsTitle) {
  HostWindow window;
  EXPECT_FALSE(window.isVisible());
  EXPECT_EQ(window.windowTitle(), QStringLiteral("Brivel Provider"));
}

TEST(HostWindow, BringToFrontRestoresAMinimisedWindowAndShowsAHiddenOne) {
  HostWindow minimised;
  minimised.showMinimized();
  minimised.bringToFront();
  EXPECT_FALSE(minimised.isMinimized());
  EXPECT_TRUE(minimised.isVisible());

  HostWindow hidden;
  hidden.bringToFront();
  EXPECT_TRUE(hidden.isVisible());
}

TEST(HostWindow, ClosingAnnouncesItselfOnce) {
  HostWindow window;
  window.show();
  // Attached before close(), so a signal sent from inside that call is counted.
  QSignalSpy closing(&window, &HostWindow::closing);
  window.close();
  EXPECT_EQ(closing.count(), 1);
}

// Restores the variables a test changes.
class EnvironmentGuard {
 public:
  explicit EnvironmentGuard(std::initializer_list<const char*> names) {
    for (const char* name : names) {
      // Unset and empty are kept apart, as nullopt and an empty array, because the code under test
      // treats them differently. Only the name pointer is stored, so names must outlive the guard,
      // as string literals do.
      saved_.push_back({name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt});
    }
  }
  ~EnvironmentGuard() {
    for (const auto& [name, value] : saved_) {
      if (value) {
        qputenv(name, *value);
      } else {
        qunsetenv(name);
      }
    }
  }

 private:
  std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

TEST(WebViewDataFolder, UnsetVariablePointsUnderTheLocalDataFolderAndExistingOnesStay) {
  EnvironmentGuard guard({"WEBVIEW2_USER_DATA_FOLDER", "XDG_DATA_HOME"});
  QTemporaryDir home;
  qputenv("XDG_DATA_HOME", home.path().toUtf8());
  const QString expected = home.path() + QStringLiteral("/Brivel Provider/WebView2");

  struct Case {
    const char* name;
    std::optional<QByteArray> before;
    QByteArray after;
  };
  // An empty value counts as set and stays empty; only the unset variable receives the default
  // path.
  const Case cases[] = {
      {"unset", std::nullopt, expected.toUtf8()},
      {"empty", QByteArray(""), QByteArray("")},
      {"chosen by the caller", QByteArray("/srv/webview"), QByteArray("/srv/webview")},
  };
  for (const auto& c : cases) {
    if (c.before) {
      qputenv("WEBVIEW2_USER_DATA_FOLDER", *c.before);
    } else {
      qunsetenv("WEBVIEW2_USER_DATA_FOLDER");
    }
    ensureWebViewDataFolderVariable();
    EXPECT_TRUE(qEnvironmentVariableIsSet("WEBVIEW2_USER_DATA_FOLDER")) << c.name;
    EXPECT_EQ(qgetenv("WEBVIEW2_USER_DATA_FOLDER"), c.after) << c.name;
  }
  EXPECT_FALSE(QDir(expected).exists()) << "the folder is left to the web view to create";
}

}  // namespace
}  // namespace brivel
