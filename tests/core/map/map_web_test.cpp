// The real map page in the web engine, under a real X server (Xvfb): WebGL is not available on
// the offscreen platform. Skipped without DISPLAY.
#include "tests/support/backend_fixture.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QScreen>

#include "app/core/map/presentation/brivel_location_picker.h"
#include "app/core/map/presentation/brivel_map_surface.h"
#include "app/core/map/presentation/brivel_map_view.h"
#include "tests/support/task_runner.h"
#include "tests/support/type_text.h"

#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QVBoxLayout>

#include <cmath>
#include <optional>

// The web engine's own code frees some of its objects through a base of another size, and the GL
// driver it loads keeps allocations past exit (even when the program only lists its tests, which
// then failed the whole test run), both of which AddressSanitizer reports when this program is
// built with it; our code is checked for both by the other map tests.
extern "C" __attribute__((used, visibility("default"))) const char* __asan_default_options() { return "new_delete_type_mismatch=0:detect_leaks=0"; }

namespace brivel::test {
namespace {

using namespace std::chrono_literals;

// No Qt::AA_ShareOpenGLContexts, as in the host: the map makes the shared OpenGL context the web
// engine needs when it first shows.
// Without an X server the xcb platform cannot start at all; the tests then skip on offscreen.
const bool kEngineEnvironment = [] {
  if (qEnvironmentVariableIsEmpty("DISPLAY")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // Tests run as root here, which the engine's sandbox refuses; WebGL needs the GPU blocklist off.
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  if (qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--ignore-gpu-blocklist");
  return true;
}();

bool webEngineLoaded() {
  QFile maps(QStringLiteral("/proc/self/maps"));
  if (!maps.open(QIODevice::ReadOnly)) return false;
  return maps.readAll().contains("libQt6WebEngineCore");
}

qint64 residentKiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  const auto match = QRegularExpression(QStringLiteral("VmRSS:\\s+(\\d+)")).match(QString::fromLatin1(status.readAll()));
  return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

class BrivelMapWeb : public BackendFixture {
 protected:
  void SetUp() override {
    if (qEnvironmentVariableIsEmpty("DISPLAY")) GTEST_SKIP() << "needs an X server (DISPLAY is not set): WebGL does not run offscreen";
    BackendFixture::SetUp();
    qputenv("BRIVEL_WEBAPP_BASE_URL", backend().webappUrl().toString().toUtf8());
  }
  void TearDown() override { qputenv("BRIVEL_WEBAPP_BASE_URL", "http://127.0.0.1:9"); }
};

TEST_F(BrivelMapWeb, PageLoadsTilesAndTheCameraMovesThroughTheChannelWithinBoundsAndZoomRange) {
  ASSERT_FALSE(webEngineLoaded()) << "the web engine was loaded before any map was shown";
  const qint64 rssBefore = residentKiB();

  BrivelMapController* controller = nullptr;
  QStringList errors;
  BrivelMapView view({.center = BrivelMapPoint(35.6892, 51.389), .zoom = 11, .showControls = true,
                      .onMapCreated = [&](BrivelMapController* c) { controller = c; }});
  QObject::connect(&view, &BrivelMapView::mapError, [&](const QString& e) { errors.append(e); });
  view.resize(640, 480);
  QElapsedTimer firstLoad;
  firstLoad.start();
  view.show();
  ASSERT_TRUE(waitUntil([&] { return controller != nullptr; }, 60s)) << "the map page did not report its load; errors: "
                                                                       << errors.join(" | ").toStdString();
  const qint64 loadMs = firstLoad.elapsed();
  EXPECT_TRUE(webEngineLoaded());

  // BRIVEL_MAP_SNAPSHOT_DIR keeps pictures of what the map shows, to look at.
  const auto snapshot = [&view](const char* name) {
    const QString folder = qEnvironmentVariable("BRIVEL_MAP_SNAPSHOT_DIR");
    if (folder.isEmpty()) return;
    waitUntil([] { return false; }, 1500ms);
    const QPoint at = view.mapToGlobal(QPoint(0, 0));
    view.screen()->grabWindow(0, at.x(), at.y(), view.width(), view.height()).save(folder + QLatin1Char('/') + QLatin1String(name));
  };
  snapshot("map_tehran.png");

  // Where the camera started.
  BrivelMapCamera camera = runTask(controller->queryCamera());
  EXPECT_NEAR(camera.center.lat(), 35.6892, 1e-6);
  EXPECT_NEAR(camera.center.lng(), 51.389, 1e-6);
  EXPECT_NEAR(camera.zoom, 11, 1e-9);

  runTask(controller->animateCamera(BrivelMapPoint(35.8048, 51.4336), 14));
  camera = runTask(controller->queryCamera());
  EXPECT_NEAR(camera.center.lat(), 35.8048, 1e-6);
  EXPECT_NEAR(camera.center.lng(), 51.4336, 1e-6);
  EXPECT_NEAR(camera.zoom, 14, 1e-9);
  EXPECT_NEAR(view.cameraCenter().lat(), 35.8048, 1e-6);

  // The map keeps to its zoom range and its bounds.
  runTask(controller->animateCamera(std::nullopt, 25));
  EXPECT_NEAR(runTask(controller->queryCamera()).zoom, 19, 1e-9);
  runTask(controller->animateCamera(BrivelMapPoint(10, 10), 4));
  camera = runTask(controller->queryCamera());
  EXPECT_GE(camera.zoom, 4);
  EXPECT_GE(camera.center.lat(), 23);
  EXPECT_GE(camera.center.lng(), 43);
  snapshot("map_bounds.png");

  // The archive was read in byte ranges from the web-app host.
  int ranged = 0;
  for (const auto& r : backend().requestLog()) {
    if (r.path == QStringLiteral("/tiles/iran.pmtiles") && r.status == 206 && r.header("Range").startsWith("bytes=")) ++ranged;
  }
  EXPECT_GE(ranged, 2);
  EXPECT_TRUE(errors.isEmpty()) << errors.join(" | ").toStdString();

  const qint64 rssAfter = residentKiB();
  RecordProperty("first_load_ms", int(loadMs));
  RecordProperty("rss_before_kib", int(rssBefore));
  RecordProperty("rss_after_kib", int(rssAfter));
  std::printf("map first load: %lld ms; resident memory %lld KiB before, %lld KiB after\n", static_cast<long long>(loadMs),
              static_cast<long long>(rssBefore), static_cast<long long>(rssAfter));
}

// What the screen shows where `widget` is: the web engine draws outside what grab() sees.
QImage onScreen(QWidget* widget) {
  const QPoint at = widget->mapToGlobal(QPoint(0, 0));
  return widget->screen()->grabWindow(0, at.x(), at.y(), widget->width(), widget->height()).toImage();
}

// Pictures to look at: BRIVEL_MAP_SNAPSHOT_DIR=<folder>.
void snapshotOf(QWidget* widget, const char* name) {
  const QString folder = qEnvironmentVariable("BRIVEL_MAP_SNAPSHOT_DIR");
  if (folder.isEmpty()) return;
  waitUntil([] { return false; }, 1500ms);
  onScreen(widget).save(folder + QLatin1Char('/') + QLatin1String(name));
}

// Where the page draws a magenta marker in `view`: the middle of its pixels on screen.
std::optional<QPointF> magentaIn(QWidget* view) {
  const QImage image = onScreen(view);
  double x = 0, y = 0;
  int n = 0;
  for (int j = 0; j < image.height(); ++j) {
    for (int i = 0; i < image.width(); ++i) {
      const QColor c = image.pixelColor(i, j);
      if (c.red() > 200 && c.green() < 60 && c.blue() > 200) {
        x += i;
        y += j;
        ++n;
      }
    }
  }
  if (n < 100) return std::nullopt;
  return QPointF(x / n, y / n);
}

// The pixels of the map's own drawing (WebGL) in `widget` on screen: the packaged style draws
// Tehran's places as orange dots on the dark ground.
int placeDotPixelsIn(QWidget* widget) {
  const QImage image = onScreen(widget);
  int n = 0;
  for (int j = 0; j < image.height(); ++j) {
    for (int i = 0; i < image.width(); ++i) {
      const QColor c = image.pixelColor(i, j);
      if (c.red() > 180 && c.green() > 80 && c.green() < 150 && c.blue() < 120) ++n;
    }
  }
  return n;
}

TEST_F(BrivelMapWeb, AMarkerSlidesOnThePageFromOneCommandAndAListNamingItsEndLetsItGoOn) {
  QLabel pin;
  pin.setAutoFillBackground(true);
  QPalette palette = pin.palette();
  palette.setColor(QPalette::Window, QColor(255, 0, 255));
  pin.setPalette(palette);
  const BrivelMapPoint centre(35.7, 51.4), aside(35.7, 51.403);
  BrivelMapController* controller = nullptr;
  BrivelMapView view({.center = centre, .zoom = 15, .interactive = false, .markers = {BrivelMapMarker{aside, &pin, QSize(16, 16), Qt::AlignCenter}},
                      .onMapCreated = [&](BrivelMapController* c) { controller = c; }});
  view.resize(400, 300);
  view.show();
  ASSERT_TRUE(waitUntil([&] { return controller != nullptr && magentaIn(&view).has_value(); }, 60s));
  const QPointF middle(view.width() / 2.0 - 0.5, view.height() / 2.0 - 0.5);
  const QPointF start = *magentaIn(&view);
  EXPECT_GT(start.x() - middle.x(), 40) << "drawn east of the centre";

  const auto settled = [&view](QPointF expected) {
    return waitUntil([&] {
      const auto now = magentaIn(&view);
      return now && std::abs(now->x() - expected.x()) <= 1.5 && std::abs(now->y() - expected.y()) <= 1.5;
    }, 5s);
  };
  QElapsedTimer slide;
  slide.start();
  view.slideMarker(0, centre, 600ms);
  // On its way: neither where it was nor yet at the end.
  ASSERT_TRUE(waitUntil([&] {
    const auto now = magentaIn(&view);
    return now && now->x() < start.x() - 5 && now->x() > middle.x() + 5;
  }, 5s));
  EXPECT_TRUE(settled(middle));
  EXPECT_GE(slide.elapsed(), 500) << "the page took its time";
  EXPECT_EQ(view.params().markers.first().point.lng(), centre.lng());

  // Back again, slower, and mid-way the same list once more (a changed look sends it): the slide
  // goes on instead of jumping to its end.
  view.slideMarker(0, aside, 1500ms);
  waitUntil([] { return false; }, 300ms);
  view.setParams(view.params());
  waitUntil([] { return false; }, 100ms);
  const auto after = magentaIn(&view);
  ASSERT_TRUE(after.has_value());
  EXPECT_LT(after->x(), start.x() - 5) << "still on its way";
  EXPECT_TRUE(settled(start));
}

TEST_F(BrivelMapWeb, PickerShowsItsPinPanelAndResultsAboveTheLiveMap) {
  QWidget window;
  window.setLayoutDirection(Qt::RightToLeft);
  window.resize(520, 640);
  BrivelLocationPickerParams params;
  params.latitude = 35.7575;
  params.longitude = 51.41;
  params.height = 560;
  auto* picker = new BrivelLocationPicker(params, std::make_unique<BrivelMapViewModel>(std::make_unique<BrivelMapRepository>(nullptr, backend().webappUrl())), &window);
  picker->setGeometry(12, 12, 496, 616);
  window.show();
  ASSERT_TRUE(waitUntil([&] { return picker->viewModel().address().has_value(); }, 60s));
  auto* box = picker->findChild<QLineEdit*>(QStringLiteral("brivelPickerSearchBox"));
  box->setFocus();
  typeText(box, QStringLiteral("میدان"));
  ASSERT_TRUE(waitUntil([&] { return picker->findChildren<QWidget*>(QStringLiteral("brivelPickerResult")).size() == 4; }, 10s));
  for (QWidget* overlay : {picker->findChild<QWidget*>(QStringLiteral("brivelPickerPin")), picker->findChild<QWidget*>(QStringLiteral("brivelPickerSearch")),
                           picker->findChild<QWidget*>(QStringLiteral("brivelPickerAddress"))}) {
    ASSERT_NE(overlay, nullptr);
    EXPECT_TRUE(overlay->isVisible());
  }
  snapshotOf(&window, "location_picker.png");
}

// Under a software OpenGL a view that nothing overlays shows the map in a native window of its
// own (each picture then redraws the map's area, not the window's) and the engine composes its
// pages on the processor; with a graphics driver neither happens. The window around keeps its
// pixels, the view's siblings stay plain widgets, and the tiles and a sliding pin reach the
// screen, also after the view moved to another parent as the tracking page's rebuilds move it.
TEST_F(BrivelMapWeb, AViewInItsOwnWindowKeepsThePageAroundItAndShowsTilesAndASlidingPin) {
  QWidget window;
  window.setAutoFillBackground(true);
  QPalette green = window.palette();
  green.setColor(QPalette::Window, QColor(0, 200, 0));
  window.setPalette(green);
  window.resize(480, 720);
  auto* column = new QVBoxLayout(&window);
  auto* caption = new QLabel(QStringLiteral("پیک"), &window);
  auto* first = new QWidget(&window);
  auto* second = new QWidget(&window);
  for (QWidget* box : {first, second}) {
    box->setFixedSize(420, 320);
    box->setLayout(new QVBoxLayout);
    box->layout()->setContentsMargins(10, 10, 10, 10);
  }
  column->addWidget(caption);
  column->addWidget(first);
  column->addWidget(second);

  QLabel pin;
  pin.setAutoFillBackground(true);
  QPalette palette = pin.palette();
  palette.setColor(QPalette::Window, QColor(255, 0, 255));
  pin.setPalette(palette);
  const BrivelMapPoint centre(35.6892, 51.389), aside(35.6892, 51.42);
  BrivelMapController* controller = nullptr;
  auto* view = new BrivelMapView({.center = centre, .zoom = 11, .interactive = false, .markers = {BrivelMapMarker{aside, &pin, QSize(16, 16), Qt::AlignCenter}},
                                  .onMapCreated = [&](BrivelMapController* c) { controller = c; }, .ownWindow = true});
  first->layout()->addWidget(view);
  window.show();
  ASSERT_TRUE(waitUntil([&] { return controller != nullptr && magentaIn(view).has_value(); }, 60s));

  const bool software = brivelMapSoftwareOpenGl();
  std::printf("software OpenGL: %s\n", software ? "yes" : "no");
  EXPECT_EQ(view->inOwnWindow(), software);
  EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--disable-gpu-compositing"), software);
  for (QWidget* sibling : {static_cast<QWidget*>(caption), second}) EXPECT_FALSE(sibling->testAttribute(Qt::WA_NativeWindow)) << "siblings stay plain";

  const auto checkScreen = [&](const char* where) {
    SCOPED_TRACE(where);
    // The page around the map: its own colour, never a black native window.
    const QImage around = onScreen(&window);
    for (const QPoint p : {QPoint(3, 3), QPoint(window.width() - 4, window.height() - 4), first->geometry().topLeft() + QPoint(3, 3),
                           second->geometry().topLeft() + QPoint(3, 3)}) {
      const QColor c = around.pixelColor(p);
      EXPECT_TRUE(c.green() > 150 && c.red() < 60 && c.blue() < 60) << p.x() << "," << p.y() << " " << c.name().toStdString();
    }
    EXPECT_TRUE(waitUntil([&] { return placeDotPixelsIn(view) > 40; }, 10s)) << "the map's places are drawn";
    const auto start = magentaIn(view);
    ASSERT_TRUE(start.has_value());
    const QPointF middle(view->width() / 2.0 - 0.5, view->height() / 2.0 - 0.5);
    EXPECT_GT(start->x() - middle.x(), 40) << "drawn east of the centre";
    view->slideMarker(0, centre, 600ms);
    EXPECT_TRUE(waitUntil([&] {
      const auto now = magentaIn(view);
      return now && now->x() < start->x() - 5 && now->x() > middle.x() + 5;
    }, 5s)) << "on its way";
    EXPECT_TRUE(waitUntil([&] {
      const auto now = magentaIn(view);
      return now && std::abs(now->x() - middle.x()) <= 1.5 && std::abs(now->y() - middle.y()) <= 1.5;
    }, 5s)) << "at its end";
    view->slideMarker(0, aside, 0ms);
    ASSERT_TRUE(waitUntil([&] {
      const auto now = magentaIn(view);
      return now && std::abs(now->x() - start->x()) <= 1.5;
    }, 5s));
  };
  checkScreen("first parent");

  // A toast or a dialog of the window laid over the page still shows above the map (a native
  // window would hide it), and the live map comes back when it is gone.
  auto* overlay = new QWidget(&window);
  overlay->setAutoFillBackground(true);
  QPalette blue = overlay->palette();
  blue.setColor(QPalette::Window, QColor(0, 0, 230));
  overlay->setPalette(blue);
  overlay->setGeometry(QRect(view->mapTo(&window, QPoint(100, 100)), QSize(60, 40)));
  overlay->show();
  overlay->raise();
  EXPECT_TRUE(waitUntil([&] {
    const QColor c = onScreen(view).pixelColor(130, 120);
    return c.blue() > 200 && c.red() < 40 && c.green() < 40;
  }, 3s)) << "the overlay is hidden by the map";
  overlay->setGeometry(QRect(first->mapTo(&window, QPoint(0, 0)), QSize(60, 8)));
  EXPECT_TRUE(waitUntil([&] {
    const QColor c = onScreen(first).pixelColor(20, 4);
    return c.blue() > 200 && c.red() < 40 && c.green() < 40;
  }, 3s)) << "the overlay is hidden by the map's parent";
  // Laid over the map again at once: the map's picture under it is still the map's.
  overlay->setGeometry(QRect(view->mapTo(&window, QPoint(100, 100)), QSize(60, 40)));
  EXPECT_TRUE(waitUntil([&] { return onScreen(view).pixelColor(130, 120).blue() > 200 && placeDotPixelsIn(view) > 40; }, 3s))
      << "the overlay over the map's picture";
  // What the overlay draws later reaches the screen too (a dialog's own changes).
  QPalette red = overlay->palette();
  red.setColor(QPalette::Window, QColor(230, 0, 0));
  overlay->setPalette(red);
  overlay->update();
  EXPECT_TRUE(waitUntil([&] {
    const QColor c = onScreen(view).pixelColor(130, 120);
    return c.red() > 200 && c.green() < 40 && c.blue() < 40;
  }, 3s)) << "the overlay's change";
  // And nothing repaints over and over while the overlay stands still.
  struct PaintCount : QObject {
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::Paint) ++paints;
      return false;
    }
  } count;
  view->installEventFilter(&count);
  waitUntil([] { return false; }, 500ms);
  view->removeEventFilter(&count);
  EXPECT_LE(count.paints, 2);
  snapshotOf(&window, "map_own_window_overlay.png");
  delete overlay;
  EXPECT_TRUE(waitUntil([&] { return placeDotPixelsIn(view) > 40 && magentaIn(view).has_value(); }, 5s)) << "the live map is back";

  // As the tracking page moves its map from one reply's section to the next.
  view->hide();
  view->setParent(&window);
  second->layout()->addWidget(view);
  view->show();
  EXPECT_EQ(view->inOwnWindow(), software);
  waitUntil([] { return false; }, 500ms);
  checkScreen("second parent");
  snapshotOf(&window, "map_own_window.png");
}

}  // namespace
}  // namespace brivel::test
