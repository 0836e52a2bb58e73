// The first page of a start. Each case runs in a fresh process (a death test re-running this
// program), since the router, the token storage and their first navigation are the process's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QEvent>

#include <cstdio>
#include <cstdlib>

#include "app/brivel_provider_app.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/shelf_camera.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/platform/memory_secure_store.h"
#include "app/core/router/app_router.h"
#include "app/features/auth/presentation/pages/login_page.h"
#include "app/features/auth/presentation/pages/role_selection_page.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::runTask;
using test::waitUntil;

// Names the sign-in and hub pages in the order their paints came.
class PagePaints : public QObject {
 public:
  QStringList painted;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      const char* name = qobject_cast<LoginPage*>(watched)          ? "sign-in"
                         : qobject_cast<RoleSelectionPage*>(watched) ? "hub"
                                                                     : nullptr;
      if (name && (painted.isEmpty() || painted.last() != QLatin1String(name))) painted << QLatin1String(name);
    }
    return false;
  }
};

class AppStartTest : public test::BackendFixture {
 protected:
  // Starts the application as the library entry does and ends the process with the pages it
  // painted on standard error, exit code 0 once the router came to rest.
  [[noreturn]] void startAndReport(bool storedSession, const QString& enterPanel = {}) {
    static MemorySecureStore secureStore;
    AppSecureStorage::useProcessBackend(&secureStore);
    static test::FakePreferences preferences;
    Preferences::useProcessInstance(&preferences);
    qputenv("BRIVEL_API_BASE_URL", backend().apiUrl().toString().toUtf8());
    qputenv("BRIVEL_FILE_BASE_URL", backend().fileUrl().toString().toUtf8());
    qputenv("BRIVEL_WEBAPP_BASE_URL", backend().webappUrl().toString().toUtf8());
    if (storedSession) {
      const test::SessionTokens tokens = signIn(QStringLiteral("seller"));
      runTask(TokenStorage::instance().save(tokens.access, tokens.refresh));
    }

    PagePaints paints;
    qApp->installEventFilter(&paints);
    prepareApplication();
    auto* root = new BrivelProviderApp();
    root->resize(1280, 720);
    root->show();
    const auto atRest = [&] {
      return !paints.painted.isEmpty() && !AppRouter::router().isNavigating() && !AppRouter::router().location().isEmpty();
    };
    bool settled = waitUntil(atRest);
    if (settled && !enterPanel.isEmpty()) {
      const QString hub = AppRouter::router().location();
      AppRouter::router().go(enterPanel);
      settled = waitUntil([&] {
        const QString at = AppRouter::router().location();
        return atRest() && at != hub && at != enterPanel;
      });
    }
    if (!settled) std::fprintf(stderr, "unsettled: navigating %d\n", int(AppRouter::router().isNavigating()));
    std::fprintf(stderr, "painted: %s at %s\n", qPrintable(paints.painted.join(QLatin1Char(' '))),
                 qPrintable(AppRouter::router().location()));
    std::fflush(stderr);
    std::_Exit(settled ? 0 : 1);
  }
};

TEST_F(AppStartTest, WithoutAStoredSessionTheSignInPageIsTheFirstPainted) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(startAndReport(false), ::testing::ExitedWithCode(0), "painted: sign-in at /login\n");
}

TEST_F(AppStartTest, AStoredSessionLandsOnTheHubWithoutTheSignInPageFirst) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(startAndReport(true), ::testing::ExitedWithCode(0), "painted: hub at /profiles\n");
}

// Demo builds only (as the tests are built): a page no screen links to opens once inside a panel.
TEST_F(AppStartTest, TheDemoLocationOpensOnceInsideAPanel) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        qputenv("BRIVEL_DEMO_OPEN", "/products/import/camera");
        setShelfCameraFactory([] { return std::unique_ptr<ShelfCamera>(); });
        startAndReport(true, QStringLiteral("/dashboard"));
      },
      ::testing::ExitedWithCode(0), "painted: hub at /products/import/camera\n");
}

}  // namespace
}  // namespace brivel
