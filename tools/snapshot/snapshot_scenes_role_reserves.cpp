// The clinic, trainer and groomer reserves page ("--location /clinic/reserves"): every card state
// under the "all" chip, and today's programme with its summary.
#include <QScrollArea>
#include <QScrollBar>

#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_page.h"
#include "app/features/role_panel/presentation/role_reserve_card.h"
#include "app/features/role_panel/presentation/role_reserve_sheet.h"

#include "app/features/role_panel/presentation/role_reserves_page.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

const QString kOpenTheReserves = QStringLiteral("open a reserves page (--account clinic --location /clinic/reserves)");

std::optional<QString> loadedPage(const SceneContext& context, RoleReservesPage** out) {
  if (!spinUntil([&] {
        auto* page = context.root->findChild<RoleReservesPage*>();
        return page && page->model().reserves().has_value();
      },
                 8000))
    return kOpenTheReserves;
  *out = context.root->findChild<RoleReservesPage*>();
  return std::nullopt;
}

// Scrolls the page to the views switch, so the chips or the summary and the cards show.
void scrollToViews(RoleReservesPage* page) {
  spinUntil([] { return false; }, 400);
  QWidget* views = page->findChild<QWidget*>(QStringLiteral("roleReservesViews"));
  QScrollArea* area = page->page()->scrollArea();
  if (!views || !area || !area->widget()) return;
  area->verticalScrollBar()->setValue(views->mapTo(area->widget(), QPoint(0, 0)).y() - 8);
  spinUntil([] { return false; }, 400);
}

std::optional<QString> roleReservesAll(const SceneContext& context) {
  RoleReservesPage* page = nullptr;
  if (auto why = loadedPage(context, &page)) return why;
  page->model().setFilter(RoleReserveFilter::all);
  scrollToViews(page);
  return std::nullopt;
}

std::optional<QString> roleReservesToday(const SceneContext& context) {
  RoleReservesPage* page = nullptr;
  if (auto why = loadedPage(context, &page)) return why;
  page->model().setToday(true);
  scrollToViews(page);
  return std::nullopt;
}

// Taps the first card in `state` (any with a stay or a trip when asked) and waits for its sheet.
std::optional<QString> roleSheet(const SceneContext& context, RoleReserveState state, bool special) {
  RoleReservesPage* page = nullptr;
  if (auto why = loadedPage(context, &page)) return why;
  // The chip of that state, so its cards are the first the lazy grid builds.
  const RoleReserveFilter filter = state == RoleReserveState::waiting    ? RoleReserveFilter::waiting
                                   : state == RoleReserveState::approved ? RoleReserveFilter::approved
                                   : state == RoleReserveState::done     ? RoleReserveFilter::done
                                                                          : RoleReserveFilter::closed;
  page->model().setFilter(filter);
  spinUntil([] { return false; }, 300);
  for (const RoleReserve& r : page->model().reserves().value_or(QList<RoleReserve>())) {
    if (r.state() != state || (special && !r.boarding && !r.linkedTrip)) continue;
    RoleReserveCard* card = nullptr;
    // The lazy grid builds the cards near the screen: scroll down until this one is built.
    QScrollArea* area = page->page()->scrollArea();
    if (area) area->verticalScrollBar()->setValue(0);
    for (int step = 0; step < 30 && !card; ++step) {
      spinUntil([&] { return (card = page->findChild<RoleReserveCard*>(QStringLiteral("roleReserveCard_%1").arg(r.id))) != nullptr; }, 100);
      if (!card && area) area->verticalScrollBar()->setValue(area->verticalScrollBar()->value() + 400);
    }
    if (!card) continue;
    auto* frame = card->findChild<AppCard*>();
    if (!frame) continue;
    Q_EMIT frame->tapped();
    if (!spinUntil([&] { return context.root->window()->findChild<RoleReserveSheet*>() != nullptr; }, 4000)) return QStringLiteral("the sheet did not open");
    spinUntil([] { return false; }, 1500);
    return std::nullopt;
  }
  return QStringLiteral("no reserve in that state on this page");
}

}  // namespace

QList<SnapshotScene> roleReservesSnapshotScenes() {
  return {
      {QStringLiteral("role-reserves-all"), roleReservesAll, false},
      {QStringLiteral("role-reserves-today"), roleReservesToday, false},
      {QStringLiteral("role-sheet-waiting"), [](const SceneContext& c) { return roleSheet(c, RoleReserveState::waiting, false); }, false},
      {QStringLiteral("role-sheet-approved"), [](const SceneContext& c) { return roleSheet(c, RoleReserveState::approved, false); }, false},
      {QStringLiteral("role-sheet-done"), [](const SceneContext& c) { return roleSheet(c, RoleReserveState::done, false); }, false},
      {QStringLiteral("role-sheet-cancelled"), [](const SceneContext& c) { return roleSheet(c, RoleReserveState::cancelled, false); }, false},
      {QStringLiteral("role-sheet-special"), [](const SceneContext& c) { return roleSheet(c, RoleReserveState::approved, true); }, false},
  };
}

}  // namespace brivel::snapshot
