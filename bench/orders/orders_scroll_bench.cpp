// "/orders" with 2,000 loaded orders, offscreen over the stand-in back end: the seller's seeded
// orders in turn, copied under new ids and paid, fill the list through its "more" row; then the
// list scrolls from the top to the end, painting every step. Prints the time to the first
// painted page, the time to load every page, and the frame times while scrolling (median, 99th
// percentile, worst; wall and main-thread processor time).
//
//   bench_orders_scroll [--step PX] [--theme light|dark] [--size WxH]
#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QScrollBar>

#include <cstdio>

#include "app/core/widgets/app_adaptive_list.h"
#include "app/features/orders/presentation/cubit/orders_cubit.h"
#include "app/features/orders/presentation/pages/orders_page.h"
#include "backend/dev_backend.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"
#include "bench/support/signed_in_backend.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

constexpr int kOrders = 2000;

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments());
  const bench::BenchLook look(options.light());

  bench::SignedInBackend signedIn(QStringLiteral("seller"));
  if (!signedIn.started()) return 1;
  QFile file(QStringLiteral(BRIVEL_ORDER_SEED));
  if (!file.open(QIODevice::ReadOnly)) return 1;
  // The signed-in seller's store only.
  QJsonArray seeds;
  for (const QJsonValue& row : QJsonDocument::fromJson(file.readAll()).array())
    if (row.toObject().value(QStringLiteral("storeIds")).toArray().contains(QJsonValue(501))) seeds.append(row);
  if (seeds.isEmpty()) return 1;
  for (int i = 0; i < kOrders; ++i) {
    QJsonObject row = seeds[i % seeds.size()].toObject();
    QJsonObject order = row.value(QStringLiteral("order")).toObject();
    const int id = 300000 + i;
    order.insert(QStringLiteral("id"), QString::number(id));
    order.insert(QStringLiteral("orderCode"), QStringLiteral("BR-%1").arg(id));
    order.insert(QStringLiteral("isPaid"), true);
    row.insert(QStringLiteral("id"), id);
    row.insert(QStringLiteral("order"), order);
    signedIn.backend.store().insert(QStringLiteral("product_orders"), row);
  }

  QElapsedTimer clock;
  clock.start();
  QWidget window;
  OrdersPageSeams seams;
  seams.client = &signedIn.client->httpClient();
  seams.openOrder = [](QWidget*, ProductOrderPtr, OrdersCubit*) -> QCoro::Task<bool> { co_return false; };
  auto* page = new OrdersPage(std::nullopt, seams);
  bench::showAlone(window, options.size, page);
  const auto loaded = [page] { return page->cubit().state().kind == OrdersState::Kind::loaded; };
  test::waitUntil(loaded, std::chrono::seconds(30));
  const double firstPaint = bench::paintedAfter(window, clock);
  QElapsedTimer pages;
  pages.start();
  while (loaded() && page->cubit().state().hasMore) test::runTask(page->cubit().loadMore(), std::chrono::seconds(30));
  const double allPages = double(pages.nsecsElapsed()) / 1e6;
  QCoreApplication::processEvents();
  const qsizetype shown = page->cubit().state().orders.size();
  if (shown < kOrders) {
    std::fprintf(stderr, "the list holds %lld orders, not %d\n", qlonglong(shown), kOrders);
    return 1;
  }
  std::printf("orders page, %lld orders, %dx%d, %s theme, %d px per scroll step\n\n", qlonglong(shown), options.size.width(),
              options.size.height(), qPrintable(options.theme), options.step);
  std::printf("  first page painted    %8.1f ms (stand-in back end on loopback)\n", firstPaint);
  std::printf("  every further page    %8.1f ms (%lld pages of %d)\n", allPages, qlonglong((shown + OrdersCubit::kPageSize - 1) / OrdersCubit::kPageSize) - 1,
              OrdersCubit::kPageSize);
  const bench::Frames frames = bench::scrollThrough(page->list()->verticalScrollBar(), options.step);
  bench::printFrames(frames);
  return 0;
}
