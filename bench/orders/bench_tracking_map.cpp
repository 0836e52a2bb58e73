// The tracking map's courier slide under a real display (xvfb-run, software GL): the map with its
// tiles from the stand-in web-app host on loopback, in a window of the page's size, and N slides
// of 700 ms on the live motion clock. Every event the main thread handles during the slides is
// timed, so what a picture costs is split by kind (the tween's ticks, the web engine's own tasks,
// the web view's scene and the window's composition). Goal: no frame over 16 ms.
//
//   bench_tracking_map [--size WxH] [--slides N] [--in-window] [--shots PREFIX]
//
// Under a software OpenGL the map is composed in a native window of its own (only the map's area
// is redrawn per picture); --in-window keeps it in the page's window, as a real graphics driver
// does, for comparison. --shots saves the screen before and after the slides (PREFIX-before.png).
//
// A picture is one composition of the window (its update request); a web frame is one new frame
// of the map page drawn by the web view (what moves the pin on screen). A frame's work is all the
// main thread did since the picture (or web frame) before.
#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>
#include <QScreen>
#include <QPixmap>
#include <QDir>
#include <QFile>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "app/core/map/presentation/brivel_map_view.h"
#include "app/features/orders/presentation/widgets/shipment_tracking_map.h"
#include "backend/dev_backend.h"

using namespace brivel;

namespace {

struct Dispatch {
  qint64 start = 0;
  qint64 length = 0;
  QEvent::Type type = QEvent::None;
  const char* receiver = "";
  bool picture = false;
  bool webFrame = false;
};

// Times each outermost event dispatch while `recording`.
class TimedApplication : public QApplication {
 public:
  using QApplication::QApplication;

  bool notify(QObject* receiver, QEvent* event) override {
    if (!recording || depth_ > 0) return QApplication::notify(receiver, event);
    Dispatch d;
    d.type = event->type();
    d.receiver = receiver->metaObject()->className();
    // The widget's repaint manager asks its window widget; the platform window may be asked too.
    d.picture = (receiver == window || receiver == windowHandle) && d.type == QEvent::UpdateRequest;
    // The web view draws a new frame of the page on its update timer.
    d.webFrame = d.type == QEvent::Timer && receiver->inherits("QQuickWidget");
    ++depth_;
    d.start = clock.nsecsElapsed();
    const bool handled = QApplication::notify(receiver, event);
    d.length = clock.nsecsElapsed() - d.start;
    --depth_;
    dispatches.push_back(d);
    return handled;
  }

  bool recording = false;
  QObject* window = nullptr;
  QObject* windowHandle = nullptr;
  QElapsedTimer clock;
  std::vector<Dispatch> dispatches;

 private:
  int depth_ = 0;
};

// Processor time of each of this process's threads by name (the web engine's GPU thread, the
// software rasteriser's workers, the main thread), in milliseconds.
std::map<std::string, double> threadTimes() {
  std::map<std::string, double> times;
  const double tick = 1000.0 / double(sysconf(_SC_CLK_TCK));
  for (const QString& task : QDir(QStringLiteral("/proc/self/task")).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(QStringLiteral("/proc/self/task/%1/stat").arg(task));
    if (!stat.open(QIODevice::ReadOnly)) continue;
    const QByteArray line = stat.readAll();
    const qsizetype open = line.indexOf('('), close = line.lastIndexOf(')');
    if (open < 0 || close < 0) continue;
    std::string name = line.mid(open + 1, close - open - 1).toStdString();
    if (name.rfind("llvmpipe-", 0) == 0) name = "llvmpipe-*";
    const QList<QByteArray> fields = line.mid(close + 2).split(' ');
    if (fields.size() < 13) continue;
    times[name] += double(fields[11].toLongLong() + fields[12].toLongLong()) * tick;
  }
  return times;
}

void printThreads(const char* title, const std::map<std::string, double>& before, const std::map<std::string, double>& after, double per) {
  std::vector<std::pair<double, std::string>> rows;
  double total = 0;
  for (const auto& [name, ms] : after) {
    const auto it = before.find(name);
    const double spent = ms - (it == before.end() ? 0 : it->second);
    total += spent;
    if (spent > 0) rows.emplace_back(spent, name);
  }
  std::sort(rows.rbegin(), rows.rend());
  std::printf("  %s: %.1f ms of processor time a picture, by thread:", title, total / per);
  for (size_t i = 0; i < std::min<size_t>(rows.size(), 6); ++i) std::printf(" %s %.1f", rows[i].second.c_str(), rows[i].first / per);
  std::printf("\n");
}

void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

void printRow(const char* name, const std::vector<double>& v) {
  std::printf("  %-28s n %4zu  median %6.2f  p99 %6.2f  worst %6.2f ms\n", name, v.size(), percentile(v, 0.5), percentile(v, 0.99),
              percentile(v, 1.0));
}

std::string kindOf(const Dispatch& d) {
  if (d.picture) return "window composition";
  const char* type = d.type == QEvent::Timer ? "timer" : d.type == QEvent::UpdateRequest ? "update request" : nullptr;
  return std::string(d.receiver) + " " + (type ? type : ("event " + std::to_string(int(d.type))));
}

}  // namespace

