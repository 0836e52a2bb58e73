// Scenes of the driver's desk on "/driver": offline as the server starts it, ready with no
// offers, with one and with three offers (the offer sheet up), and a trip's detail sheet. The
// pending desk is the location itself signed in as `multi`.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QScrollArea>
#include <QScrollBar>

#include "app/core/map/presentation/brivel_map_view.h"
#include "app/core/tour/coach.h"
#include "app/features/driver/data/driver_repository.h"
#include "app/features/driver/presentation/pages/driver_dashboard_page.h"
#include "app/features/driver/presentation/pages/driver_history_page.h"
#include "app/features/driver/presentation/pages/driver_profile_page.h"
#include "app/features/driver/presentation/pages/driver_upcoming_trips_page.h"
#include "app/features/driver/presentation/view_models/driver_history_view_model.h"
#include "app/features/driver/presentation/widgets/driver_active_trip_sheet.h"
#include "app/core/widgets/app_button.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/app_search_field.h"
#include "app/features/driver/presentation/view_models/driver_session_state.h"
#include "app/features/driver/presentation/widgets/driver_map_widget.h"
#include "app/features/driver/presentation/widgets/driver_offer_sheet.h"
#include "app/features/driver/presentation/widgets/driver_trip_detail_sheet.h"
#include "backend/dev_backend.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

// Spins a while with the guided tours put away, so the picture shows the settled page.
void settleWithoutTours(int quietMs = 1500) {
  // Two clocks bound the wait: `quiet` starts again after each skipped tour, while `total` runs on
  // and ends the loop after 10 seconds whatever happens. With the default 1500, a tour skipped at
  // 1200 ms moves the end to about 2700 ms.
  QElapsedTimer quiet, total;
  quiet.start();
  total.start();
  while (quiet.elapsed() < quietMs && total.elapsed() < 10000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    // Looked up after every batch of events, because a tour can only appear while events run and a
    // second one may follow the first.
    if (tour::CoachOverlay* overlay = tour::CoachRunner::instance().activeOverlay()) {
      overlay->skip();
      quiet.restart();
    }
  }
}

// The desk once loaded, with its map made (or failed) and its first tiles drawn.
DriverDashboardPage* desk(const SceneContext& context) {
  // The predicate sets `page` on each try, so a page that is still loading at the time limit is
  // returned all the same. Null means that no dashboard was found at the last look.
  DriverDashboardPage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<DriverDashboardPage*>();
    return page && !page->viewModel()->isLoading();
  }, 10000);
  // A page without a map is returned as it is; the scenes here test only for a null page, so a
  // missing map does not fail them.
  if (!page || !page->map()) return page;
  BrivelMapView* view = page->map()->mapView();
  // Only an approved driver waits for the map. Failure ends the wait as well as a controller does,
  // so a machine that cannot draw the map does not spend the whole minute here.
  if (page->viewModel()->isApproved()) spinUntil([&] { return view->controller() != nullptr || view->hasFailed(); }, 60000);
  // A predicate that is never true makes this a plain pause during which events still run.
  spinUntil([] { return false; }, 1500);
  return page;
}

// Only the first `count` instant offers stay offered to the driver.
void keepOffers(backend::DevBackend& backend, int count) {
  // All three trips are written on every call, so the result does not depend on what was offered
  // before. A count of 1 leaves 7001 offered to driver 401 and empties the lists of 7002 and 7003;
  // 0 withdraws all three.
  const qint64 instant[] = {7001, 7002, 7003};
  for (int i = 0; i < 3; ++i)
    backend.store().update(QStringLiteral("driver_trips"), instant[i], QJsonObject{{"_offeredTo", i < count ? QJsonArray{401} : QJsonArray{}}});
}

// request() only asks for the change. It counts as done when the state is no longer busy and is
// online, so a request that ends offline runs into the time limit and returns the message.
std::optional<QString> goOnline() {
  DriverOnlineState& state = DriverOnlineState::instance();
  state.request(true);
  if (!spinUntil([&] { return !state.busy() && state.isOnline(); }, 8000)) return QStringLiteral("the desk did not go online");
  return std::nullopt;
}

