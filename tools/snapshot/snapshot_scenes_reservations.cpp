// The centre's reservations page: the guided tour put away, and a search that finds nothing.
#include "tools/snapshot/snapshot_scenes.h"

#include <QJsonObject>
#include <QLineEdit>
#include <QScrollArea>
#include <QScrollBar>

#include "app/core/reserves/presentation/display/reservation_card.h"

#include "app/core/presentation/overlay_host.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_overflow_menu.h"
#include "app/core/widgets/app_search_field.h"
#include "app/features/companion/presentation/pages/companion_reservations_page.h"
#include "app/features/companion/presentation/view_models/companion_reservations_view_model.h"
#include "app/features/companion/presentation/widgets/day_schedule_view.h"
#include "backend/dev_backend.h"

namespace brivel::snapshot {
namespace {

// Brings the companion reservations page into the states to be pictured by driving its real
// widgets against the development backend. Each scene function returns nothing when the page is
// ready, or a text saying why it could not get there. The other scenes run reservationsPutTourAway
// first and rely on it having found the page, so they look the page up again without a check.
// Loads are awaited by spinning the event loop on the view model's or the plan's own state.
std::optional<QString> reservationsPutTourAway(const SceneContext& context) {
  if (!spinUntil([&] { return context.root->findChild<CompanionReservationsPage*>() != nullptr; }, 5000))
    return QStringLiteral("open the reservations (--location /companion/reserves)");
  // The outcome of this wait is ignored on purpose: a tour that does not appear within 3 seconds
  // is no failure, and the lookup below copes with a missing button.
  spinUntil([&] { return context.root->findChild<AppButton*>(QStringLiteral("coachSkip")) != nullptr; }, 3000);
  if (auto* skip = context.root->findChild<AppButton*>(QStringLiteral("coachSkip"))) skip->pressed();
  return std::nullopt;
}

std::optional<QString> reservationsNothingFound(const SceneContext& context) {
  if (auto refused = reservationsPutTourAway(context)) return refused;
  auto* page = context.root->findChild<CompanionReservationsPage*>();
  // The first load has to be in before the search starts, so that the empty list awaited below
  // comes from the search.
  spinUntil([&] { return page->viewModel().result().has_value(); }, 5000);
  auto* search = page->findChild<AppSearchField*>(QStringLiteral("companionReservationsSearch"));
  search->setText(QStringLiteral("بدون نتیجه"));
  Q_EMIT search->submitted();
  // An empty list alone proves nothing while a load is still running, hence both conditions.
  spinUntil([&] { return !page->viewModel().loading() && page->visible().isEmpty(); }, 5000);
  return std::nullopt;
}

// The list scrolled to its first cards: their info chips as a receptionist reads them.
std::optional<QString> reservationsCards(const SceneContext& context) {
  if (auto refused = reservationsPutTourAway(context)) return refused;
  auto* page = context.root->findChild<CompanionReservationsPage*>();
  spinUntil([&] { return page->viewModel().result().has_value() && !page->viewModel().loading(); }, 8000);
  // The list builds its cards as they scroll into view: the page's own scroll goes down first.
  auto* search = page->findChild<AppSearchField*>(QStringLiteral("companionReservationsSearch"));
  // Climbs from the search field's parent to the nearest enclosing scroll area and stops there.
  // Without a search field the loop does not run at all.
  for (QWidget* w = search ? search->parentWidget() : nullptr; w; w = w->parentWidget()) {
    if (auto* area = qobject_cast<QScrollArea*>(w)) {
      area->ensureWidgetVisible(search, 0, 10);
      // A condition that is never true turns spinUntil into a plain pause that keeps events
      // running, here for 300 ms.
      spinUntil([] { return false; }, 300);
      // Moves on by half a viewport: from 200 with a viewport 800 high it goes to 600. The scroll
      // bar itself caps the value at its maximum.
      area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + area->viewport()->height() / 2);
      break;
    }
  }
  if (!spinUntil([&] { return context.root->findChild<ReservationCard*>() != nullptr; }, 5000)) return QStringLiteral("no reservation card showed");
  skipCoachTours();
  return std::nullopt;
}

// Today's plan after its menu was used on a reserve that may no longer be managed: the refusal.
std::optional<QString> reservationsGuardedManage(const SceneContext& context) {
  if (auto refused = reservationsPutTourAway(context)) return refused;
  auto* page = context.root->findChild<CompanionReservationsPage*>();
  DayScheduleView* plan = page->daySchedule();
  if (!plan) return QStringLiteral("open today's plan (--location \"/companion/reserves?kind=today\")");
  spinUntil([&] { return plan->schedule().has_value() && !plan->isLoading(); }, 5000);
  for (const DayScheduleItem& item : plan->schedule()->items) {
    // Cards are found by object name, so item 12 is looked up as dayScheduleItem_12. The menu is
    // then searched inside that card, which ties it to this item.
    auto* card = plan->findChild<QWidget*>(QStringLiteral("dayScheduleItem_%1").arg(item.id));
    auto* menu = card ? card->findChild<AppOverflowMenu*>(QStringLiteral("dayScheduleMenu")) : nullptr;
    if (!menu) continue;
    // The server no longer holds it as reserved; the plan read it before and still offers its menu.
    const QJsonObject released{{QStringLiteral("isReserved"), false}};
    // An item of the plan may be stored in either collection; when the first update reports false,
    // the second is tried.
    if (!context.backend.store().update(QStringLiteral("companion_reserves"), item.id, released))
      context.backend.store().update(QStringLiteral("companion_reservations"), item.id, released);
    // The store must already be changed here, since the action is meant to meet the released
    // reserve.
    menu->actions().first().onTap();
    if (!spinUntil([&] { return !plan->busyReserve() && OverlayHost::of(page) && OverlayHost::of(page)->toastWidget(); }, 5000))
      return QStringLiteral("no toast came");
    return std::nullopt;
  }
  return QStringLiteral("no reserve in the plan has a menu");
}

}  // namespace

QList<SnapshotScene> reservationSnapshotScenes() {
  return {
      {QStringLiteral("reservations-page"), reservationsPutTourAway, false},
      {QStringLiteral("reservations-cards"), reservationsCards, false},
      {QStringLiteral("reservations-empty"), reservationsNothingFound, false},
      {QStringLiteral("reservations-guarded"), reservationsGuardedManage, false},
  };
}

}  // namespace brivel::snapshot
