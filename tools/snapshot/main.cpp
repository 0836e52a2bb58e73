// brivel_snapshot: renders one location of the application to a PNG, offscreen, against the
// stand-in back end started in-process.
//
//   brivel_snapshot --location /login --size 1280x720 --theme light --out page.png [--account NAME]
//   brivel_snapshot --location gallery --theme dark --size 1280x720 --out g.png   (the component gallery)
//   brivel_snapshot --location call:connected:video --out c.png                   (the call screen in one state)
//   brivel_snapshot --location page-state:error --size 400x800 --out p.png      (a demo page in one state:
//                   loading, skeleton, error, empty, content, or shell: under a floating bar)
//   brivel_snapshot --account seller --location /dashboard --scene notification-inbox --out inbox.png
//     (scenes: tools/snapshot/snapshot_scenes.cpp; "address-picker" shows the map and needs
//     QT_QPA_PLATFORM=xcb under xvfb-run)
//   brivel_snapshot --account clinic --location reserve-kit --scene reserve-complete --out k.png
//                   (the reserve kit page; scenes in tools/reserve_kit)
//   brivel_snapshot --location /login --login-step otp --out otp.png              (a step of the sign-in page)
//   brivel_snapshot --location finance-demo:settling --scene add-card --out f.png (the finance dashboard over a
//                   sample: settling, plain or empty; scenes in tools/snapshot/snapshot_finance.cpp)
#include <QApplication>
#include <QCommandLineParser>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>
#include <QScreen>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <QTemporaryDir>

#include <unistd.h>

#include "app/brivel_provider_app.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/activity.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/platform/memory_secure_store.h"
#include "app/core/platform/settings_preferences.h"
#include "app/core/router/app_router.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/theme/theme_controller.h"
#include "backend/dev_backend.h"
#include "tools/gallery/component_gallery.h"
#include "tools/gallery/gallery_calls.h"
#include "tools/gallery/gallery_page_frame.h"
#include "tools/snapshot/snapshot_scenes.h"
#include "tools/snapshot/login_step_driver.h"
#include "tools/snapshot/snapshot_finance.h"
#include "tools/snapshot/snapshot_reserve_kit.h"

namespace {

int fail(const QString& message) {
  std::fprintf(stderr, "brivel_snapshot: %s\n", qPrintable(message));
  return 1;
}

// Spins the event loop until the page painted and nothing is in flight, or the bound passes.
bool waitForIdle(const bool& painted, int limitMs) {
  QElapsedTimer clock;
  clock.start();
  int quietSince = -1;
  while (clock.elapsed() < limitMs) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const bool quiet = painted && brivel::Activity::instance().isIdle();
    if (!quiet) {
      quietSince = -1;
      continue;
    }
    if (quietSince < 0) quietSince = int(clock.elapsed());
    // A short quiet spell lets queued work that starts right after a paint show up.
    if (clock.elapsed() - quietSince >= 150) return true;
  }
  return false;
}

// A demo page of the kit in one of its states, filling the window.
int renderPageState(const QString& state, int width, int height, const QString& out, int limitMs) {
  brivel::MotionClock::instance().setMode(brivel::MotionClock::Mode::Instant);
  brivel::gallery::applyTheme();
  std::unique_ptr<QWidget> page(brivel::gallery::pageStateDemo(state));
  if (!page) return fail(QStringLiteral("unknown page state ") + state);
  page->resize(width, height);
  page->show();
  bool painted = false;
  QTimer::singleShot(0, [&] { painted = true; });
  if (!waitForIdle(painted, limitMs)) return fail(QStringLiteral("the page did not become idle in time"));
  const QImage image = page->grab().toImage();
  if (image.isNull() || !image.save(out, "PNG")) return fail(QStringLiteral("could not write ") + out);
  std::printf("%s\n", qPrintable(out));
  return 0;
}

// The call screen on a demo controller in one state ("call:<state>[:video]"), filling the window.
int renderWidget(QWidget* widget, int width, int height, const QString& out, int limitMs) {
  brivel::MotionClock::instance().setMode(brivel::MotionClock::Mode::Instant);
  brivel::gallery::applyTheme();
  std::unique_ptr<QWidget> page(widget);
  if (!page) return fail(QStringLiteral("unknown call state"));
  page->setAutoFillBackground(true);
  page->resize(width, height);
  page->show();
  bool painted = false;
  QTimer::singleShot(200, [&] { painted = true; });
  if (!waitForIdle(painted, limitMs)) return fail(QStringLiteral("the page did not become idle in time"));
  const QImage image = page->grab().toImage();
  if (image.isNull() || !image.save(out, "PNG")) return fail(QStringLiteral("could not write ") + out);
  std::printf("%s\n", qPrintable(out));
  return 0;
}

