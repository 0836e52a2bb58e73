// The operator's reserves page with 1,000 more reserves than its seeds, offscreen over the
// stand-in back end: the list loads into the lazy card grid, then the page scrolls from the top to
// the end, painting every step. Prints the time to the first painted frame and the frame times
// while scrolling (median, 99th percentile, worst; wall and main-thread processor time).
//
//   bench_operator_reserves_scroll [--step PX] [--theme light|dark] [--size WxH]
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonObject>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_page.h"
#include "app/features/operator/data/operator_repository.h"
#include "app/features/operator/presentation/pages/operator_reserves_page.h"
#include "app/features/operator/presentation/view_models/operator_dashboard_view_model.h"
#include "backend/dev_backend.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"
#include "bench/support/signed_in_backend.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

constexpr int kCards = 1000;
// A seeded reserve of the operator's centre, copied under new ids.
constexpr qint64 kPattern = 7200;

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments());
  const bench::BenchLook look(options.light());

  bench::SignedInBackend signedIn(QStringLiteral("operator"));
  if (!signedIn.started()) return 1;
  backend::DevBackend& backend = signedIn.backend;
  const std::optional<QJsonObject> pattern = backend.store().byId(QStringLiteral("operator_reserves"), kPattern);
  if (!pattern) {
    std::fprintf(stderr, "the seeds have no reserve %lld\n", static_cast<long long>(kPattern));
    return 1;
  }
  for (int i = 0; i < kCards; ++i) {
    QJsonObject row = *pattern;
    row.insert(QStringLiteral("id"), 30000 + i);
    row.insert(QStringLiteral("reserveCode"), QStringLiteral("OP-%1").arg(30000 + i));
    backend.store().insert(QStringLiteral("operator_reserves"), row);
  }

  QElapsedTimer clock;
  clock.start();
  QWidget window;
  OperatorReservesPageDeps deps;
  deps.client = &signedIn.client->httpClient();
  deps.repository = std::make_shared<OperatorRepository>(*deps.client, &signedIn.tokens);
  auto* page = new OperatorReservesPage(std::nullopt, deps);
  bench::showAlone(window, options.size, page);
  test::waitUntil([&] { return !page->viewModel()->loading(); }, std::chrono::seconds(60));
  const double firstPaint = bench::paintedAfter(window, clock);

  auto* grid = page->findChild<AppCardGrid*>(QStringLiteral("operatorReservesGrid"));
  auto* list = page->findChild<AppPage*>(QStringLiteral("operatorReservesList"));
  if (!grid || !list || grid->count() < kCards) {
    std::fprintf(stderr, "the page did not show %d cards (%d)\n", kCards, grid ? grid->count() : -1);
    return 1;
  }
  std::printf("operator reserves page, %d cards, %dx%d, %s theme, %d px per scroll step\n\n", grid->count(), options.size.width(),
              options.size.height(), qPrintable(options.theme), options.step);
  std::printf("  loaded and painted    %8.1f ms (stand-in back end on loopback)\n", firstPaint);
  const bench::Frames frames = bench::scrollThrough(list->scrollArea()->verticalScrollBar(), options.step);
  bench::printFrames(frames);
  std::printf("  card widgets held     %8d\n", grid->cardViewCount());
  return 0;
}