int main(int argc, char** argv) {
  // As the snapshot tool: the web engine's sandbox refuses root, and Xvfb's software GL is on
  // its block list.
  if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--ignore-gpu-blocklist");
  TimedApplication app(argc, argv);
  QSize size(1280, 720);
  int slides = 5;
  bool inWindow = false;
  QString shots;
  const QStringList args = app.arguments();
  for (qsizetype i = 1; i < args.size(); ++i) {
    if (args[i] == QLatin1String("--in-window")) {
      inWindow = true;
      continue;
    }
    if (i + 1 >= args.size()) break;
    if (args[i] == QLatin1String("--shots")) {
      shots = args[++i];
    } else if (args[i] == QLatin1String("--size")) {
      const QStringList wh = args[i + 1].split(QLatin1Char('x'));
      if (wh.size() == 2) size = QSize(wh[0].toInt(), wh[1].toInt());
      ++i;
    } else if (args[i] == QLatin1String("--slides")) {
      slides = std::max(1, args[++i].toInt());
    }
  }

  // The tiles come from the stand-in's web-app host: nothing leaves loopback.
  backend::DevBackend backend;
  if (!backend.start()) {
    std::fprintf(stderr, "the stand-in back end did not start\n");
    return 1;
  }
  qputenv("BRIVEL_WEBAPP_BASE_URL", backend.webappUrl().toString().toUtf8());

  // The page's column: at most 720 px wide, the map in the courier card.
  QWidget window;
  window.resize(size);
  auto* column = new QVBoxLayout(&window);
  column->setContentsMargins(24, 24, 24, 24);
  column->addStretch(1);
  auto* map = new ShipmentTrackingMap(BrivelMapPoint(35.7219, 51.4106), BrivelMapPoint(35.7339, 51.3986), false);
  map->setFixedWidth(std::min(720, size.width()) - 2 * 24);
  column->addWidget(map, 0, Qt::AlignHCenter);
  column->addStretch(1);
  if (inWindow) {
    BrivelMapViewParams params = map->view()->params();
    params.ownWindow = false;
    map->view()->setParams(std::move(params));
  }
  window.show();
  QElapsedTimer ready;
  ready.start();
  while (!map->view()->hasSurface() && !map->view()->hasFailed() && ready.elapsed() < 30000) wait(50);
  if (!map->view()->hasSurface()) {
    std::fprintf(stderr, "the map did not come up (run under xvfb-run with the web engine)\n");
    return 1;
  }
  // The tiles in and the fit done.
  wait(2500);
  if (map->view()->hasFailed()) {
    std::fprintf(stderr, "the map page failed (no WebGL?)\n");
    return 1;
  }

  const auto shoot = [&](const char* when) {
    if (shots.isEmpty()) return;
    const QPoint at = window.mapToGlobal(QPoint(0, 0));
    window.screen()->grabWindow(0, at.x(), at.y(), window.width(), window.height()).save(shots + QLatin1Char('-') + QLatin1String(when) + ".png");
  };
  shoot("before");
  std::vector<double> gaps;
  qint64 lastTick = -1;
  QObject::connect(map, &ShipmentTrackingMap::courierMoved, map, [&] {
    const qint64 now = app.clock.nsecsElapsed();
    if (lastTick >= 0) gaps.push_back(double(now - lastTick) / 1e6);
    lastTick = now;
  });
  app.window = &window;
  const auto slidesBefore = threadTimes();
  app.windowHandle = window.windowHandle();
  app.clock.start();
  std::vector<std::pair<qint64, qint64>> spans;
  for (int i = 0; i < slides; ++i) {
    const double step = (i % 2 ? -1 : 1) * 0.004;
    const BrivelMapPoint next(map->target().lat() - step, map->target().lng() + step);
    lastTick = -1;
    const qint64 begin = app.clock.nsecsElapsed();
    app.recording = true;
    map->setCourier(next, false);
    QEventLoop loop;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
      if (!map->sliding()) loop.quit();
    });
    poll.start(5);
    QTimer::singleShot(3000, &loop, &QEventLoop::quit);
    loop.exec();
    // The page's last pictures of the slide.
    wait(100);
    app.recording = false;
    spans.emplace_back(begin, app.clock.nsecsElapsed());
    wait(300);
  }

  const auto slidesAfter = threadTimes();
  shoot("after");
  // What the process spends while the map stands still, for comparison.
  const auto idleBefore = threadTimes();
  wait(1000);
  const auto idleAfter = threadTimes();
  // Per picture: the gap since the one before and the main thread's work in it.
  std::vector<double> pictureGaps, frameWork, dispatch, composition;
  std::vector<double> webGaps, webWork;
  std::map<std::string, std::pair<double, double>> byKind;  // total, worst
  std::map<std::string, int> counts;
  qint64 previous = -1, work = 0, previousWeb = -1, workWeb = 0;
  size_t span = 0;
  for (const Dispatch& d : app.dispatches) {
    while (span < spans.size() && d.start > spans[span].second) {
      ++span;
      previous = -1;
      work = 0;
      previousWeb = -1;
      workWeb = 0;
    }
    const double ms = double(d.length) / 1e6;
    dispatch.push_back(ms);
    auto& k = byKind[kindOf(d)];
    k.first += ms;
    k.second = std::max(k.second, ms);
    ++counts[kindOf(d)];
    work += d.length;
    workWeb += d.length;
    if (d.webFrame) {
      if (previousWeb >= 0) {
        webGaps.push_back(double(d.start - previousWeb) / 1e6);
        webWork.push_back(double(workWeb - d.length) / 1e6);
      }
      previousWeb = d.start;
      workWeb = d.length;
    }
    if (!d.picture) continue;
    composition.push_back(ms);
    if (previous >= 0) {
      pictureGaps.push_back(double(d.start + d.length - previous) / 1e6);
      frameWork.push_back(double(work) / 1e6);
    }
    previous = d.start + d.length;
    work = 0;
  }
  double recorded = 0;
  for (const auto& [begin, end] : spans) recorded += double(end - begin) / 1e6;
  std::printf("tracking map slide: %d slides of %d ms, window %dx%d, map %dx%d %s\n", slides, ShipmentTrackingMap::kSlideMs, size.width(),
              size.height(), map->width(), map->height(), map->view()->inOwnWindow() ? "in its own window" : "in the page's window");
  printRow("frame's main-thread work", frameWork);
  printRow("between pictures", pictureGaps);
  printRow("web frame's main-thread work", webWork);
  printRow("between web frames", webGaps);
  printRow("window composition", composition);
  printRow("one event dispatch", dispatch);
  printRow("between tween ticks", gaps);
  const double pictures = std::max<double>(1, double(composition.size()));
  printThreads("sliding", slidesBefore, slidesAfter, pictures);
  // The still map over the same time, per the same number of pictures.
  std::map<std::string, double> idleScaled;
  for (const auto& [name, ms] : idleAfter) idleScaled[name] = (ms - idleBefore.at(name)) * recorded / 1000.0;
  printThreads("standing still (same time)", {}, idleScaled, pictures);
  std::vector<std::pair<std::string, std::pair<double, double>>> kinds(byKind.begin(), byKind.end());
  std::sort(kinds.begin(), kinds.end(), [](const auto& a, const auto& b) { return a.second.first > b.second.first; });
  std::printf("  main thread busy %.0f of %.0f ms; by kind (count, total / worst):\n", [&] {
    double busy = 0;
    for (const auto& k : kinds) busy += k.second.first;
    return busy;
  }(), recorded);
  for (size_t i = 0; i < std::min<size_t>(kinds.size(), 10); ++i)
    std::printf("    %-52s %5d %8.2f / %6.2f ms\n", kinds[i].first.c_str(), counts[kinds[i].first], kinds[i].second.first, kinds[i].second.second);
  return 0;
}
