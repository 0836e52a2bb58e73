// The missing products: the local whitening of a 4000×3000 photo and the shelf photo's preparation
// (wall time, and the longest the UI thread went without turning its event loop meanwhile), and "/products/missing" over 2,000
// reports on the stand-in: the first frame, one keystroke and one status chip applied.
//
//   bench_missing_products [--reports N] [--theme light|dark] [--size WxH]
//
// Each measurement is repeated five times; the medians are printed.
#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QJsonObject>
#include <QPainter>
#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/core/network/http/http_client.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/features/products/data/product_image_processor.h"
#include "app/features/products/data/shelf_scan.h"
#include "app/features/products/presentation/pages/missing_products_page.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"
#include "bench/support/signed_in_backend.h"

using namespace brivel;

namespace {

// Taken by value, so sorting leaves the caller's samples in the order they were measured. The list
// must not be empty. Five rounds give v[2], the third smallest, so one or two slow rounds don't
// move the figure.
double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A phone photo: a product on a light, slightly noisy table, as JPEG.
QByteArray photo() {
  QImage image(4000, 3000, QImage::Format_RGB32);
  image.fill(QColor(242, 241, 238));
  QPainter p(&image);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(40, 110, 170));
  p.setPen(Qt::NoPen);
  p.drawRoundedRect(QRectF(1300, 600, 1400, 1900), 120, 120);
  p.setBrush(QColor(230, 200, 60));
  p.drawEllipse(QRectF(1600, 1000, 800, 600));
  // Painting has to be over before the pixels are edited directly and the image is saved.
  p.end();
  // The fixed seed gives the same noise, and so the same picture, on every run; figures from
  // different runs can then be compared.
  QRandomGenerator noise(7);
  // Every third pixel in both directions, 1334 × 1000 of the 12 million, is enough for a noisy
  // surface without touching them all.
  for (int y = 0; y < image.height(); y += 3)
    for (int x = 0; x < image.width(); x += 3) {
      const QRgb c = image.pixel(x, y);
      // bounded(7) yields 0 to 6, so d lies between -3 and 3. The same d goes to all three
      // channels, which changes the brightness and hardly the tint: (242, 241, 238) with d = -2
      // becomes (240, 239, 236).
      const int d = int(noise.bounded(7)) - 3;
      image.setPixel(x, y, qRgb(std::clamp(qRed(c) + d, 0, 255), std::clamp(qGreen(c) + d, 0, 255), std::clamp(qBlue(c) + d, 0, 255)));
    }
  QByteArray jpeg;
  QBuffer buffer(&jpeg);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "JPEG", 90);
  return jpeg;
}

}  // namespace

