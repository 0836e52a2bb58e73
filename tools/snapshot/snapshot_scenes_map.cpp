// Scenes of the map where later panels place it: inside a card (the light theme draws the card's
// shadow), as a block of a page, and in a dialog. Each needs a real X server for WebGL.
#include <QCoreApplication>
#include <QVBoxLayout>

#include "app/core/map/presentation/brivel_map_view.h"
#include "app/core/motion/app_animated_background.h"
#include "app/core/presentation/overlay_host.h"
#include "app/core/tour/coach.h"
#include "app/core/widgets/app_card.h"
#include "app/core/widgets/app_list_row.h"
#include "app/core/widgets/app_page.h"
#include "app/core/widgets/widget_support.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

BrivelMapView* map(int height) {
  auto* view = new BrivelMapView({.center = BrivelMapPoint(35.7575, 51.41), .zoom = 13, .showControls = true});
  view->setObjectName(QStringLiteral("sceneMap"));
  view->setFixedHeight(height);
  return view;
}

QWidget* title(const QString& text) { return new AppText(text, AppTextStyles::size14.c(AppColors::textPrimary), 1); }

// The page below put to rest: its guided tour away and its animated backdrop (with what it
// holds) hidden, so the picture is of the map, not of a backdrop's frames.
void quieten(QWidget* root) {
  spinUntil([] { return false; }, 1200);
  if (tour::CoachOverlay* overlay = tour::CoachRunner::instance().activeOverlay()) overlay->skip();
  for (AppAnimatedBackground* backdrop : root->window()->findChildren<AppAnimatedBackground*>()) backdrop->hide();
}

// A page over the whole window, as a panel's page stands in its shell.
void cover(QWidget* root, QWidget* page) {
  quieten(root);
  auto* screen = new QWidget(root->window());
  QPalette ground = screen->palette();
  ground.setColor(QPalette::Window, AppColors::background.resolved());
  screen->setPalette(ground);
  screen->setAutoFillBackground(true);
  auto* layout = new QVBoxLayout(screen);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(page);
  screen->setGeometry(root->window()->rect());
  screen->show();
  screen->raise();
}

std::optional<QString> shown(QWidget* root) {
  BrivelMapView* view = nullptr;
  if (!spinUntil([&] { return (view = root->window()->findChild<BrivelMapView*>(QStringLiteral("sceneMap"))) != nullptr; }, 5000))
    return QStringLiteral("the map did not open");
  if (!spinUntil([&] { return view->controller() != nullptr || view->hasFailed(); }, 60000)) return QStringLiteral("the map page did not load");
  if (view->hasFailed()) return QStringLiteral("the map failed (run under xvfb-run with QT_QPA_PLATFORM=xcb)");
  spinUntil([] { return false; }, 1500);
  return std::nullopt;
}

std::optional<QString> mapInCard(const SceneContext& context) {
  auto* body = new QWidget;
  auto* column = new QVBoxLayout(body);
  column->setContentsMargins(0, 0, 0, 0);
  column->setSpacing(AppSpacing::md);
  column->addWidget(title(QStringLiteral("محل رزرو")));
  column->addWidget(map(240));
  column->addWidget(new AppText(QStringLiteral("تهران، خیابان ولیعصر، کوچهٔ بهار"), AppTextStyles::size12.c(AppColors::textSecondary), 2));
  cover(context.root, new AppPage({new AppCard(body)}, AppPageArgs{.maxWidth = 720}));
  return shown(context.root);
}

std::optional<QString> mapInPage(const SceneContext& context) {
  cover(context.root, new AppPage({title(QStringLiteral("مسیر سفر")), map(300),
                                   new AppListRow(AppListRowArgs{.title = QStringLiteral("مبدأ: میدان ونک"), .icon = AppIcon::mapPin})},
                                  AppPageArgs{.maxWidth = 720}));
  return shown(context.root);
}

std::optional<QString> mapInDialog(const SceneContext& context) {
  quieten(context.root);
  OverlayHost* host = OverlayHost::of(context.root);
  if (!host) return QStringLiteral("the root has no overlay host");
  auto* content = new QWidget;
  auto* column = new QVBoxLayout(content);
  column->setContentsMargins(AppSpacing::lg, AppSpacing::lg, AppSpacing::lg, AppSpacing::lg);
  column->setSpacing(AppSpacing::md);
  column->addWidget(title(QStringLiteral("پیگیری مرسوله")));
  column->addWidget(map(260));
  // Kept until the process ends: the dialog stays open for the picture.
  static std::optional<QCoro::Task<OverlayResult>> open;
  open.emplace(host->showDialog(content, DialogArgs{.maxWidth = 560}));
  return shown(context.root);
}

}  // namespace

QList<SnapshotScene> mapSnapshotScenes() {
  return {
      {QStringLiteral("map-in-card"), mapInCard, true},
      {QStringLiteral("map-in-page"), mapInPage, true},
      {QStringLiteral("map-in-dialog"), mapInDialog, true},
  };
}

}  // namespace brivel::snapshot