// The component gallery instead of a page, at the full height of its content, animations ended.
int renderGallery(int width, int height, const QString& out, int limitMs) {
  brivel::MotionClock::instance().setMode(brivel::MotionClock::Mode::Instant);
  brivel::gallery::applyTheme();
  brivel::gallery::ComponentGallery gallery(brivel::ThemeController::instance());
  gallery.resize(width, height);
  gallery.show();
  gallery.activateWindow();
  bool painted = true;
  waitForIdle(painted, limitMs);
  gallery.resize(width, std::max(height, gallery.fullHeight(width)));
  gallery.focusShowcase();
  if (!waitForIdle(painted, limitMs)) return fail(QStringLiteral("the gallery did not become idle in time"));
  const QImage image = gallery.grab().toImage();
  if (image.isNull() || !image.save(out, "PNG")) return fail(QStringLiteral("could not write ") + out);
  std::printf("%s\n", qPrintable(out));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const bool onScreen = qgetenv("QT_QPA_PLATFORM") != "offscreen";
  // The web engine refuses to start its sandbox as root and ends the process at the first map,
  // offscreen too. This tool only renders the stand-in's pages.
  if (geteuid() == 0 && qEnvironmentVariableIsEmpty("QTWEBENGINE_DISABLE_SANDBOX")) qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");
  // WebGL on Xvfb's software renderer.
  if (onScreen && qEnvironmentVariableIsEmpty("QTWEBENGINE_CHROMIUM_FLAGS")) qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--ignore-gpu-blocklist");
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("brivel_snapshot"));

  QCommandLineParser parser;
  parser.setApplicationDescription(QStringLiteral("Renders a location of the provider panel to PNG."));
  parser.addHelpOption();
  const QCommandLineOption locationOpt(QStringLiteral("location"), QStringLiteral("Location to open."), QStringLiteral("path"), QStringLiteral("/"));
  const QCommandLineOption sizeOpt(QStringLiteral("size"), QStringLiteral("Window size WxH."), QStringLiteral("size"), QStringLiteral("1280x720"));
  const QCommandLineOption themeOpt(QStringLiteral("theme"), QStringLiteral("light or dark."), QStringLiteral("theme"), QStringLiteral("light"));
  const QCommandLineOption outOpt(QStringLiteral("out"), QStringLiteral("PNG file to write."), QStringLiteral("file"));
  const QCommandLineOption accountOpt(QStringLiteral("account"), QStringLiteral("Seed account to sign in with first."), QStringLiteral("name"));
  const QCommandLineOption timeoutOpt(QStringLiteral("timeout"), QStringLiteral("Upper bound in ms for the page to become idle."), QStringLiteral("ms"), QStringLiteral("15000"));
  const QCommandLineOption sceneOpt(QStringLiteral("scene"), QStringLiteral("What to do on the location before the picture."), QStringLiteral("name"));
  const QCommandLineOption loginStepOpt(QStringLiteral("login-step"), QStringLiteral("Step of the sign-in page to drive to."), QStringLiteral("step"));
  parser.addOptions({locationOpt, sizeOpt, themeOpt, outOpt, accountOpt, timeoutOpt, sceneOpt, loginStepOpt});
  parser.process(app);

  if (!parser.isSet(outOpt)) return fail(QStringLiteral("--out is required"));
  const QStringList wh = parser.value(sizeOpt).split(QLatin1Char('x'));
  const int width = wh.size() == 2 ? wh[0].toInt() : 0;
  const int height = wh.size() == 2 ? wh[1].toInt() : 0;
  if (width < 100 || height < 100 || width > 8000 || height > 8000) return fail(QStringLiteral("--size must look like 1280x720"));
  const QString theme = parser.value(themeOpt);
  if (theme != QLatin1String("light") && theme != QLatin1String("dark")) return fail(QStringLiteral("--theme is light or dark"));
  const brivel::snapshot::SnapshotScene* scene = nullptr;
  const bool financeDemo = parser.value(locationOpt).startsWith(QLatin1String("finance-demo:"));
  const bool reserveKit = parser.value(locationOpt) == QLatin1String("reserve-kit");
  if (reserveKit && parser.isSet(sceneOpt) && !brivel::snapshot::isReserveKitScene(parser.value(sceneOpt)))
    return fail(QStringLiteral("no reserve kit scene named ") + parser.value(sceneOpt));
  if (parser.isSet(sceneOpt) && !financeDemo && !reserveKit) {
    scene = brivel::snapshot::findSnapshotScene(parser.value(sceneOpt));
    if (!scene) return fail(QStringLiteral("no scene named ") + parser.value(sceneOpt));
    if (scene->needsDisplay && !onScreen) return fail(QStringLiteral("this scene shows the map: run it with QT_QPA_PLATFORM=xcb under xvfb-run"));
  }

  brivel::backend::DevBackend backend;
  QString error;
  if (!backend.start(&error)) return fail(QStringLiteral("the stand-in back end did not start: ") + error);
  qputenv("BRIVEL_API_BASE_URL", backend.apiUrl().toString().toUtf8());
  qputenv("BRIVEL_FILE_BASE_URL", backend.fileUrl().toString().toUtf8());
  qputenv("BRIVEL_WEBAPP_BASE_URL", backend.webappUrl().toString().toUtf8());

  // The page must not depend on, or write to, the user's keyring and settings.
  QTemporaryDir scratch;
  static brivel::MemorySecureStore secureStore;
  brivel::AppSecureStorage::useProcessBackend(&secureStore);
  static brivel::SettingsPreferences preferences(scratch.filePath(QStringLiteral("preferences.ini")));
  brivel::Preferences::useProcessInstance(&preferences);

  if (parser.isSet(accountOpt)) {
    const auto tokens = backend.issueTokens(parser.value(accountOpt));
    if (tokens.access.isEmpty()) return fail(QStringLiteral("no seed account named ") + parser.value(accountOpt));
    bool saved = false;
    auto save = [&]() -> QCoro::Task<void> {
      co_await brivel::TokenStorage::instance().save(tokens.access, tokens.refresh);
      saved = true;
    };
    auto running = save();
    while (!saved) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  {
    bool themed = false;
    auto setTheme = [&]() -> QCoro::Task<void> {
      co_await brivel::ThemeController::instance().setMode(theme == QLatin1String("dark") ? brivel::ThemeMode::Dark
                                                                                       : brivel::ThemeMode::Light);
      themed = true;
    };
    auto running = setTheme();
    while (!themed) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  }

  brivel::prepareApplication();
  if (parser.value(locationOpt) == QLatin1String("gallery"))
    return renderGallery(width, height, parser.value(outOpt), parser.value(timeoutOpt).toInt());
  if (financeDemo) {
    const int limit = parser.value(timeoutOpt).toInt();
    const bool painted = true;
    return brivel::snapshot::renderFinanceDemo(parser.value(locationOpt).mid(13), parser.value(sceneOpt), width, height,
                                               parser.value(outOpt), [&] { return waitForIdle(painted, limit); });
  }
  if (reserveKit) {
    const int limit = parser.value(timeoutOpt).toInt();
    const bool painted = true;
    return brivel::snapshot::renderReserveKit(backend, parser.value(accountOpt), parser.value(sceneOpt), width, height,
                                              parser.value(outOpt), [&] { return waitForIdle(painted, limit); });
  }
  if (parser.value(locationOpt).startsWith(QLatin1String("call:"))) {
    const QStringList parts = parser.value(locationOpt).split(QLatin1Char(':'));
    return renderWidget(brivel::gallery::callViewDemo(parts.value(1), parts.value(2) == QLatin1String("video")), width, height,
                        parser.value(outOpt), parser.value(timeoutOpt).toInt());
  }
  if (parser.value(locationOpt).startsWith(QLatin1String("page-state:")))
    return renderPageState(parser.value(locationOpt).mid(11), width, height, parser.value(outOpt),
                           parser.value(timeoutOpt).toInt());
  brivel::BrivelProviderApp root;
  bool painted = false;
  QObject::connect(&root, &brivel::BrivelProviderApp::firstFramePainted, [&] { painted = true; });
  root.resize(width, height);
  root.show();
  const QString location = parser.value(locationOpt);
  if (location != QLatin1String("/")) brivel::AppRouter::router().go(location);
  if (parser.isSet(loginStepOpt)) {
    const int limit = parser.value(timeoutOpt).toInt();
    const auto settle = [&] { waitForIdle(painted, limit); };
    settle();
    if (!brivel::snapshot::driveLoginStep(&root, backend, parser.value(loginStepOpt), settle, &error)) return fail(error);
  }

  if (!waitForIdle(painted, parser.value(timeoutOpt).toInt())) return fail(QStringLiteral("the page did not become idle in time"));
  QImage image;
  if (scene) {
    const brivel::snapshot::SceneContext context{&root, backend, parser.value(accountOpt), &image};
    if (const auto why = scene->play(context)) return fail(QStringLiteral("scene ") + scene->name + QStringLiteral(": ") + *why);
    if (image.isNull() && !waitForIdle(painted, parser.value(timeoutOpt).toInt()))
      return fail(QStringLiteral("the scene did not become idle in time"));
  }
  if (!image.isNull()) {
    // Taken by the scene itself, mid-flight.
  } else if (onScreen) {
    // The web engine draws outside what grab() sees; the screen has it all.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 3000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    const QPoint at = root.mapToGlobal(QPoint(0, 0));
    image = root.screen()->grabWindow(0, at.x(), at.y(), root.width(), root.height()).toImage();
  } else {
    image = root.grab().toImage();
  }
  if (image.isNull() || !image.save(parser.value(outOpt), "PNG")) return fail(QStringLiteral("could not write ") + parser.value(outOpt));
  std::printf("%s\n", qPrintable(parser.value(outOpt)));
  return 0;
}
