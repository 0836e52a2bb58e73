/*
 * Renders the reserve kit page into a PNG, after one of the kit's own scenes if a name is given.
 * The page is opened, settled, played and settled again, then grabbed and destroyed before the
 * file is written. Failures go to standard error and give exit code 1.
 */
#include "tools/snapshot/snapshot_reserve_kit.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QImage>

#include <cstdio>
#include <memory>

#include "app/core/motion/motion_clock.h"
#include "tools/reserve_kit/reserve_kit_host.h"
#include "tools/reserve_kit/reserve_kit_page.h"

namespace brivel::snapshot {
namespace {

int reserveKitFailure(const QString& message) {
  std::fprintf(stderr, "brivel_snapshot: %s\n", qPrintable(message));
  return 1;
}

}  // namespace

bool isReserveKitScene(const QString& name) { return reservekit::ReserveKitPage::hasScene(name); }

int renderReserveKit(backend::DevBackend& backend, const QString& account, const QString& scene, int width, int height,
                     const QString& out, const std::function<bool()>& settle) {
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
  std::unique_ptr<reservekit::ReserveKitPage> page(reservekit::openReserveKitPage(backend, account));
  page->resize(width, height);
  page->show();
  // Settled before the scene starts, so that playScene finds a finished page.
  if (!settle()) return reserveKitFailure(QStringLiteral("the reserve kit did not become idle in time"));
  if (!scene.isEmpty()) {
    // playScene returns a reason only when it fails.
    if (const auto why = page->playScene(scene)) return reserveKitFailure(QStringLiteral("scene ") + scene + QStringLiteral(": ") + *why);
    if (!settle()) return reserveKitFailure(QStringLiteral("the scene did not become idle in time"));
  }
  const QImage image = page->grab().toImage();
  // The page goes first, so the flows waiting on its sheets end before the process does.
  page.reset();
  // Keeps delivering events for 300 ms after the page is destroyed, so the flows that its end
  // wakes up can finish; the image was taken earlier and is unaffected.
  QElapsedTimer drain;
  drain.start();
  while (drain.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  if (image.isNull() || !image.save(out, "PNG")) return reserveKitFailure(QStringLiteral("could not write ") + out);
  std::printf("%s\n", qPrintable(out));
  return 0;
}

}  // namespace brivel::snapshot
