// "/products" over a store of 50,000 items (one catalogue product each) on the stand-in back end:
// the 50 pages read and merged, the first painted frame, the widgets the grid holds, the frame
// times of a scroll to the end, and one keystroke and one chip change applied. The catalogue's
// pictures come from the stand-in's file host.
//
//   bench_products_page [--items N] [--scroll 0|1] [--pictures 0|1] [--step PX] [--theme light|dark] [--size WxH]
//
// --pictures 0: the file host has no picture, every one fails (once: a failed address is not
// asked again at once).
//
// The keystroke and the chip change are applied five times each (cleared in between); the
// medians are printed. Under `valgrind --tool=callgrind --collect-atstart=no` each of them is
// collected alone and dumped as "keystroke <n>" and "chip <n>", beside the scroll's frames.
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QScrollBar>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/core/platform/app_lifecycle.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/features/products/data/product_repository.h"
#include "app/features/products/presentation/cubit/products_cubit.h"
#include "app/features/products/presentation/pages/products_page.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"
#include "bench/support/signed_in_backend.h"
#include "tests/support/manual_clock.h"

using namespace brivel;

namespace {

// Switches callgrind's collection on or off (nothing in a native run).
void toggleCollect() {
#ifdef BRIVEL_BENCH_CALLGRIND
  if (RUNNING_ON_VALGRIND) CALLGRIND_TOGGLE_COLLECT;
#endif
}

void dump([[maybe_unused]] const QByteArray& name) {
#ifdef BRIVEL_BENCH_CALLGRIND
  if (RUNNING_ON_VALGRIND) CALLGRIND_DUMP_STATS_AT(name.constData());
#endif
}

// Product pictures as the file host serves them: PNGs of 256 px in a few tints, made before the
// run so that the stand-in (on the page's thread) spends no frame encoding them.
QList<QByteArray> productPictures() {
  QList<QByteArray> pictures;
  for (int hue = 0; hue < 360; hue += 30) {
    QImage image(256, 256, QImage::Format_RGB32);
    image.fill(QColor::fromHsv(hue, 120, 220));
    QByteArray bytes;
    QBuffer out(&bytes);
    out.open(QIODevice::WriteOnly);
    image.save(&out, "PNG");
    pictures << bytes;
  }
  return pictures;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int items = 50000;
  bool scroll = true;
  bool pictures = true;
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments(), [&](const QString& name, const QString& value) {
    if (name == QLatin1String("--items")) items = value.toInt();
    if (name == QLatin1String("--scroll")) scroll = value != QLatin1String("0");
    if (name == QLatin1String("--pictures")) pictures = value != QLatin1String("0");
  });
  const bench::BenchLook look(options.light());
  bench::SignedInBackend signedIn(QStringLiteral("seller"));
  if (!signedIn.started()) {
    std::fprintf(stderr, "the stand-in back end did not start\n");
    return 1;
  }
  QList<QJsonObject> rows;
  rows.reserve(items);
  for (int i = 0; i < items; ++i)
    rows << QJsonObject{{"id", 1000000 + i}, {"storeId", 501}, {"productId", 3001 + (i % 300)}, {"price", 1000 + i}, {"quantity", i % 9},
                        {"active", i % 5 != 0}};
  // One catalogue product per item: the stand-in answers a product it does not know by its id.
  for (int i = 300; i < items; ++i) rows[i].insert(QStringLiteral("productId"), 100000 + i);
  signedIn.backend.store().replace(QStringLiteral("seller_product_items"), rows);
  // The catalogue's pictures from the stand-in's file host (every tenth one missing, as a store's
  // broken links are): nothing leaves the machine.
  signedIn.backend.router(backend::Origin::File)
      .get(
          QStringLiteral("/products/{name}"),
          [served = pictures ? productPictures() : QList<QByteArray>()](backend::RouteContext& ctx) {
            const QString name = ctx.param(QStringLiteral("name"));
            if (served.isEmpty() || name.section(QLatin1Char('.'), 0, 0).endsWith(QLatin1Char('7'))) return backend::HttpResponse::empty(404);
            return backend::HttpResponse::bytes(200, served[qsizetype(qHash(name) % size_t(served.size()))], "image/png");
          },
          backend::Access::Public);

