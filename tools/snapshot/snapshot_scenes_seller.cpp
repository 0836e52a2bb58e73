// Scenes of the seller panel: its pages once loaded with the guided tours out of the way (the
// shell's and the store page's start a moment after the page).
#include <QCoreApplication>
#include <QElapsedTimer>

#include "app/core/tour/coach.h"
#include "app/features/store/presentation/pages/store_page.h"
#include "app/features/store/presentation/pages/store_profile_wizard_page.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

std::optional<QString> showSellerPage(const SceneContext& context) {
  spinUntil([&] {
    for (StorePage* page : context.root->findChildren<StorePage*>())
      if (page->isVisible() && page->loading()) return false;
    for (StoreProfileWizardPage* page : context.root->findChildren<StoreProfileWizardPage*>())
      if (page->isVisible() && page->loading()) return false;
    return true;
  }, 10000);
  QElapsedTimer quiet, total;
  quiet.start();
  total.start();
  while (quiet.elapsed() < 1500 && total.elapsed() < 8000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (tour::CoachOverlay* overlay = tour::CoachRunner::instance().activeOverlay()) {
      overlay->skip();
      quiet.restart();
    }
  }
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> sellerSnapshotScenes() {
  return {
      {QStringLiteral("seller-page"), showSellerPage, false},
  };
}

}  // namespace brivel::snapshot
