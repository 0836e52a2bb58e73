/*
 * Checks the style loader and the map view without a web page. Loader tests run each load to its
 * end with runTask and compare the returned style text and the console lines. View tests build a
 * view from a parameter struct, wait until it has a surface, then read back the JSON commands the
 * fake surface received, picked out by name. Events go the other way through report(), and order
 * matters there: camera commands are expected only after "created" has been reported. The failure
 * test installs a surface factory of its own, so that it can refuse the first surface.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QLabel>
#include <QTemporaryDir>
#include <QToolButton>

#include "app/core/map/data/brivel_map_style_loader.h"
#include "app/core/map/domain/brivel_map_style_validator.h"
#include "app/core/map/presentation/brivel_map_view.h"
#include "app/core/network/app_config.h"
#include "app/core/theme/theme_controller.h"
#include "app/core/widgets/app_button.h"
#include "tests/core/widgets/widget_test_support.h"
#include "tests/core/map/fake_map_surface.h"
#include "tests/support/task_runner.h"

namespace brivel::test {
namespace {

// Collects the debug console's lines while it lives.
class ConsoleCapture {
 public:
  // Starts from an empty list, since the lines outlive each capture. Two captures alive at once
  // would share that list, so the tests give each its own block.
  ConsoleCapture() {
    lines().clear();
    // Qt takes a plain function pointer here, so the lambda can capture nothing and has to reach
    // the list through the static lines().
    previous_ = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& text) { lines().append(text); });
  }
  // Puts back the handler that was installed before, so messages after the block go where they
  // went earlier.
  ~ConsoleCapture() { qInstallMessageHandler(previous_); }
  static QStringList& lines() {
    static QStringList all;
    return all;
  }

 private:
  QtMessageHandler previous_;
};

TEST(BrivelMapStyleLoader, PackagedStylePassesTheValidatorAndIsReadOnce) {
  BrivelMapStyleLoader loader;
  const QString first = runTask(loader.load());
  const QString second = runTask(loader.load());
  // Two loads on the same loader count as one read, so the second result comes from what the first
  // one kept.
  EXPECT_EQ(loader.assetReads(), 1);
  EXPECT_EQ(first, second);
  EXPECT_TRUE(BrivelMapStyleValidator::validate(first).isValid()) << BrivelMapStyleValidator::validate(first).problems.join(" | ").toStdString();
  QFile packaged(QString::fromLatin1(BrivelMapStyleLoader::kAssetPath));
  ASSERT_TRUE(packaged.open(QIODevice::ReadOnly));
  // The fallback style passes the validator too, so validity alone would not show which style was
  // returned. Comparing with the asset's own text proves it is the packaged one, unchanged.
  EXPECT_EQ(first, QString::fromUtf8(packaged.readAll()));
}

TEST(BrivelMapStyleLoader, FallbackPassesTheValidator) {
  const BrivelMapStyleValidation v = BrivelMapStyleValidator::validate(BrivelMapStyleLoader::fallbackStyle());
  EXPECT_TRUE(v.isValid()) << v.problems.join(" | ").toStdString();
  EXPECT_TRUE(BrivelMapStyleLoader::fallbackStyle().contains(QStringLiteral("Brivel fallback dark")));
}

TEST(BrivelMapStyleLoader, InvalidOrMissingAssetFallsBackWithOneConsoleLine) {
  QTemporaryDir dir;
  const QString noRoads = dir.filePath(QStringLiteral("no_roads.json"));
  QFile f(noRoads);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  // Parses as JSON and has the protomaps source, but its single layer draws "earth". The roads
  // check is therefore the one that rejects it, as the expected message below says.
  f.write(R"({"version": 8, "sources": {"protomaps": {"url": "pmtiles://https://x/tiles/iran.pmtiles"}}, "layers": [{"id": "earth", "source-layer": "earth"}]})");
  // Closing flushes the buffered text, so the loader reads the whole file and not an empty or
  // partial one.
  f.close();
  {
    ConsoleCapture console;
    BrivelMapStyleLoader loader(noRoads);
    EXPECT_EQ(runTask(loader.load()), BrivelMapStyleLoader::fallbackStyle());
    // Comparing the whole list checks the wording and also that no second line was written.
    EXPECT_EQ(console.lines(), QStringList{QStringLiteral("[BrivelMap] Packaged style is invalid: Style does not render the roads source.")});
  }
  {
    ConsoleCapture console;
    BrivelMapStyleLoader loader(dir.filePath(QStringLiteral("missing.json")));
    EXPECT_EQ(runTask(loader.load()), BrivelMapStyleLoader::fallbackStyle());
    ASSERT_EQ(console.lines().size(), 1);
    // Only the prefix is compared; the reason that follows it is left open.
    EXPECT_TRUE(console.lines().first().startsWith(QStringLiteral("[BrivelMap] Could not load packaged style: ")));
  }
}

// Shared setup for tests that need a working surface. The views are locals of the test bodies, so
// they are destroyed before the surfaces member.
class BrivelMapViewTest : public ::testing::Test {
 protected:
  // Shows a view and waits for its surface.
  std::unique_ptr<BrivelMapView> shown(BrivelMapViewParams params) {
    auto view = std::make_unique<BrivelMapView>(std::move(params));
    view->resize(400, 300);
    view->show();
    // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
    // void.
    EXPECT_TRUE(waitUntil([&] { return view->hasSurface(); }));
    return view;
  }

  FakeMapSurfaces surfaces;
};

TEST_F(BrivelMapViewTest, TheSurfaceIsMadeOnlyWhenTheViewIsFirstShown) {
  // Built by hand because shown() would already show it, and this test has to look at the time
  // before that.
  BrivelMapView view(BrivelMapViewParams{.center = BrivelMapPoint(35.7, 51.4)});
  view.resize(200, 200);
  // Runs the event loop once so that creation queued by the constructor or the resize would show
  // up in the list.
  QCoreApplication::processEvents();
  EXPECT_TRUE(surfaces.made.isEmpty());
  view.show();
  ASSERT_TRUE(waitUntil([&] { return view.hasSurface(); }));
  view.hide();
  view.show();
  QCoreApplication::processEvents();
  EXPECT_EQ(surfaces.made.size(), 1);
}

TEST_F(BrivelMapViewTest, HandsTheMapItsBoundsZoomRangeGesturesAndConvertedCentre) {
  auto view = shown({.center = BrivelMapPoint(95, 190), .zoom = 12, .interactive = true});
  const QList<QJsonObject> inits = surfaces.last()->commands(QStringLiteral("init"));
  ASSERT_EQ(inits.size(), 1);
  const QJsonObject init = inits.first();
  // Points are given as latitude, longitude, while the map takes longitude first. Latitude 95 is
  // cut to 90 and longitude 190 wraps to 190 - 360 = -170, giving [-170, 90]. The centre is passed
  // on even though it lies outside maxBounds.
  EXPECT_EQ(init.value(QStringLiteral("center")).toArray(), (QJsonArray{-170, 90}));
  EXPECT_EQ(init.value(QStringLiteral("zoom")).toDouble(), 12);
  EXPECT_EQ(init.value(QStringLiteral("minZoom")).toDouble(), 4);
  EXPECT_EQ(init.value(QStringLiteral("maxZoom")).toDouble(), 19);
  EXPECT_EQ(init.value(QStringLiteral("minPitch")).toDouble(), 0);
  EXPECT_EQ(init.value(QStringLiteral("maxPitch")).toDouble(), 60);
  // South-west corner, then north-east corner, each with longitude first.
  EXPECT_EQ(init.value(QStringLiteral("maxBounds")).toArray(), (QJsonArray{QJsonArray{43, 23}, QJsonArray{65, 41.5}}));
  // Pitch stays off even for an interactive map, although the pitch range above reaches 60.
  EXPECT_EQ(init.value(QStringLiteral("gestures")).toObject(),
            (QJsonObject{{"rotate", true}, {"pan", true}, {"zoom", true}, {"pitch", false}}));
  // The archive is read from the configured web-app host.
  const QString url = init.value(QStringLiteral("style")).toObject().value(QStringLiteral("sources")).toObject()
                          .value(QStringLiteral("protomaps")).toObject().value(QStringLiteral("url")).toString();
  EXPECT_EQ(url, QStringLiteral("pmtiles://") + AppConfig::webappBaseUrl().toString() + QStringLiteral("/tiles/iran.pmtiles"));
}

TEST_F(BrivelMapViewTest, SwitchingInteractiveHandsNewGesturesWithoutANewSurface) {
  auto view = shown({.center = BrivelMapPoint(35.7, 51.4), .interactive = false});
  EXPECT_EQ(surfaces.last()->commands(QStringLiteral("init")).first().value(QStringLiteral("gestures")).toObject(),
            (QJsonObject{{"rotate", false}, {"pan", false}, {"zoom", false}, {"pitch", false}}));
  // Works on a copy: changing it does nothing to the view until setParams hands it back.
  BrivelMapViewParams params = view->params();
  params.interactive = true;
  view->setParams(params);
  const QList<QJsonObject> gestures = surfaces.last()->commands(QStringLiteral("gestures"));
  ASSERT_EQ(gestures.size(), 1);
  EXPECT_TRUE(gestures.first().value(QStringLiteral("gestures")).toObject().value(QStringLiteral("pan")).toBool());
  // The same parameters again send nothing, so the count stays at 1: gestures go out on a change,
  // not on each call.
  view->setParams(params);
  EXPECT_EQ(surfaces.last()->commands(QStringLiteral("gestures")).size(), 1);
  EXPECT_EQ(surfaces.made.size(), 1);
}

TEST_F(BrivelMapViewTest, ARouteOfOnePointDrawsNoLineAndTwoPointsDrawIt) {
  auto view = shown({.center = BrivelMapPoint(35.7, 51.4), .routePoints = {BrivelMapPoint(35.7, 51.4)}});
  // A route command is still sent for a single point, with null coordinates in place of a line.
  EXPECT_TRUE(surfaces.last()->commands(QStringLiteral("route")).last().value(QStringLiteral("coordinates")).isNull());
  BrivelMapViewParams params = view->params();
  params.routePoints = {BrivelMapPoint(35.70, 51.40), BrivelMapPoint(35.75, 51.45)};
  view->setParams(params);
  const QJsonObject route = surfaces.last()->commands(QStringLiteral("route")).last();
  EXPECT_EQ(route.value(QStringLiteral("coordinates")).toArray(), (QJsonArray{QJsonArray{51.40, 35.70}, QJsonArray{51.45, 35.75}}));
  // resolved() gives the colour for the theme in force, so the expected value is computed the same
  // way and not written out.
  EXPECT_EQ(route.value(QStringLiteral("color")).toString(), AppColors::orange.resolved().name());
  EXPECT_EQ(route.value(QStringLiteral("width")).toDouble(), 5);
  EXPECT_EQ(route.value(QStringLiteral("opacity")).toDouble(), 1);
  EXPECT_EQ(route.value(QStringLiteral("gapWidth")).toDouble(), 0);
}

TEST_F(BrivelMapViewTest, MarkersArePicturesAnchoredAsTheirAlignmentSays) {
  // The markers hold a plain pointer to this label. Declared before the view, it is destroyed
  // after it.
  QLabel pin(QStringLiteral("P"));
  auto view = shown({.center = BrivelMapPoint(35.7, 51.4),
                     .markers = {BrivelMapMarker{BrivelMapPoint(35.71, 51.41), &pin, QSize(24, 32), Qt::AlignBottom | Qt::AlignHCenter},
                                 BrivelMapMarker{BrivelMapPoint(35.72, 51.42), &pin, QSize(16, 16), Qt::AlignCenter}}});
  const QJsonArray markers = surfaces.last()->commands(QStringLiteral("markers")).last().value(QStringLiteral("markers")).toArray();
  ASSERT_EQ(markers.size(), 2);
  EXPECT_EQ(markers[0].toObject().value(QStringLiteral("anchor")).toString(), QStringLiteral("bottom"));
  EXPECT_EQ(markers[1].toObject().value(QStringLiteral("anchor")).toString(), QStringLiteral("center"));
  EXPECT_EQ(markers[0].toObject().value(QStringLiteral("width")).toInt(), 24);
  // The picture travels inside the command as a PNG data URL, so there is no separate file to
  // fetch.
  EXPECT_TRUE(markers[0].toObject().value(QStringLiteral("image")).toString().startsWith(QStringLiteral("data:image/png;base64,")));
}

TEST_F(BrivelMapViewTest, ZoomButtonsClampToFourAndNineteenAndWaitForTheMap) {
  auto view = shown({.center = BrivelMapPoint(35.7, 51.4), .showControls = true});
  auto* in = view->findChild<QToolButton*>(QStringLiteral("brivelMapZoomIn"));
  auto* out = view->findChild<QToolButton*>(QStringLiteral("brivelMapZoomOut"));
  ASSERT_TRUE(in && out);
  EXPECT_TRUE(in->isVisible());
  EXPECT_EQ(in->toolTip(), QStringLiteral("بزرگنمایی"));
  EXPECT_EQ(out->toolTip(), QStringLiteral("کوچکنمایی"));
  // Bottom left, 12 from the edges, 8 apart, the zoom-in button on top.
  EXPECT_EQ(out->geometry(), QRect(12, 300 - 12 - 40, 40, 40));
  EXPECT_EQ(in->geometry(), QRect(12, 300 - 12 - 40 - 8 - 40, 40, 40));

  // Clicked before the map is reported as created. The click is dropped, not queued: it has no
  // entry in the final list of zooms either.
  in->click();
  EXPECT_TRUE(surfaces.last()->commands(QStringLiteral("camera")).isEmpty());

  surfaces.last()->report(QStringLiteral("created"), 35.7, 51.4, 19);
  ASSERT_NE(view->controller(), nullptr);
  // At 19 the step to 20 is cut back to 19, yet a command is still sent. The next click gives 18
  // with no report in between, so the view counts from the zoom it last asked for.
  in->click();
  out->click();
  // A reported move replaces the view's own zoom. From 4, zooming out stays at 4 and zooming in
  // gives 5.
  surfaces.last()->report(QStringLiteral("move"), 35.7, 51.4, 4);
  out->click();
  in->click();
  QList<double> zooms;
  for (const QJsonObject& c : surfaces.last()->commands(QStringLiteral("camera"))) zooms.append(c.value(QStringLiteral("zoom")).toDouble());
  EXPECT_EQ(zooms, (QList<double>{19, 18, 4, 5}));
}

TEST_F(BrivelMapViewTest, CameraEventsReachTheCallbacksAndANewCentreMovesTheCamera) {
  // The callbacks below write to these locals by reference, so they are declared before the view
  // and outlive it.
  QList<BrivelMapPoint> moved, idle;
  BrivelMapController* created = nullptr;
  auto view = shown({.center = BrivelMapPoint(35.7, 51.4), .zoom = 15,
                     .onCameraMove = [&](const BrivelMapPoint& p) { moved.append(p); },
                     .onCameraIdle = [&](const BrivelMapPoint& p) { idle.append(p); },
                     .onMapCreated = [&](BrivelMapController* c) { created = c; }});
  FakeMapSurface* surface = surfaces.last();
  surface->report(QStringLiteral("created"), 35.7, 51.4, 15);
  EXPECT_EQ(created, view->controller());
  surface->report(QStringLiteral("move"), 35.71, 51.41, 15);
  surface->report(QStringLiteral("idle"), 35.71, 51.41, 15);
  ASSERT_EQ(moved.size(), 1);
  EXPECT_EQ(moved.first(), BrivelMapPoint(35.71, 51.41));
  ASSERT_EQ(idle.size(), 1);
  EXPECT_EQ(idle.first(), BrivelMapPoint(35.71, 51.41));

  // A caller that keeps its centre in step with the camera does not pull the map back.
  BrivelMapViewParams params = view->params();
  // The last parameter was 35.7 but the camera was reported at 35.71. No command follows, so a new
  // centre is compared with where the camera is, and a gap of 5e-8 degrees counts as the same
  // place.
  params.center = BrivelMapPoint(35.71 + 5e-8, 51.41);
  view->setParams(params);
  EXPECT_TRUE(surface->commands(QStringLiteral("camera")).isEmpty());
  params.center = BrivelMapPoint(35.80, 51.43);
  view->setParams(params);
  const QList<QJsonObject> moves = surface->commands(QStringLiteral("camera"));
  ASSERT_EQ(moves.size(), 1);
  EXPECT_EQ(moves.first().value(QStringLiteral("center")).toArray(), (QJsonArray{51.43, 35.80}));
  // Only the centre changed, so the camera keeps its zoom of 15.
  EXPECT_EQ(moves.first().value(QStringLiteral("zoom")).toDouble(), 15);
  EXPECT_TRUE(moves.first().value(QStringLiteral("animate")).toBool());
  // The view takes on the new centre as soon as it sends the command, before the surface reports
  // anything.
  EXPECT_EQ(view->cameraCenter(), BrivelMapPoint(35.80, 51.43));
}

TEST_F(BrivelMapViewTest, ANewCentreBeforeTheMapExistsOnlyMovesTheCameraState) {
  // "created" is not reported in this test, so the view has a surface but no map to command yet.
  auto view = shown({.center = BrivelMapPoint(35.7, 51.4)});
  BrivelMapViewParams params = view->params();
  params.center = BrivelMapPoint(35.8, 51.5);
  view->setParams(params);
  EXPECT_TRUE(surfaces.last()->commands(QStringLiteral("camera")).isEmpty());
  EXPECT_EQ(view->cameraCenter(), BrivelMapPoint(35.8, 51.5));
}

TEST_F(BrivelMapViewTest, AttributionSitsTopLeftLeftToRight) {
  auto view = shown({.center = BrivelMapPoint(35.7, 51.4)});
  auto* label = view->findChild<QLabel*>(QStringLiteral("brivelMapAttribution"));
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->text(), QStringLiteral("© Brivel Map · OSM"));
  EXPECT_EQ(label->pos(), QPoint(10, 10));
  EXPECT_EQ(label->layoutDirection(), Qt::LeftToRight);
}

// Without the map module, or with a page that did not load, the view spun for ever.
TEST(BrivelMapViewFailure, ShowsTheErrorStateAndARetryMakesTheMap) {
  // The factory reads this flag by reference on each call, so flipping it later lets the next
  // attempt succeed.
  bool moduleThere = false;
  QList<FakeMapSurface*> made;
  setBrivelMapSurfaceFactory([&](QWidget* parent) -> std::unique_ptr<BrivelMapSurface> {
    if (!moduleThere) return nullptr;
    auto surface = std::make_unique<FakeMapSurface>(parent);
    // Plain pointers, kept to count surfaces and to reach the newest. Ownership leaves with the
    // returned unique_ptr, so a pointer must not be used once its surface is gone.
    made.append(surface.get());
    return surface;
  });
  BrivelMapView view(BrivelMapViewParams{.center = BrivelMapPoint(35.7, 51.4)});
  view.resize(400, 300);
  view.show();
  ASSERT_TRUE(waitUntil([&] { return view.hasFailed(); }));
  auto* failure = view.findChild<QWidget*>(QStringLiteral("brivelMapFailure"));
  ASSERT_NE(failure, nullptr);
  EXPECT_TRUE(failure->isVisible());
  EXPECT_EQ(failure->geometry(), view.rect());

  moduleThere = true;
  auto* retry = view.findChild<AppButton*>(QStringLiteral("brivelMapRetry"));
  ASSERT_NE(retry, nullptr);
  // Emits the button's signal directly, which tests the connection to the retry without needing a
  // mouse event.
  Q_EMIT retry->pressed();
  ASSERT_TRUE(waitUntil([&] { return view.hasSurface(); }));
  EXPECT_FALSE(view.hasFailed());

  // A page that reports it could not make the map: the same state, the surface gone.
  made.last()->report(QStringLiteral("failed"));
  ASSERT_TRUE(waitUntil([&] { return view.hasFailed(); }));
  EXPECT_FALSE(view.hasSurface());
  view.retry();
  ASSERT_TRUE(waitUntil([&] { return view.hasSurface(); }));
  // One surface per retry: the refused first attempt returned null before anything was appended.
  EXPECT_EQ(made.size(), 2);
  // The installed factory holds references to locals of this test, so it is replaced before they
  // go out of scope.
  setBrivelMapSurfaceFactory({});
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

// The buttons' and the label's colours were frozen into style sheets at construction.
TEST_F(BrivelMapViewTest, ControlsFollowAThemeFlip) {
  FixedDesktop desktop;
  ThemeController theme(nullptr, desktop);
  // Fixes the starting theme, so that the colours checked before the flip do not depend on earlier
  // tests.
  runTask(theme.setMode(ThemeMode::Dark));
  auto view = shown({.center = BrivelMapPoint(35.7, 51.4), .showControls = true});
  auto* zoom = view->findChild<QToolButton*>(QStringLiteral("brivelMapZoomIn"));
  auto* label = view->findChild<QLabel*>(QStringLiteral("brivelMapAttribution"));
  // Written with the alpha channel, in the form looked for in the style sheet text.
  const QString darkSurface = AppColors::surface.dark().name(QColor::HexArgb);
  const QString lightSurface = AppColors::surface.light().name(QColor::HexArgb);
  EXPECT_TRUE(zoom->styleSheet().contains(darkSurface, Qt::CaseInsensitive));
  runTask(theme.setMode(ThemeMode::Light));
  // grab() renders each widget at once, so the check does not depend on when the screen would next
  // repaint them.
  zoom->grab();
  label->grab();
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
  EXPECT_TRUE(zoom->styleSheet().contains(lightSurface, Qt::CaseInsensitive)) << zoom->styleSheet().toStdString();
  // resolved() is read after the flip, so this is the light theme's text colour.
  EXPECT_TRUE(label->styleSheet().contains(AppColors::textSecondary.resolved().name(QColor::HexArgb), Qt::CaseInsensitive));
  // Colours are resolved through state shared by the whole process, so the test returns to the
  // mode it began with.
  runTask(theme.setMode(ThemeMode::Dark));
}

}  // namespace
}  // namespace brivel::test