int main(int argc, char** argv) {
  // QApplication picks its platform plugin while it is constructed, so this has to be set before
  // the next line.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int reports = 2000;
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments(), [&](const QString& name, const QString& value) {
    if (name == QLatin1String("--reports")) reports = value.toInt();
  });
  const bench::BenchLook look(options.light());

  // The whitening, with a 1 ms timer on the UI thread measuring the longest gap between turns.
  const QByteArray jpeg = photo();
  // One step on the pool, timed with the longest gap of a 1 ms timer on the UI thread meanwhile.
  const auto onPoolTimed = [](const std::function<QCoro::Task<void>()>& step) {
    std::vector<double> wall, gaps;
    for (int round = 0; round < 5; ++round) {
      QElapsedTimer clock;
      QElapsedTimer sinceTick;
      double longest = 0;
      QTimer tick;
      tick.setInterval(1);
      // A timeout is delivered only when this thread turns its event loop, so the time since the
      // previous one shows how long the loop stood still. Timeouts at 1, 2 and 14 ms give gaps of
      // 1, 1 and 12, and 12 is kept. About 1 ms is therefore the floor, not a stall.
      QObject::connect(&tick, &QTimer::timeout, [&] {
        longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
        sinceTick.restart();
      });
      clock.start();
      sinceTick.start();
      tick.start();
      test::runTask(step(), std::chrono::minutes(1));
      tick.stop();
      wall.push_back(clock.nsecsElapsed() / 1e6);
      gaps.push_back(longest);
    }
    return std::pair{median(wall), median(gaps)};
  };
  const auto [shelfMs, shelfGap] = onPoolTimed([&]() -> QCoro::Task<void> { co_await normalizeShelfPhoto(jpeg); });
  std::printf("normalizeShelfPhoto 4000x3000 JPEG: median %.0f ms; longest UI-thread gap meanwhile: median %.1f ms\n", shelfMs, shelfGap);
  std::vector<double> wall, gaps;
  for (int round = 0; round < 5; ++round) {
    QElapsedTimer clock;
    QElapsedTimer sinceTick;
    double longest = 0;
    QTimer tick;
    tick.setInterval(1);
    QObject::connect(&tick, &QTimer::timeout, [&] {
      longest = std::max(longest, sinceTick.nsecsElapsed() / 1e6);
      sinceTick.restart();
    });
    clock.start();
    sinceTick.start();
    tick.start();
    // The same measurement as in onPoolTimed, written out because this task returns a picture that
    // is checked after the clocks are read.
    const QByteArray png = test::runTask(ProductImageProcessor::enhanceLocally(jpeg), std::chrono::minutes(1));
    tick.stop();
    wall.push_back(clock.nsecsElapsed() / 1e6);
    gaps.push_back(longest);
    // An empty result ends the bench with exit code 1, so the time of a failed whitening is never
    // printed as a result.
    if (png.isEmpty()) return 1;
  }
  std::printf("enhanceLocally 4000x3000 JPEG (%lld KB): median %.0f ms; longest UI-thread gap meanwhile: median %.1f ms\n",
              static_cast<long long>(jpeg.size() / 1024), median(wall), median(gaps));

  bench::SignedInBackend signedIn(QStringLiteral("seller"));
  if (!signedIn.started()) {
    std::fprintf(stderr, "the stand-in back end did not start\n");
    return 1;
  }
  const char* statuses[] = {"draft", "draft", "rejected", "submitted", "approved"};
  QList<QJsonObject> rows;
  // The fields cycle with i, so the share of each is known. Statuses repeat every five rows with
  // draft twice: 800 of 2,000 reports are drafts. The number ending each name decides what the
  // search below can find: "مدل 17" begins the number in 17, 170 to 179 and 1700 to 1799, 111
  // names of 2,000.
  for (int i = 0; i < reports; ++i)
    rows << QJsonObject{{"id", 10000 + i},
                        {"storeId", 501},
                        {"name", QStringLiteral("غذای خشک گربه مدل %1").arg(i)},
                        {"brand", i % 3 ? QStringLiteral("نیک‌پت") : QStringLiteral("مهرپت")},
                        {"packageSize", QStringLiteral("%1kg").arg(1 + i % 5)},
                        {"price", 10000 + i},
                        {"status", statuses[i % 5]}};
  // Has to come before the page is made, so that its first load reads these rows.
  signedIn.backend.store().replace(QStringLiteral("missing_products"), rows);

  QWidget window;
  window.setLayoutDirection(Qt::RightToLeft);
  QElapsedTimer first;
  // Started before the page is constructed, so construction, loading and painting all count
  // towards the first frame.
  first.start();
  auto* page = new MissingProductsPage(MissingProductsPageSeams{.client = &signedIn.client->httpClient()});
  bench::showAlone(window, options.size, page);
  test::waitUntil([&] { return page->list() != nullptr; }, std::chrono::minutes(1));
  std::printf("first frame: %.0f ms (load included)\n", bench::paintedAfter(window, first));
  // The catalogue check searches every open report; the edits are timed once it has ended.
  test::waitUntil([&] { return HttpClient::requestsInFlight() == 0; }, std::chrono::minutes(10));
  QApplication::processEvents();
  std::printf("reports %d, cards held %d\n", int(page->viewModel().items().size()), page->list()->rowViewCount());

  // The events are processed inside the timed part, so work the change only posts is charged to it
  // too. Returns wall and thread processor milliseconds; a wall time far above the processor time
  // means the thread was waiting.
  const auto timed = [](const std::function<void()>& change) {
    QElapsedTimer w;
    w.start();
    const double cpu = bench::threadCpuMs();
    change();
    QApplication::processEvents();
    return std::pair{w.nsecsElapsed() / 1e6, bench::threadCpuMs() - cpu};
  };
  std::vector<double> keyWall, keyCpu, chipWall, chipCpu;
  for (int round = 0; round < 5; ++round) {
    const auto [w, c] = timed([&] { page->setSearch(QStringLiteral("مدل 17")); });
    keyWall.push_back(w);
    keyCpu.push_back(c);
    // Cleared outside the timed part and its events drained, so the next round starts from the
    // full list again.
    page->setSearch(QString());
    QApplication::processEvents();
  }
  // The loop leaves the search empty; it is set once more so that the printed count is that of the
  // filtered list.
  page->setSearch(QStringLiteral("مدل 17"));
  QApplication::processEvents();
  std::printf("keystroke applied: median %.2f ms, cpu %.2f ms (%d shown)\n", median(keyWall), median(keyCpu), int(page->shownIds().size()));
  // Without this the chip would be timed over the search's few matches instead of all the reports.
  page->setSearch(QString());
  for (int round = 0; round < 5; ++round) {
    const auto [w, c] = timed([&] { page->setStatusFilter(MissingProductStatus::draft); });
    chipWall.push_back(w);
    chipCpu.push_back(c);
    page->setStatusFilter(std::nullopt);
    QApplication::processEvents();
  }
  page->setStatusFilter(MissingProductStatus::draft);
  QApplication::processEvents();
  std::printf("chip change applied: median %.2f ms, cpu %.2f ms (%d shown)\n", median(chipWall), median(chipCpu), int(page->shownIds().size()));
  return 0;
}