// Never calls goOnline(), so the desk is pictured in the online state it loaded with.
std::optional<QString> showOffline(const SceneContext& context) {
  if (!desk(context)) return QStringLiteral("no driver desk");
  settleWithoutTours();
  return std::nullopt;
}

std::optional<QString> showReady(const SceneContext& context) {
  // Withdrawn before the driver goes online, so that going online finds none of the three offers
  // waiting.
  keepOffers(context.backend, 0);
  if (!desk(context)) return QStringLiteral("no driver desk");
  if (auto failed = goOnline()) return failed;
  settleWithoutTours(2500);
  return std::nullopt;
}

std::optional<QString> showOffers(const SceneContext& context, int count) {
  // The backend is set first, then the page is awaited and only then does the driver go online;
  // the offers must be in place by the time the desk starts receiving them.
  keepOffers(context.backend, count);
  DriverDashboardPage* page = desk(context);
  if (!page) return QStringLiteral("no driver desk");
  if (auto failed = goOnline()) return failed;
  // The sheet may not exist yet, so it is fetched and tested on each try. The count must match
  // exactly: with three offers, a sheet holding one or two cards keeps the wait going.
  if (!spinUntil([&] { return page->offerSheet() && page->offerSheet()->cards().size() == count; }, 15000))
    return QStringLiteral("the offers did not arrive");
  settleWithoutTours(2500);
  return std::nullopt;
}

std::optional<QString> showDetail(const SceneContext& context) {
  DriverDashboardPage* page = desk(context);
  if (!page) return QStringLiteral("no driver desk");
  settleWithoutTours();
  auto repository = DriverRepository::create();
  std::optional<DriverTrip> trip;
  // The lambda is kept in a named variable because a coroutine lambda reaches its captures through
  // the closure object, which must still exist when the coroutine resumes after the await.
  auto read = [&]() -> QCoro::Task<void> { trip = co_await repository->loadTripDetail(7004); };
  // The coroutine starts at the call and goes on without its task object; the result comes back
  // through `trip` while spinUntil runs the events.
  read();
  if (!spinUntil([&] { return trip.has_value(); }, 8000)) return QStringLiteral("trip 7004 could not be read");
  // The sheet takes two actions. Both get a coroutine that finishes at once, so the scene changes
  // no trip.
  const DriverTripAction none = []() -> QCoro::Task<void> { co_return; };
  showDriverTripDetailSheet(page, repository, *trip, none, none);
  // Searched from the window rather than from the root, which also finds a sheet placed beside the
  // root's own widgets.
  if (!spinUntil([&] {
        auto* sheet = context.root->window()->findChild<DriverTripDetailSheet*>();
        return sheet && !sheet->isLoading();
      }, 8000))
    return QStringLiteral("the detail sheet did not load");
  settleWithoutTours();
  return std::nullopt;
}

