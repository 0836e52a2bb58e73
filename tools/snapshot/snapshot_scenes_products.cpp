// Scenes of the seller's products: "/products" loaded (tile open, no match, error) and the
// store-item edit sheet, with the guided tours out of the way.
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLineEdit>

#include "app/core/tour/coach.h"
#include "app/core/widgets/app_search_field.h"
#include "app/features/products/presentation/cubit/products_cubit.h"
#include "app/features/products/presentation/pages/edit_product_item_sheet.h"
#include "app/features/products/presentation/pages/products_page.h"
#include "backend/dev_backend.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

ProductsPage* productsPage(const SceneContext& context) {
  for (ProductsPage* page : context.root->findChildren<ProductsPage*>())
    if (page->isVisible()) return page;
  return nullptr;
}

bool productsSettled(const SceneContext& context) {
  ProductsPage* page = productsPage(context);
  if (!page) return false;
  const ProductsState::Kind kind = page->cubit().state().kind;
  return kind == ProductsState::Kind::loaded || kind == ProductsState::Kind::error;
}

void settle(int ms) {
  QElapsedTimer quiet, total;
  quiet.start();
  total.start();
  while (quiet.elapsed() < ms && total.elapsed() < 8000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    if (tour::CoachOverlay* overlay = tour::CoachRunner::instance().activeOverlay()) {
      overlay->skip();
      quiet.restart();
    }
  }
}

std::optional<QString> loaded(const SceneContext& context) {
  if (!spinUntil([&] { return productsSettled(context); }, 10000)) return QStringLiteral("the products page did not load");
  settle(1500);
  return std::nullopt;
}

std::optional<QString> tileOpen(const SceneContext& context) {
  if (auto failed = loaded(context)) return failed;
  productsPage(context)->setCorrectionOpen(true);
  settle(400);
  return std::nullopt;
}

std::optional<QString> noMatch(const SceneContext& context) {
  if (auto failed = loaded(context)) return failed;
  ProductsPage* page = productsPage(context);
  page->setFilter(ProductsPage::Filter::inactive);
  page->searchField()->setText(QStringLiteral("بی‌نظیر"));
  page->onQueryChanged(QStringLiteral("بی‌نظیر"));
  settle(600);
  return std::nullopt;
}

std::optional<QString> failedLoad(const SceneContext& context) {
  if (auto failed = loaded(context)) return failed;
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/ProductItem"), 503,
                                                        QJsonObject{{"isSuccess", false}, {"message", "سرویس موقتاً در دسترس نیست."}}));
  productsPage(context)->cubit().loadProducts();
  spinUntil([&] { return productsPage(context)->cubit().state().kind == ProductsState::Kind::error; }, 5000);
  settle(400);
  return std::nullopt;
}

std::optional<QString> editSheet(const SceneContext& context) {
  if (auto failed = loaded(context)) return failed;
  ProductsPage* page = productsPage(context);
  for (const Product& p : page->cubit().state().products) {
    if (p.id != 3002) continue;
    page->editProduct(p);
    break;
  }
  if (!spinUntil([&] { return !context.root->window()->findChildren<EditProductItemSheet*>().isEmpty(); }, 5000))
    return QStringLiteral("the edit sheet did not open");
  settle(1200);
  return std::nullopt;
}

}  // namespace

QList<SnapshotScene> productsSnapshotScenes() {
  return {
      {QStringLiteral("products-page"), loaded, false},
      {QStringLiteral("products-tile-open"), tileOpen, false},
      {QStringLiteral("products-no-match"), noMatch, false},
      {QStringLiteral("products-error"), failedLoad, false},
      {QStringLiteral("products-edit-sheet"), editSheet, false},
  };
}

}  // namespace brivel::snapshot
