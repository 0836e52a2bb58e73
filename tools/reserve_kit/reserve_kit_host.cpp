/*
 * Brings up what the kit page needs, in an order that matters: the back end starts first because
 * its addresses go into the environment, then the process-wide stores are replaced, and after that
 * the session and theme are saved. Opening a page comes last and relies on a start that succeeded.
 */
#include "tools/reserve_kit/reserve_kit_host.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QWidget>

#include "app/brivel_provider_app.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/platform/memory_secure_store.h"
#include "app/core/platform/preferences.h"
#include "app/core/platform/settings_preferences.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/theme_controller.h"
#include "backend/dev_backend.h"
#include "tools/reserve_kit/reserve_kit_page.h"

namespace brivel::reservekit {
namespace {

void applyKitTheme(bool light) {
  const AppTheme theme = AppTheme::build(light);
  QApplication::setPalette(theme.palette);
  qApp->setStyleSheet(theme.styleSheet);
  // A repaint is requested for the widgets that exist now, on top of the new palette and style
  // sheet.
  for (QWidget* widget : QApplication::allWidgets()) widget->update();
}

// Spins the event loop until the task ran to its end.
void runToEnd(QCoro::Task<void> task) {
  bool done = false;
  // The coroutine reaches done through this lambda object, so the lambda must live until the
  // coroutine ends; the loop below guarantees that. The task itself is moved in as a parameter and
  // lives in the coroutine's frame.
  auto wrapped = [&](QCoro::Task<void> inner) -> QCoro::Task<void> {
    co_await std::move(inner);
    done = true;
  };
  auto running = wrapped(std::move(task));
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

}  // namespace

void applyReserveKitLook() {
  static bool following = false;
  applyKitTheme(ThemeController::isLight());
  // The look is reapplied on every call, but the theme signal is connected once per process,
  // however many pages open.
  if (following) return;
  following = true;
  QObject::connect(&ThemeController::instance(), &ThemeController::changed, qApp, [] { applyKitTheme(ThemeController::isLight()); });
}

ReserveKitHost::ReserveKitHost(QString scratchDir) : scratchDir_(std::move(scratchDir)) {}

// Defined here, where DevBackend is a complete type, as unique_ptr needs to delete it.
ReserveKitHost::~ReserveKitHost() = default;

bool ReserveKitHost::start(const QString& account, bool dark, QString* error) {
  backend_ = std::make_unique<backend::DevBackend>();
  if (!backend_->start(error)) return false;
  qputenv("BRIVEL_API_BASE_URL", backend_->apiUrl().toString().toUtf8());
  qputenv("BRIVEL_FILE_BASE_URL", backend_->fileUrl().toString().toUtf8());
  qputenv("BRIVEL_WEBAPP_BASE_URL", backend_->webappUrl().toString().toUtf8());

  // Static because the app keeps using these stores through pointers, possibly after this host is
  // gone.
  static MemorySecureStore secureStore;
  AppSecureStorage::useProcessBackend(&secureStore);
  static SettingsPreferences preferences(QDir(scratchDir_).filePath(QStringLiteral("preferences.ini")));
  Preferences::useProcessInstance(&preferences);

  const auto tokens = backend_->issueTokens(account);
  // An empty access token means the account is unknown; account_ is then left unchanged.
  if (tokens.access.isEmpty()) {
    if (error) *error = QStringLiteral("no seed account named ") + account;
    return false;
  }
  account_ = account;
  runToEnd(TokenStorage::instance().save(tokens.access, tokens.refresh));
  runToEnd(ThemeController::instance().setMode(dark ? ThemeMode::Dark : ThemeMode::Light));
  prepareApplication();
  return true;
}

// Dereferences the back end, so start() must have run before.
ReserveKitPage* ReserveKitHost::openPage() { return openReserveKitPage(*backend_, account_); }

ReserveKitPage* openReserveKitPage(backend::DevBackend& backend, const QString& account) {
  applyReserveKitLook();
  auto* page = new ReserveKitPage(backend, account);
  page->setLayoutDirection(Qt::RightToLeft);
  new WindowOverlayHost(page);
  return page;
}

}  // namespace brivel::reservekit
