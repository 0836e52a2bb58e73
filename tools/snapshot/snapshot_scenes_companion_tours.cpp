// The centre dashboard's and settings' guided tours on screen: `--account companion --location
// /companion --scene companion-tour` (or "/companion/settings"); "companion-tour-last" steps to the
// tour's last card. The shell's own tour, shown first on narrow windows, is skipped.
// The dashboard's other states: "companion-online" (its آنلاین tab) and "companion-error" (every
// read failing, as without a connection), both on `--location /companion`; "settings-saved" (on
// /companion/settings) the settings after a save, back under review.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QScrollArea>
#include <QScrollBar>
#include <QStringList>

#include "app/core/router/app_router.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_segmented.h"
#include "app/features/companion/presentation/pages/companion_dashboard_page.h"
#include "app/features/companion/presentation/pages/companion_settings_page.h"
#include "backend/dev_backend.h"
#include "backend/faults.h"
#include "app/core/tour/coach.h"
#include "app/core/tour/coach_store.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

// The first card of each page's tour.
const QStringList kCompanionTourFirstSteps{QStringLiteral("درآمد مرکز"), QStringLiteral("وضعیت تأیید مرکز")};

QString companionTourTitle(tour::CoachOverlay* overlay) {
  auto* title = overlay->findChild<QLabel*>(QStringLiteral("coachTitle"));
  return title ? title->text() : QString();
}

// The page's tour once it shows, every other tour skipped on the way.
tour::CoachOverlay* companionPageTour() {
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    tour::CoachOverlay* overlay = tour::CoachRunner::instance().activeOverlay();
    if (!overlay) continue;
    if (kCompanionTourFirstSteps.contains(companionTourTitle(overlay))) return overlay;
    overlay->skip();
  }
  return nullptr;
}

// Opens the location again, so that its page loads anew.
void companionReopen() {
  const QString location = AppRouter::router().location();
  AppRouter::router().go(QStringLiteral("/companion/more"));
  spinUntil([] { return !AppRouter::router().isNavigating(); }, 5000);
  AppRouter::router().go(location);
  spinUntil([] { return !AppRouter::router().isNavigating(); }, 5000);
}

std::optional<QString> showCompanionTour(const SceneContext& context, bool toLastStep) {
  // The tours' store knows the user only once the panel hub named them, which a fresh snapshot
  // profile has not when the page first shows: name them and open the page again.
  tour::CoachStore::instance().setUser(context.account);
  companionReopen();
  tour::CoachOverlay* overlay = companionPageTour();
  if (!overlay) return QStringLiteral("no centre page tour showed (open /companion or /companion/settings as companion)");
  while (toLastStep && overlay->index() + 1 < overlay->stepCount()) overlay->next();
  spinUntil([] { return false; }, 300);
  return std::nullopt;
}

std::optional<QString> showCompanionOnlineTab(const SceneContext& context) {
  auto* page = context.root->findChild<CompanionDashboardPage*>();
  if (!page) return QStringLiteral("open the dashboard (--location /companion)");
  auto* tabs = page->findChild<AppSegmented*>(QStringLiteral("companionDashboardTabs"));
  if (!tabs) return QStringLiteral("the dashboard has not loaded");
  tabs->setValue(1);
  page->setTab(1);
  // The page's own tour would cover the list: it is skipped, as a person would.
  spinUntil([] { return tour::CoachRunner::instance().activeOverlay() != nullptr; }, 2500);
  if (tour::CoachOverlay* overlay = tour::CoachRunner::instance().activeOverlay()) overlay->skip();
  spinUntil([page] { return page->findChild<QWidget*>(QStringLiteral("companionDashboardNoSessions")) ||
                            page->findChild<QWidget*>(QStringLiteral("companionDashboardSessionName")); }, 5000);
  spinUntil([] { return false; }, 300);
  // The list at the foot of the page: scrolled to the end.
  if (auto* body = page->findChild<AppPage*>()) body->scrollArea()->verticalScrollBar()->setValue(body->scrollArea()->verticalScrollBar()->maximum());
  spinUntil([] { return false; }, 300);
  return std::nullopt;
}

std::optional<QString> showCompanionError(const SceneContext& context) {
  if (!context.root->findChild<CompanionDashboardPage*>()) return QStringLiteral("open the dashboard (--location /companion)");
  for (const char* path : {"/api/EndUser/CurrentUser", "/api/Companion/FinanceCompanion"}) {
    backend::FaultRule rule;
    rule.method = QStringLiteral("GET");
    rule.path = QString::fromLatin1(path);
    rule.status = 503;
    rule.times = 50;
    context.backend.addFault(rule);
  }
  // The first page's tour is skipped first: the error view has none.
  spinUntil([] { return tour::CoachRunner::instance().activeOverlay() != nullptr; }, 2500);
  if (tour::CoachOverlay* overlay = tour::CoachRunner::instance().activeOverlay()) overlay->skip();
  companionReopen();
  spinUntil([&] { return context.root->findChild<QWidget*>(QStringLiteral("companionDashboardError")) != nullptr; }, 8000);
  if (!context.root->findChild<QWidget*>(QStringLiteral("companionDashboardError"))) return QStringLiteral("the error view did not show");
  return std::nullopt;
}

// "/companion/settings" after a save: the header back under review.
std::optional<QString> showCompanionSettingsSaved(const SceneContext& context) {
  spinUntil([] { return tour::CoachRunner::instance().activeOverlay() != nullptr; }, 2500);
  if (tour::CoachOverlay* overlay = tour::CoachRunner::instance().activeOverlay()) overlay->skip();
  CompanionSettingsPage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<CompanionSettingsPage*>();
    return page && page->data().has_value();
  }, 5000);
  if (!page || !page->data()) return QStringLiteral("open the settings (--location /companion/settings)");
  page->save();
  spinUntil([&] { return !page->isSaving() && !page->data()->approved; }, 5000);
  spinUntil([] { return false; }, 600);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> companionTourSnapshotScenes() {
  return {
      {QStringLiteral("companion-tour"), [](const SceneContext& c) { return showCompanionTour(c, false); }, false},
      {QStringLiteral("companion-tour-last"), [](const SceneContext& c) { return showCompanionTour(c, true); }, false},
      {QStringLiteral("companion-online"), showCompanionOnlineTab, false},
      {QStringLiteral("companion-error"), showCompanionError, false},
      {QStringLiteral("settings-saved"), showCompanionSettingsSaved, false},
  };
}

}  // namespace brivel::snapshot
