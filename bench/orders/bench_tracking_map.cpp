// The tracking map's courier slide under a real display (xvfb-run): five 700 ms slides of the
// courier's pin on the live motion clock, timing each tick's work (the pins drawn and handed to
// the map) and the gaps between ticks. Goal: no frame over 16 ms.
#include <QApplication>
#include <QElapsedTimer>
#include <QVariantAnimation>
#include <QWidget>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/core/map/presentation/brivel_map_view.h"
#include "app/features/orders/presentation/widgets/shipment_tracking_map.h"

using namespace brivel;

namespace {

void spin(int ms) {
  QElapsedTimer t;
  t.start();
  while (t.elapsed() < ms) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
  // As the snapshot tool: the web engine's sandbox refuses root, and Xvfb's software GL is on
  // its block list.
  if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--ignore-gpu-blocklist");
  QApplication app(argc, argv);
  QWidget window;
  window.resize(720, ShipmentTrackingMap::kHeight);
  auto* map = new ShipmentTrackingMap(BrivelMapPoint(35.7219, 51.4106), BrivelMapPoint(35.7339, 51.3986), false, &window);
  map->resize(window.size());
  window.show();
  QElapsedTimer ready;
  ready.start();
  while (!map->view()->hasSurface() && !map->view()->hasFailed() && ready.elapsed() < 30000) spin(50);
  if (!map->view()->hasSurface()) {
    std::fprintf(stderr, "the map did not come up (run under xvfb-run with the web engine)\n");
    return 1;
  }
  spin(1500);

  std::vector<double> work, gaps;
  QElapsedTimer clock;
  clock.start();
  qint64 lastTick = -1;
  QObject::connect(map, &ShipmentTrackingMap::courierMoved, map, [&] {
    const qint64 now = clock.nsecsElapsed();
    if (lastTick >= 0) gaps.push_back(double(now - lastTick) / 1e6);
    lastTick = now;
  });
  for (int i = 0; i < 5; ++i) {
    const double step = (i % 2 ? -1 : 1) * 0.004;
    const BrivelMapPoint next(map->target().lat() - step, map->target().lng() + step);
    lastTick = -1;
    QElapsedTimer one;
    one.start();
    map->setCourier(next, false);
    while (map->sliding() && one.elapsed() < 3000) {
      QElapsedTimer w;
      w.start();
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
      work.push_back(double(w.nsecsElapsed()) / 1e6);
    }
    spin(300);
  }
  std::printf("tracking map slide: %zu ticks over 5 slides\n", gaps.size() + 5);
  std::printf("  event-loop pass      median %6.2f  p99 %6.2f  worst %6.2f ms\n", percentile(work, 0.5), percentile(work, 0.99),
              percentile(work, 1.0));
  std::printf("  between ticks        median %6.2f  p99 %6.2f  worst %6.2f ms\n", percentile(gaps, 0.5), percentile(gaps, 0.99),
              percentile(gaps, 1.0));
  return 0;
}