  // The read alone: 50 pages of 1000 rows, merged per product.
  ProductRepository repository(signedIn.client->httpClient());
  QElapsedTimer read;
  read.start();
  const QList<Product> all = test::runTask(repository.getAllProducts(), std::chrono::minutes(5));
  std::printf("read and merged: %d items in %.0f ms (%d products)\n", items, double(read.elapsed()), int(all.size()));

  test::ManualClock clock;
  // In front from the start, as the page is in the program's shown window: the bench window's
  // showing would otherwise count as a return to the foreground and read the whole store again.
  AppLifecycle lifecycle;
  lifecycle.setState(Qt::ApplicationActive);
  QWidget window;
  window.setLayoutDirection(Qt::RightToLeft);
  QElapsedTimer first;
  first.start();
  auto* page = new ProductsPage(ProductsPageSeams{
      .client = &signedIn.client->httpClient(), .fileHost = signedIn.backend.fileUrl(), .timers = &clock, .lifecycle = &lifecycle});
  bench::showAlone(window, options.size, page);
  // Long enough for a run under valgrind; a native one is loaded in seconds.
  if (!test::waitUntil([&] { return page->cubit().state().kind == ProductsState::Kind::loaded && page->list(); }, std::chrono::minutes(60))) {
    std::fprintf(stderr, "the page did not load\n");
    return 1;
  }
  std::printf("first frame: %.0f ms (load included)\n", bench::paintedAfter(window, first));
  AppAdaptiveList* list = page->list();
  std::printf("row widgets held: %d\n", list->rowViewCount());
  if (scroll) {
    const bench::Frames frames = bench::scrollThrough(list->verticalScrollBar(), options.step);
    std::printf("scroll to the end: ");
    bench::printFrames(frames);
    std::printf("row widgets held after the scroll: %d\n", list->rowViewCount());
  }

  const auto median = [](std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  };
  // One change applied with the events it posts; wall and processor milliseconds.
  const auto timed = [](const char* name, int round, const std::function<void()>& change) {
    QElapsedTimer wall;
    wall.start();
    const double cpu = bench::threadCpuMs();
    toggleCollect();
    change();
    QApplication::processEvents();
    toggleCollect();
    const double cpuMs = bench::threadCpuMs() - cpu;
    dump(QByteArray(name) + ' ' + QByteArray::number(round));
    return std::pair{wall.nsecsElapsed() / 1e6, cpuMs};
  };
  list->scrollToTop();
  QApplication::processEvents();
  std::vector<double> keyWall, keyCpu, chipWall, chipCpu;
  for (int round = 0; round < 5; ++round) {
    const auto [w, c] = timed("keystroke", round, [&] {
      page->onQueryChanged(QStringLiteral("17"));
      clock.advance(std::chrono::milliseconds(ProductsPage::kDebounceMs));
    });
    keyWall.push_back(w);
    keyCpu.push_back(c);
    page->clearSearch();
    QApplication::processEvents();
  }
  page->onQueryChanged(QStringLiteral("17"));
  clock.advance(std::chrono::milliseconds(ProductsPage::kDebounceMs));
  QApplication::processEvents();
  std::printf("keystroke applied: median %.2f ms, cpu %.2f ms (%d shown)\n", median(keyWall), median(keyCpu), int(page->shown().size()));
  for (int round = 0; round < 5; ++round) {
    const auto [w, c] = timed("chip", round, [&] { page->setFilter(ProductsPage::Filter::inactive); });
    chipWall.push_back(w);
    chipCpu.push_back(c);
    page->setFilter(ProductsPage::Filter::all);
    QApplication::processEvents();
  }
  page->setFilter(ProductsPage::Filter::inactive);
  QApplication::processEvents();
  std::printf("chip change applied: median %.2f ms, cpu %.2f ms (%d shown)\n", median(chipWall), median(chipCpu), int(page->shown().size()));
  return 0;
}