// The school reserve 7007 running at `stage` (due in 20 minutes, so it is the current trip);
// `instant` takes its reserve away so the driver may cancel it alone.
std::optional<QString> showRunning(const SceneContext& context, int stage, bool instant = false, const char* press = nullptr) {
  // Counted from the backend's clock, not the machine's, and written as local time at a fixed
  // offset of 12600 seconds (3 h 30 min) with no offset in the text. A backend time of 08:00:00
  // UTC gives 08:20:00 UTC, written as 11:50:00.
  const QString start = QDateTime::fromMSecsSinceEpoch(context.backend.nowMs() + 20 * 60000, Qt::OffsetFromUTC, 12600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
  if (instant) {
    // The reserve goes to driver 999, which leaves 7001, assigned to driver 401 below, to be the
    // running trip.
    context.backend.store().update(QStringLiteral("driver_trips"), 7007, QJsonObject{{"driverId", 999}});
    context.backend.store().update(QStringLiteral("driver_trips"), 7001,
                                   QJsonObject{{"driverId", 401}, {"tripStatusId", 76}, {"progressStageId", stage}, {"_offeredTo", QJsonArray{}}});
  } else {
    context.backend.store().update(QStringLiteral("driver_trips"), 7007, QJsonObject{{"tripStartDateTime", start}, {"progressStageId", stage}, {"isPaid", false}});
  }
  // Runs for both kinds of trip, so that no offer sheet comes up over the running one.
  keepOffers(context.backend, 0);
  DriverDashboardPage* page = desk(context);
  if (!page) return QStringLiteral("no driver desk");
  // The desk read its trips before the scene moved 7007 on.
  page->viewModel()->init();
  // The sheet has to be visible, not merely present, since the desk may hold one that it is not
  // showing.
  if (!spinUntil([&] { return page->tripSheet() && page->tripSheet()->isVisible(); }, 15000)) return QStringLiteral("the running trip did not show");
  skipCoachTours(3000, 8000);
  if (press) {
    // `press` is the button's object name, searched for inside the trip sheet only.
    auto* button = page->tripSheet()->findChild<AppButton*>(QString::fromLatin1(press));
    if (!button) return QStringLiteral("no button ") + QString::fromLatin1(press);
    // Emitting the signal runs the button's handlers without a mouse event, so neither its
    // position nor anything lying over it matters.
    Q_EMIT button->pressed();
    settleWithoutTours();
  }
  return std::nullopt;
}

std::optional<QString> showUpcoming(const SceneContext& context, bool service, bool empty) {
  // Both links to the driver are cut, the offer list and the assignment, so that none of the four
  // trips can still be listed through the other one.
  if (empty)
    for (const qint64 id : {7004, 7005, 7006, 7007})
      context.backend.store().update(QStringLiteral("driver_trips"), id, QJsonObject{{"_offeredTo", QJsonArray{}}, {"driverId", 999}});
  DriverUpcomingTripsPage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<DriverUpcomingTripsPage*>();
    return page && !page->viewModel()->isLoading();
  }, 10000);
  if (!page) return QStringLiteral("no upcoming page");
  // Chosen after the first load has finished; the fixed pause that follows gives the other kind's
  // list time to appear.
  if (service) page->viewModel()->selectKind(DriverTripKind::service);
  spinUntil([] { return false; }, 2500);
  settleWithoutTours(2500);
  return std::nullopt;
}

std::optional<QString> showHistory(const SceneContext& context, const char* search, bool failing) {
  if (failing)
    for (int i = 0; i < 2; ++i) context.backend.addFault(backend::FaultRule::jsonBody("GET", "/api/Driver/Trip", 500, QJsonObject{{"isSuccess", false}}));
  DriverHistoryPage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<DriverHistoryPage*>();
    return page && !page->viewModel()->isLoading();
  }, 10000);
  if (!page) return QStringLiteral("no history page");
  if (failing) {
    page->viewModel()->load();
    spinUntil([&] { return !page->viewModel()->isLoading(); }, 8000);
  }
  // A null `search` leaves the query alone. The text is applied after the load, so it narrows a
  // list that is already there.
  if (search) page->viewModel()->setSearchQuery(QString::fromUtf8(search));
  skipCoachTours(3000, 8000);
  return std::nullopt;
}

