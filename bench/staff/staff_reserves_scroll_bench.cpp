// The staff desk's reserves page with 1,000 entrusted clinic reserves more than its seeds,
// offscreen over the stand-in back end: the desk loads, the page fills its lazy card grid with the
// clinic's own cards, then scrolls from the top to the end, painting every step. Prints the time
// to the first painted frame and the frame times while scrolling.
//
//   bench_staff_reserves_scroll [--step PX] [--theme light|dark] [--size WxH]
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_page.h"
#include "app/features/staff/data/staff_session.h"
#include "app/features/staff/presentation/staff_pages.h"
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

  bench::SignedInBackend signedIn(QStringLiteral("staff"));
  if (!signedIn.started()) return 1;
  backend::DevBackend& backend = signedIn.backend;
  StaffSession session(StaffSessionServices{&signedIn.client->httpClient(), &signedIn.tokens, nullptr});
  // The first read moves the seed rows in; then 1,000 copies of a ready one.
  test::runTask(session.load());
  const std::optional<QJsonObject> pattern = backend.store().byId(QStringLiteral("clinic_reserves"), 8001);
  if (!pattern) {
    std::fprintf(stderr, "the seeds have no entrusted reserve 8001\n");
    return 1;
  }
  for (int i = 0; i < kCards; ++i) {
    QJsonObject row = *pattern;
    row.insert(QStringLiteral("id"), 40000 + i);
    row.insert(QStringLiteral("reserveCode"), QStringLiteral("S-%1").arg(40000 + i));
    backend.store().insert(QStringLiteral("clinic_reserves"), row);
  }
  test::runTask(session.refresh());

  QElapsedTimer clock;
  clock.start();
  QWidget window;
  auto* page = new StaffReservesPage(session, StaffKind::clinic);
  bench::showAlone(window, options.size, page);
  const double firstPaint = bench::paintedAfter(window, clock);
  auto* grid = page->findChild<AppCardGrid*>(QStringLiteral("staffReservesGrid"));
  if (!grid || grid->count() < kCards) {
    std::fprintf(stderr, "the page did not show %d cards (%d)\n", kCards, grid ? grid->count() : -1);
    return 1;
  }
  std::printf("staff reserves page, %d cards, %dx%d, %s theme, %d px per scroll step\n\n", grid->count(), options.size.width(),
              options.size.height(), qPrintable(options.theme), options.step);
  std::printf("  shown and painted     %8.1f ms (the desk already loaded)\n", firstPaint);
  const bench::Frames frames = bench::scrollThrough(page->page()->scrollArea()->verticalScrollBar(), options.step);
  bench::printFrames(frames);
  std::printf("  card widgets held     %8d\n", grid->cardViewCount());
  return 0;
}
