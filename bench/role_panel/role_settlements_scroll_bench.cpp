// The finance page's settlements tab with 1,000 settlements, offscreen: the list is built, then
// scrolled from the top to the end, painting every step. Prints the time to the first painted
// frame and the frame times while scrolling (median, 99th percentile, worst).
//
//   bench_role_settlements_scroll [--step PX] [--theme light|dark] [--size WxH]
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_page.h"
#include "app/features/role_panel/presentation/role_finance_page.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"

namespace {

using namespace brivel;

constexpr int kSettlements = 1000;

// With and without date, card and tracking code.
QList<RoleSettlement> settlements() {
  QList<RoleSettlement> out;
  for (int i = 0; i < kSettlements; ++i) {
    RoleSettlement s;
    s.id = 20000 + i;
    if (i % 5 != 0) s.createDate = QDateTime(QDate(2026, 1 + i % 12, 1 + i % 28), QTime(10, 0), Qt::OffsetFromUTC, 12600);
    s.paidPrice = 250000 + i * 1000;
    s.trackingCode = i % 7 == 0 ? QString() : QStringLiteral("TR-%1").arg(i);
    s.itemCount = 1 + i % 4;
    s.cardLast4 = i % 9 == 0 ? QString() : QStringLiteral("%1").arg(1000 + i % 9000);
    out.append(s);
  }
  return out;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments());
  const bench::BenchLook look(options.light());

  QElapsedTimer clock;
  clock.start();
  QWidget window;
  auto* list = new RoleSettlementList(settlements(), std::nullopt, {}, {});
  bench::showAlone(window, options.size, list);
  const double firstPaint = bench::paintedAfter(window, clock);
  auto* body = list->findChild<AppPage*>();
  if (!body || !list->grid() || list->grid()->count() != kSettlements) {
    std::fprintf(stderr, "the list did not hold %d settlements\n", kSettlements);
    return 1;
  }
  std::printf("settlements tab, %d settlements, %dx%d, %s theme, %d px per scroll step\n\n", kSettlements, options.size.width(), options.size.height(),
              qPrintable(options.theme), options.step);
  std::printf("  built and painted     %8.1f ms\n", firstPaint);
  const bench::Frames frames = bench::scrollThrough(body->scrollArea()->verticalScrollBar(), options.step);
  bench::printFrames(frames);
  std::printf("  row widgets held      %8d\n", list->grid()->cardViewCount());
  return 0;
}
