#include "app/brivel_provider_app.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QFontDatabase>
#include <QLabel>
#include <QLibraryInfo>
#include <QLocale>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <QWindow>

#include <memory>
#include <thread>

#include "app/core/app_update/presentation/app_update_gate.h"
#include "app/core/design/app_fonts.h"
#include "app/core/design/app_text_styles.h"
#include "app/core/notifications/presentation/widgets/live_notification_toast_gate.h"
#include "app/core/platform/keychain_secure_store.h"
#include "app/core/presentation/window_overlay_host.h"
#include "app/core/router/app_router.h"
#include "app/routes/app_routes.h"
#include "app/core/router/router_view.h"
#include "app/core/setup/panel_menu.h"
#include "app/core/setup/sign_out.h"
#include "app/features/auth/presentation/pages/login_page.h"
#include "app/features/auth/presentation/view_models/role_selection_view_model.h"
#include "app/core/theme/app_theme.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/widgets/app_style.h"
#include "channel/startup_trace.h"

namespace brivel {

namespace {

// Not Qt's pool: its threads are waited for only once the application's graphics are gone, and
// the font list cannot be read then. Post routines run before that.
std::thread* fontListReading = nullptr;

void finishFontListReading() {
  if (fontListReading == nullptr) return;
  fontListReading->join();
  delete fontListReading;
  fontListReading = nullptr;
}

}  // namespace

void prepareApplication() {
  installAppRoutes();
  installSignOut([]() -> QCoro::Task<void> {
    const RoleSelectionDeps deps = RoleSelectionDeps::processDefaults();
    co_await signOutOfDevice(deps);
    if (deps.goTo) deps.goTo(QStringLiteral("/login"));
  });
  installPanelMenu([] { return hubPanelMenuEntries(RoleSelectionDeps::processDefaults()); });
  if (!dynamic_cast<AppStyle*>(QApplication::style())) QApplication::setStyle(new AppStyle(kToolTipDelayMs));
  QLocale::setDefault(QLocale(QLocale::Persian, QLocale::Iran));
  // Qt's own dialogs (the file chooser on Linux) speak Persian too, when the translation is there.
  static QTranslator* qtTranslator = nullptr;
  if (qtTranslator == nullptr) {
    qtTranslator = new QTranslator(qApp);
    if (qtTranslator->load(QLocale(QLocale::Persian, QLocale::Iran), QStringLiteral("qtbase"), QStringLiteral("_"),
                           QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
      QCoreApplication::installTranslator(qtTranslator);
  }
  QApplication::setLayoutDirection(Qt::RightToLeft);
  QFont font(loadAppFonts());
  traceStartup("fonts-loaded");
  // The system's font list is read once for the process, under Qt's lock, by whichever thread asks
  // first: here on a thread, beside the root view's build, instead of at the first page's first
  // text (about 7 M instructions).
  if (fontListReading == nullptr) {
    fontListReading = new std::thread([family = font.family()] { QFontDatabase::hasFamily(family); });
    qAddPostRoutine(finishFontListReading);
  }
  font.setPixelSize(AppTextStyles::size13.pixelSize);
  QApplication::setFont(font);
}

namespace {

#ifdef BRIVEL_DEMO_OPEN_LOCATION
// Demo and test builds only: BRIVEL_DEMO_OPEN names a location opened once, as soon as the user
// is inside a panel, for pages that no screen links to (the shelf scan).
void openDemoLocationOnce() {
  const QString location = qEnvironmentVariable("BRIVEL_DEMO_OPEN");
  if (!location.startsWith(QLatin1Char('/')) || location.startsWith(QLatin1String("//"))) return;
  AppRouter* router = &AppRouter::router();
  auto connection = std::make_shared<QMetaObject::Connection>();
  *connection = QObject::connect(router, &AppRouter::changed, router, [router, location, connection] {
    const QString path = router->path();
    if (path.isEmpty() || path == QLatin1String("/") || path.startsWith(QLatin1String("/login")) ||
        path.startsWith(QLatin1String("/profiles")))
      return;
    QObject::disconnect(*connection);
    router->push(location);
  });
}
#endif

// The whole application takes the appearance of `light`; every widget repaints, so colours read
// at paint time follow, and the pages on screen stay where they are.
void applyAppTheme(bool light) {
  const AppTheme theme = AppTheme::build(light);
  QApplication::setPalette(theme.palette);
  qApp->setStyleSheet(theme.styleSheet);
  for (QWidget* widget : QApplication::allWidgets()) widget->update();
}

}  // namespace

BrivelProviderApp::BrivelProviderApp(QWidget* parent) : QWidget(parent) {
  setObjectName(QStringLiteral("brivelProviderApp"));
  setLayoutDirection(Qt::RightToLeft);
  setAutoFillBackground(true);

  applyAppTheme(ThemeController::isLight());
  appliedLight_ = ThemeController::isLight();
  connect(&ThemeController::instance(), &ThemeController::changed, this, [this] {
    if (ThemeController::isLight() == appliedLight_) return;
    appliedLight_ = ThemeController::isLight();
    applyAppTheme(appliedLight_);
    buildPages();
    if (startupTraceEnabled() && !firstPageSeen_) {
      // The new stack renders on the router's changes from now on: the watch must come after it,
      // or it looks before the page is there. The stack may hold the first page already, and a
      // page of the old one never paints.
      disconnect(&AppRouter::router(), &AppRouter::changed, this, &BrivelProviderApp::watchFirstPage);
      connect(&AppRouter::router(), &AppRouter::changed, this, &BrivelProviderApp::watchFirstPage);
      if (firstPage_ && firstPage_ != routerView_->currentPage()) {
        firstPage_->removeEventFilter(this);
        firstPage_.clear();
      }
      watchFirstPage();
    }
  });
  ThemeController::instance().load();
  new WindowOverlayHost(this);

  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(0, 0, 0, 0);
  buildPages();
#ifdef BRIVEL_DEMO_OPEN_LOCATION
  openDemoLocationOnce();
#endif
  if (startupTraceEnabled()) {
    connect(&AppRouter::router(), &AppRouter::changed, this, &BrivelProviderApp::watchFirstPage);
    watchFirstPage();
  }
}

// The milestone names the page the user saw first, so a run can tell which one it was.
void BrivelProviderApp::watchFirstPage() {
  if (firstPageSeen_ || firstPage_ || !routerView_ || !routerView_->currentPage()) return;
  firstPage_ = routerView_->currentPage();
  firstPage_->installEventFilter(this);
  traceStartup(("page-shown " + AppRouter::router().path().toStdString()).c_str());
}

bool BrivelProviderApp::eventFilter(QObject* watched, QEvent* event) {
  // The window's first expose paints it at once (all of it, pages included); told once that ran.
  if (watched == shownWindow_ && event->type() == QEvent::Expose && shownWindow_->isExposed()) {
    shownWindow_->removeEventFilter(this);
    shownWindow_ = nullptr;
    tellFirstFrame();
  }
  if (watched == firstPage_ && event->type() == QEvent::Paint && !firstPageSeen_) {
    firstPageSeen_ = true;
    firstPage_->removeEventFilter(this);
    traceStartup(("page-painted " + AppRouter::router().path().toStdString()).c_str());
  }
  return QWidget::eventFilter(watched, event);
}

// Every page is built again on a flip between light and dark, so colours taken at build time
// follow; the router is the process's, so the new page stack shows the same location. The gates
// around the stack stay: an update card put away must not come back with the new colours.
void BrivelProviderApp::buildPages() {
  if (updateGate_) {
    // Built inside the gate: the new stack's pages are built at once, and moved there afterwards
    // they would all be styled a second time.
    routerView_ = new RouterView(AppRouter::router(), updateGate_);
    updateGate_->setChild(routerView_);
    return;
  }
  // The first stack is still empty here (the router shows no page before the session is read).
  routerView_ = new RouterView(AppRouter::router());
  // The update gate lies around the page stack, so its card can cover every page; the live
  // notification toasts lie around both and show on any page.
  updateGate_ = new AppUpdateGate(routerView_, {});
  layout()->addWidget(new LiveNotificationToastGate(updateGate_, this));
}

void BrivelProviderApp::paintEvent(QPaintEvent* event) {
  QWidget::paintEvent(event);
  tellFirstFrame();
}

// Pages that cover the whole root leave it nothing to paint of its own, so its paint alone does
// not tell the first frame: the window's first expose does too.
void BrivelProviderApp::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  if (firstFrameSeen_ || shownWindow_) return;
  QWindow* handle = window()->windowHandle();
  if (!handle) return;
  if (handle->isExposed()) {
    tellFirstFrame();
    return;
  }
  shownWindow_ = handle;
  handle->installEventFilter(this);
}

void BrivelProviderApp::tellFirstFrame() {
  if (firstFrameSeen_) return;
  firstFrameSeen_ = true;
  if (shownWindow_) shownWindow_->removeEventFilter(this);
  shownWindow_ = nullptr;
  traceStartup("first-frame");
  // Let the paint finish before anyone reacts (the host shows the window, tools grab it).
  QTimer::singleShot(0, this, [this] {
    Q_EMIT firstFramePainted();
    prepareFirstPageFonts();
  });
}

// Until the theme and the session record are read on the store's own thread (an item found waits
// for the keyring's session), nothing of the first page can start, and the main thread has nothing
// else to do: the sign-in page's fonts are made meanwhile, its costliest part otherwise. One font a turn of
// the event loop; the reads' end or a page on screen ends it, since the page makes what is left
// itself (and where the store reads on this thread, each read takes several turns).
void BrivelProviderApp::prepareFirstPageFonts() {
  if (!KeychainSecureStore::firstReadsWaiting() || (routerView_ && routerView_->currentPage())) {
    fontPreparation_.reset();
    return;
  }
  if (!fontPreparation_) fontPreparation_.emplace(LoginPage::firstTextStyles(), LoginPage::firstTexts());
  if (fontPreparation_->prepareNext())
    QTimer::singleShot(0, this, &BrivelProviderApp::prepareFirstPageFonts);
  else
    fontPreparation_.reset();
}

}  // namespace brivel