// "/driver/profile" as read (scrolled by a share of its length); waiting: approved but inactive with the administrator's note;
// editor: the sheet up over it.
std::optional<QString> showProfile(const SceneContext& context, bool waiting, bool editor, double scrolled = 0) {
  if (waiting)
    context.backend.store().update(QStringLiteral("drivers"), 401,
                                   QJsonObject{{"active", false}, {"adminDetail", QStringLiteral("کارت خودرو خوانا نیست؛ تصویر تازه‌ای بفرستید.")}});
  DriverProfilePage* page = nullptr;
  spinUntil([&] {
    page = context.root->findChild<DriverProfilePage*>();
    return page && !page->isLoading();
  }, 10000);
  if (!page) return QStringLiteral("no profile page");
  if (waiting) {
    // The page may have read the driver before the record was changed above, so it is made to read
    // it again.
    page->load();
    spinUntil([&] { return !page->isLoading(); }, 8000);
  }
  skipCoachTours(2000, 8000);
  if (scrolled > 0)
    if (auto* content = page->findChild<AppPage*>()) {
      QScrollBar* bar = content->scrollArea()->verticalScrollBar();
      // The share is taken of the bar's maximum and cut to a whole number: with a maximum of 1201,
      // 0.5 gives 600 and 1 gives the very end. A share of 0 skips the scrolling.
      bar->setValue(int(bar->maximum() * scrolled));
      spinUntil([] { return false; }, 800);
    }
  if (editor) {
    // Opened last, after the tours are gone and any scrolling is done, so nothing moves or covers
    // the sheet afterwards.
    page->editProfile();
    spinUntil([] { return false; }, 1200);
  }
  return std::nullopt;
}

}  // namespace

// Scenes that share a function differ only in the arguments their lambdas fix. The two cancel
// scenes press the same button at stage 1, one with the instant trip 7001 running and the other
// with the reserve 7007; the cash scene uses 7007 at stage 2.
QList<SnapshotScene> driverSnapshotScenes() {
  return {
      {QStringLiteral("driver-offline"), showOffline, true},
      {QStringLiteral("driver-ready"), showReady, true},
      {QStringLiteral("driver-offer"), [](const SceneContext& c) { return showOffers(c, 1); }, true},
      {QStringLiteral("driver-offers"), [](const SceneContext& c) { return showOffers(c, 3); }, true},
      {QStringLiteral("driver-detail"), showDetail, true},
      {QStringLiteral("driver-trip-origin"), [](const SceneContext& c) { return showRunning(c, 1); }, true},
      {QStringLiteral("driver-trip-arrived"), [](const SceneContext& c) { return showRunning(c, 2, true); }, true},
      {QStringLiteral("driver-trip-pickup"), [](const SceneContext& c) { return showRunning(c, 3); }, true},
      {QStringLiteral("driver-cancel-reason"), [](const SceneContext& c) { return showRunning(c, 1, true, "activeTripCancel"); }, true},
      {QStringLiteral("driver-cancel-support"), [](const SceneContext& c) { return showRunning(c, 1, false, "activeTripCancel"); }, true},
      {QStringLiteral("driver-cash"), [](const SceneContext& c) { return showRunning(c, 2, false, "activeTripCash"); }, true},
      {QStringLiteral("driver-upcoming"), [](const SceneContext& c) { return showUpcoming(c, false, false); }, true},
      {QStringLiteral("driver-upcoming-service"), [](const SceneContext& c) { return showUpcoming(c, true, false); }, true},
      {QStringLiteral("driver-upcoming-empty"), [](const SceneContext& c) { return showUpcoming(c, false, true); }, true},
      {QStringLiteral("driver-history"), [](const SceneContext& c) { return showHistory(c, nullptr, false); }, false},
      {QStringLiteral("driver-history-empty"), [](const SceneContext& c) { return showHistory(c, "zzzz", false); }, false},
      {QStringLiteral("driver-profile"), [](const SceneContext& c) { return showProfile(c, false, false); }, false},
      {QStringLiteral("driver-profile-middle"), [](const SceneContext& c) { return showProfile(c, false, false, 0.5); }, false},
      {QStringLiteral("driver-profile-end"), [](const SceneContext& c) { return showProfile(c, false, false, 1); }, false},
      {QStringLiteral("driver-profile-waiting"), [](const SceneContext& c) { return showProfile(c, true, false); }, false},
      {QStringLiteral("driver-profile-editor"), [](const SceneContext& c) { return showProfile(c, false, true); }, false},
  };
}

}  // namespace brivel::snapshot
