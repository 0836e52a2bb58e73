// The centre dashboard's and settings' guided tours on screen: `--account companion --location
// /companion --scene companion-tour` (or "/companion/settings"); "companion-tour-last" steps to the
// tour's last card. The shell's own tour, shown first on narrow windows, is skipped.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QStringList>

#include "app/core/router/app_router.h"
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

std::optional<QString> showCompanionTour(const SceneContext& context, bool toLastStep) {
  // The tours' store knows the user only once the panel hub named them, which a fresh snapshot
  // profile has not when the page first shows: name them and open the page again.
  tour::CoachStore::instance().setUser(context.account);
  const QString location = AppRouter::router().location();
  AppRouter::router().go(QStringLiteral("/companion/more"));
  spinUntil([] { return !AppRouter::router().isNavigating(); }, 5000);
  AppRouter::router().go(location);
  spinUntil([] { return !AppRouter::router().isNavigating(); }, 5000);
  tour::CoachOverlay* overlay = companionPageTour();
  if (!overlay) return QStringLiteral("no centre page tour showed (open /companion or /companion/settings as companion)");
  while (toLastStep && overlay->index() + 1 < overlay->stepCount()) overlay->next();
  spinUntil([] { return false; }, 300);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> companionTourSnapshotScenes() {
  return {
      {QStringLiteral("companion-tour"), [](const SceneContext& c) { return showCompanionTour(c, false); }, false},
      {QStringLiteral("companion-tour-last"), [](const SceneContext& c) { return showCompanionTour(c, true); }, false},
  };
}

}  // namespace brivel::snapshot
