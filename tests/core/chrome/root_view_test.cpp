#include <gtest/gtest.h>

#include <QApplication>
#include <QSignalSpy>
#include <QStyle>

#include "app/brivel_provider_app.h"
#include "app/core/app_update/presentation/app_update_gate.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/platform/memory_secure_store.h"
#include "app/core/router/app_router.h"
#include "app/core/router/router_view.h"
#include "app/core/theme/theme_controller.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;

// The application prepared as the entry prepares it, off the user's keyring and settings.
void preparedOffTheUsersStores() {
  static MemorySecureStore secureStore;
  AppSecureStorage::useProcessBackend(&secureStore);
  static test::FakePreferences preferences;
  Preferences::useProcessInstance(&preferences);
  prepareApplication();
}

TEST(BrivelProviderApp, AFlipBetweenLightAndDarkBuildsThePagesAgainAtTheSameLocation) {
  preparedOffTheUsersStores();

  BrivelProviderApp app;
  app.resize(400, 800);
  app.show();
  ASSERT_TRUE(waitUntil([] { return !AppRouter::router().isNavigating() && !AppRouter::router().location().isEmpty(); }));
  const QString at = AppRouter::router().location();
  const RouterView* before = app.routerView();
  ASSERT_NE(before, nullptr);
  const AppUpdateGate* gate = app.updateGate();
  ASSERT_NE(gate, nullptr);

  const ThemeMode flipped = ThemeController::isLight() ? ThemeMode::Dark : ThemeMode::Light;
  runTask(ThemeController::instance().setMode(flipped));
  EXPECT_NE(app.routerView(), before);
  EXPECT_EQ(AppRouter::router().location(), at);
  EXPECT_NE(app.routerView()->currentPage(), nullptr);
  // Tooltips wait 400 ms, which no style sheet can say.
  EXPECT_EQ(QApplication::style()->styleHint(QStyle::SH_ToolTip_WakeUpDelay), kToolTipDelayMs);
  // Pins the gate that was built anew on a flip and so forgot an update card the user put away.
  EXPECT_EQ(app.updateGate(), gate);
  EXPECT_EQ(gate->child(), app.routerView());
}

// A root whose pages cover all of it gets no paint of its own, and the first frame was never
// told: the notifications waiting for it never started, and the snapshot tool never found the
// page ready (narrow windows of the provider shells).
TEST(BrivelProviderApp, TheFirstFrameIsToldAlsoWhenThePagesCoverTheWholeView) {
  preparedOffTheUsersStores();

  BrivelProviderApp app;
  app.resize(400, 800);
  auto* cover = new QWidget(&app);
  cover->setAttribute(Qt::WA_OpaquePaintEvent);
  cover->setGeometry(app.rect());
  QSignalSpy painted(&app, &BrivelProviderApp::firstFramePainted);
  app.show();
  ASSERT_TRUE(waitUntil([&] { return painted.count() > 0; }));
  // Once only, also when the root paints later.
  cover->hide();
  app.repaint();
  QCoreApplication::processEvents();
  QCoreApplication::processEvents();
  EXPECT_EQ(painted.count(), 1);
}

// Qt's own dialogs, such as the file chooser on Linux, were in English inside a Persian application.
TEST(BrivelProviderApp, QtsOwnDialogsSpeakPersian) {
  prepareApplication();
  EXPECT_NE(QCoreApplication::translate("QFileDialog", "Look in:"), QStringLiteral("Look in:"));
}

}  // namespace
}  // namespace brivel
