// The trainer's reserves page with 1,000 more cards than its seeds, offscreen over the stand-in back end: the
// reserves load into the lazy card grid under the "all" chip, then the page scrolls from the top
// to the end, painting every step. Prints the time to the first painted frame and the frame times
// while scrolling (median, 99th percentile, worst; wall and main-thread processor time).
//
//   bench_role_reserves_scroll [--step PX] [--theme light|dark] [--size WxH]
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_page.h"
#include "app/features/role_panel/data/role_panel_session.h"
#include "app/features/role_panel/presentation/role_reserves_page.h"
#include "backend/dev_backend.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"
#include "bench/support/signed_in_backend.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

constexpr int kCards = 1000;

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments());
  const bench::BenchLook look(options.light());

  bench::SignedInBackend signedIn(QStringLiteral("coach"));
  if (!signedIn.started()) return 1;
  backend::DevBackend& backend = signedIn.backend;
  for (int i = 0; i < kCards; ++i) {
    QJsonObject row{{"id", 20000 + i}, {"coachId", 1}, {"providerId", 202}, {"reserveCode", QStringLiteral("R-%1").arg(20000 + i)},
                    {"doDate", QStringLiteral("2026-12-%1T%2:30:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(8 + i % 10, 2, 10, QLatin1Char('0'))},
                    {"status", 1 + i % 2}, {"ownerDecision", i % 4 == 0 ? 1 : 0}, {"mode", 38 + i % 2}, {"price", 300000 + i},
                    {"onlineAmount", 100000}, {"payAtVenue", 200000 + i}, {"bookerName", QStringLiteral("مشتری %1").arg(i)},
                    {"bookerMobile", "09121110001"}, {"durationMinutes", 45},
                    {"items", QJsonArray{QJsonObject{{"serviceName", "آموزش"}, {"packageName", "دوره پایه"}, {"durationMinutes", 45}}}}};
    if (i % 9 == 0) {
      row.insert("assigneeUserId", 1005);
      row.insert("assigneeName", QStringLiteral("رضا کاظمی"));
    }
    backend.store().insert(QStringLiteral("coach_reserves"), row);
  }

  RolePanelSession session(coachPanel(), RoleSessionServices{&signedIn.client->httpClient(), &signedIn.tokens, &signedIn.acting});
  test::runTask(session.load());
  if (!session.profile()) {
    std::fprintf(stderr, "the trainer's profile did not load\n");
    return 1;
  }
  QElapsedTimer clock;
  clock.start();
  QWidget window;
  RoleReservesPageDeps deps;
  deps.consultations = false;
  auto* page = new RoleReservesPage(session, *session.profile(), std::nullopt, deps);
  bench::showAlone(window, options.size, page);
  test::waitUntil([&] { return page->model().reserves().has_value(); }, std::chrono::seconds(30));
  page->model().setFilter(RoleReserveFilter::all);
  const double firstPaint = bench::paintedAfter(window, clock);

  auto* grid = page->findChild<AppCardGrid*>(QStringLiteral("roleReservesGrid"));
  if (!grid || grid->count() < kCards) {
    std::fprintf(stderr, "the page did not show %d cards (%d)\n", kCards, grid ? grid->count() : -1);
    return 1;
  }
  std::printf("trainer reserves page, %d cards, %dx%d, %s theme, %d px per scroll step\n\n", grid->count(), options.size.width(), options.size.height(),
              qPrintable(options.theme), options.step);
  std::printf("  loaded and painted    %8.1f ms (stand-in back end on loopback)\n", firstPaint);
  const bench::Frames frames = bench::scrollThrough(page->page()->scrollArea()->verticalScrollBar(), options.step);
  bench::printFrames(frames);
  std::printf("  card widgets held     %8d\n", grid->cardViewCount());
  return 0;
}
