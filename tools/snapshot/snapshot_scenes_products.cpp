// Scenes of the seller's products: "/products" loaded (tile open, no match, error), the store-item
// edit sheet, "/catalog" (loaded, empty, error, refreshing), the add sheet and both pickers, with
// the guided tours out of the way.
#include <QBuffer>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTemporaryDir>

#include "app/core/tour/coach.h"
#include "app/core/widgets/app_search_field.h"
#include "app/core/router/app_router.h"
#include "app/features/products/presentation/cubit/catalog_cubit.h"
#include "app/features/products/presentation/cubit/products_cubit.h"
#include "app/features/products/presentation/pages/add_product_item_sheet.h"
#include "app/features/products/presentation/pages/catalog_page.h"
#include "app/features/products/presentation/widgets/catalog_pickers.h"
#include "app/features/products/presentation/pages/edit_product_item_sheet.h"
#include "app/features/products/presentation/pages/missing_product_edit_sheet.h"
#include "app/features/products/presentation/pages/missing_products_page.h"
#include "app/core/platform/file_chooser.h"
#include "app/core/platform/shelf_camera.h"
#include "app/features/products/presentation/pages/products_page.h"
#include "app/features/products/presentation/pages/shelf_camera_page.h"
#include "backend/dev_backend.h"
#include "tools/snapshot/snapshot_scenes.h"

namespace brivel::snapshot {
namespace {

// Brings the seller's product, catalogue, missing-product and shelf-camera pages into chosen
// states, so that a picture can be taken of them. A scene waits until its page has settled, acts
// on the page, its cubit or the dev backend, spins the event loop while the screen comes to rest,
// and returns nullopt, or a sentence saying which step did not happen. Pages are found by
// searching the widget tree for a visible instance, so a hidden one is passed over. Backend rules
// and the chooser given to FileChooser::setInstance must be in place before the action that meets
// them. The table at the end ties scene names to functions.
ProductsPage* productsPage(const SceneContext& context) {
  for (ProductsPage* page : context.root->findChildren<ProductsPage*>())
    if (page->isVisible()) return page;
  return nullptr;
}

// An error counts as settled just as loaded does, so a wait on this ends as soon as the first read
// has an outcome, whichever it is. With no visible page it is false, which lets the wait also
// cover the time before the page is shown.
bool productsSettled(const SceneContext& context) {
  ProductsPage* page = productsPage(context);
  if (!page) return false;
  const ProductsState::Kind kind = page->cubit().state().kind;
  return kind == ProductsState::Kind::loaded || kind == ProductsState::Kind::error;
}

// Scenes choose only the first argument; the second stays at 8000 for this whole group.
void settle(int ms) { skipCoachTours(ms, 8000); }

// Common first step of the "/products" scenes. Failure is reported only when neither outcome
// arrives within 10000 ms; a page that settled on an error passes, because productsSettled accepts
// it.
std::optional<QString> loaded(const SceneContext& context) {
  if (!spinUntil([&] { return productsSettled(context); }, 10000)) return QStringLiteral("the products page did not load");
  settle(1500);
  return std::nullopt;
}

// The page is looked up again after loaded, whose success means that a visible one was found.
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
  // The text set above is what the field shows; this call hands the same query to the page
  // directly, so the scene doesn't rest on the field announcing its own change. Both literals have
  // to stay equal, or the picture would show one query and the results of another.
  page->onQueryChanged(QStringLiteral("بی‌نظیر"));
  settle(600);
  return std::nullopt;
}

std::optional<QString> failedLoad(const SceneContext& context) {
  if (auto failed = loaded(context)) return failed;
  // Added only after the first load has succeeded, so it is the explicit reload below that gets
  // the 503 and its message.
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/ProductItem"), 503,
                                                        QJsonObject{{"isSuccess", false}, {"message", "سرویس موقتاً در دسترس نیست."}}));
  productsPage(context)->cubit().loadProducts();
  // Waits for the error kind itself. productsSettled would not do here, since the state may still
  // be loaded from the earlier read and would end the wait at once.
  spinUntil([&] { return productsPage(context)->cubit().state().kind == ProductsState::Kind::error; }, 5000);
  settle(400);
  return std::nullopt;
}

// Opens the sheet for the product with id 3002. If the list has no such product, nothing is opened
// and the scene ends with its message after the 5000 ms wait.
std::optional<QString> editSheet(const SceneContext& context) {
  if (auto failed = loaded(context)) return failed;
  ProductsPage* page = productsPage(context);
  for (const Product& p : page->cubit().state().products) {
    if (p.id != 3002) continue;
    page->editProduct(p);
    // Leaves the loop straight after the call, so the iteration does not go on over the cubit's
    // list once the page has started to act on it.
    break;
  }
  // The search starts at the window rather than at the root, so a sheet hosted outside the root's
  // own subtree is found too.
  if (!spinUntil([&] { return !context.root->window()->findChildren<EditProductItemSheet*>().isEmpty(); }, 5000))
    return QStringLiteral("the edit sheet did not open");
  settle(1200);
  return std::nullopt;
}

CatalogPage* catalogPage(const SceneContext& context) {
  for (CatalogPage* page : context.root->findChildren<CatalogPage*>())
    if (page->isVisible()) return page;
  return nullptr;
}

// A loaded state that is still refreshing isn't settled: the list on it belongs to the previous
// request. An error settles the page without regard to isRefreshing.
bool catalogSettled(const SceneContext& context) {
  CatalogPage* page = catalogPage(context);
  if (!page) return false;
  const CatalogState& state = page->cubit().state();
  return (state.kind == CatalogState::Kind::loaded && !state.isRefreshing) || state.kind == CatalogState::Kind::error;
}

// Common first step of the catalogue scenes. As on the products page, a settled error passes, and
// the message is kept for a page that reaches no outcome in 10000 ms.
std::optional<QString> catalogLoaded(const SceneContext& context) {
  if (!spinUntil([&] { return catalogSettled(context); }, 10000)) return QStringLiteral("the catalogue did not load");
  settle(1200);
  return std::nullopt;
}

// Reaches the empty list through a search instead of by changing the backend's data, so the store
// is left as it was.
std::optional<QString> catalogEmpty(const SceneContext& context) {
  if (auto failed = catalogLoaded(context)) return failed;
  catalogPage(context)->cubit().search(QStringLiteral("ناموجودترین"));
  spinUntil([&] { return catalogSettled(context); }, 5000);
  settle(600);
  return std::nullopt;
}

std::optional<QString> catalogError(const SceneContext& context) {
  if (auto failed = catalogLoaded(context)) return failed;
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Product"), 503,
                                                        QJsonObject{{"isSuccess", false}, {"message", "کاتالوگ موقتاً در دسترس نیست."}}));
  // Leaving the catalogue and coming back makes it load with the 503 rule in place, so the error
  // is that of an opening page and not of a sort or search on a filled one. The pause between the
  // two calls lets the first navigation take effect before the second replaces it.
  AppRouter::router().go(QStringLiteral("/products"));
  settle(300);
  AppRouter::router().go(QStringLiteral("/catalog"));
  spinUntil([&] { return catalogSettled(context); }, 8000);
  settle(600);
  return std::nullopt;
}

std::optional<QString> catalogRefreshing(const SceneContext& context) {
  if (auto failed = catalogLoaded(context)) return failed;
  backend::FaultRule slow;
  slow.method = QStringLiteral("GET");
  slow.path = QStringLiteral("/api/Product");
  // Far longer than the 600 ms settling below, so the answer is still held back when the scene
  // returns.
  slow.delayMs = 20000;
  slow.afterServe = true;
  context.backend.addFault(slow);
  // Choosing a sort sends the request that meets the delay. No wait on catalogSettled follows,
  // because it stays false while the refresh runs, and that is the very state wanted here.
  catalogPage(context)->cubit().selectSort(CatalogSort::cheapest);
  settle(600);
  return std::nullopt;
}

std::optional<QString> catalogAddSheet(const SceneContext& context) {
  if (auto failed = catalogLoaded(context)) return failed;
  CatalogPage* page = catalogPage(context);
  page->cubit().search(QStringLiteral("مدل 101"));
  // An empty result does not end this wait, as the sheet is opened for the first product in the
  // list.
  spinUntil([&] { return catalogSettled(context) && !page->cubit().state().products.isEmpty(); }, 5000);
  page->openAddProductSheet(page->cubit().state().products.first());
  if (!spinUntil([&] { return !context.root->window()->findChildren<AddProductItemSheet*>().isEmpty(); }, 5000))
    return QStringLiteral("the add sheet did not open");
  settle(1000);
  return std::nullopt;
}

// Goes one level into the picker by opening the first category. If the cubit has no categories,
// the sheet stays as it opened and the scene still succeeds.
std::optional<QString> catalogCategories(const SceneContext& context) {
  if (auto failed = catalogLoaded(context)) return failed;
  catalogPage(context)->pickCategory();
  if (!spinUntil([&] { return !context.root->window()->findChildren<CatalogCategorySheet*>().isEmpty(); }, 5000))
    return QStringLiteral("the category picker did not open");
  CatalogCategorySheet* sheet = context.root->window()->findChildren<CatalogCategorySheet*>().first();
  CatalogCubit& cubit = catalogPage(context)->cubit();
  if (!cubit.categories().isEmpty()) sheet->open(cubit.categories().first());
  settle(800);
  return std::nullopt;
}

// Differs from the category scene in the sheet type it waits for, and leaves the sheet as it
// opened, with no option chosen.
std::optional<QString> catalogBrands(const SceneContext& context) {
  if (auto failed = catalogLoaded(context)) return failed;
  catalogPage(context)->pickBrand();
  if (!spinUntil([&] { return !context.root->window()->findChildren<CatalogOptionSheet*>().isEmpty(); }, 5000))
    return QStringLiteral("the brand picker did not open");
  settle(800);
  return std::nullopt;
}

}  // namespace

// From here on the helpers stand outside the unnamed namespace and have external linkage, so
// another source file must not define the same signature in brivel::snapshot. The ones above are
// free of that rule, which is why a name such as loaded can be used again in another scenes file.
MissingProductsPage* missingPage(const SceneContext& context) {
  for (MissingProductsPage* page : context.root->findChildren<MissingProductsPage*>())
    if (page->isVisible()) return page;
  return nullptr;
}

// Played on "/products/missing": the list as loaded, with no reports, and a failed first read.
std::optional<QString> missingList(const SceneContext& context) {
  // Only the end of loading is awaited, not its outcome, so the empty and the failed scene can end
  // with this same function. The page is tested for null first, since it may not be shown yet on
  // the early passes.
  if (!spinUntil([&] { return missingPage(context) && !missingPage(context)->viewModel().loading(); }, 10000))
    return QStringLiteral("the missing products page did not load");
  settle(1500);
  return std::nullopt;
}

// Navigates away and back so that the page reads again after a scene has changed the backend.
// Callers make their change first, because the new read starts with the second navigation.
std::optional<QString> missingReload(const SceneContext& context) {
  AppRouter::router().go(QStringLiteral("/products"));
  settle(300);
  AppRouter::router().go(QStringLiteral("/products/missing"));
  return missingList(context);
}

std::optional<QString> missingEmpty(const SceneContext& context) {
  // The predicate accepts every row, so the whole collection is removed, one id at a time.
  for (const QJsonObject& r : context.backend.store().where(QStringLiteral("missing_products"), [](const QJsonObject&) { return true; }))
    context.backend.store().remove(QStringLiteral("missing_products"), r.value(QStringLiteral("id")).toInteger());
  return missingReload(context);
}

std::optional<QString> missingError(const SceneContext& context) {
  // Set before the reload, so the reopened page meets the 503 on its first read and has no earlier
  // list to show.
  context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/MissingProduct"), 503,
                                                        QJsonObject{{"isSuccess", false}, {"message", "فهرست محصولات موقتاً در دسترس نیست."}}, 3));
  return missingReload(context);
}

// The edit sheet of one report over "/products/missing".
std::optional<QString> missingSheet(const SceneContext& context, qint64 id) {
  if (const std::optional<QString> failed = missingList(context)) return failed;
  MissingProductsPage* page = missingPage(context);
  // Held by value for the rest of the function, so the report passed to edit does not depend on
  // the view model keeping its list unchanged. An unknown id ends the scene here with its number
  // in the message, for example "no report 3".
  const std::optional<MissingProduct> report = page->viewModel().find(id);
  if (!report) return QStringLiteral("no report %1").arg(id);
  page->edit(*report);
  if (!spinUntil([&] { return !context.root->window()->findChildren<MissingProductEditSheet*>().isEmpty(); }, 5000))
    return QStringLiteral("the edit sheet did not open");
  settle(800);
  return std::nullopt;
}

// Two pictures picked in a draft's sheet, whitened and waiting for the save.
class PickedPictures final : public FileChooser {
 public:
  // Ignores the requested type and multiplicity and hands back two files. Nothing in the body is
  // awaited, so the pictures are on disk by the time the task yields their paths.
  QCoro::Task<QStringList> openFiles(QWidget*, FileTypeGroup, bool) override {
    QStringList paths;
    for (int i = 0; i < 2; ++i) {
      QImage photo(900, 700, QImage::Format_RGB32);
      photo.fill(QColor(238, 236, 232));
      QPainter p(&photo);
      p.setRenderHint(QPainter::Antialiasing);
      p.setBrush(i ? QColor(200, 90, 40) : QColor(40, 110, 170));
      p.setPen(Qt::NoPen);
      // The second shape sits 40 pixels lower, its top at 160 and its bottom at 600, still inside
      // the 700 pixel height. With the different brush colour this keeps the two pictures apart.
      p.drawRoundedRect(QRectF(280, 120 + i * 40, 340, 440), 40, 40);
      // Painting is ended before the image is saved, so the file holds the finished drawing.
      p.end();
      // Names depend only on the index, so another pick from the same object would overwrite
      // shelf_0.png and shelf_1.png.
      paths << dir_.filePath(QStringLiteral("shelf_%1.png").arg(i));
      photo.save(paths.last());
    }
    co_return paths;
  }

 private:
  // Removes the folder and its pictures when the chooser is destroyed, so the chooser has to
  // outlive whatever still reads the returned paths.
  QTemporaryDir dir_;
};

std::optional<QString> missingSheetPending(const SceneContext& context) {
  if (const std::optional<QString> failed = missingSheet(context, 2)) return failed;
  // Static, so its temporary folder is still there while the sheet reads the files and after this
  // function has returned.
  static PickedPictures chooser;
  FileChooser::setInstance(&chooser);
  MissingProductEditSheet* sheet = context.root->window()->findChildren<MissingProductEditSheet*>().first();
  sheet->pickPictures();
  // Both halves are needed: two pending pictures show that the pick arrived in full, and the end
  // of processing shows that neither is still being worked on.
  if (!spinUntil([&] { return sheet->pending().size() == 2 && !sheet->processing(); }, 10000)) return QStringLiteral("the pictures were not processed");
  FileChooser::setInstance(nullptr);
  settle(800);
  return std::nullopt;
}

// Shelf photos in the colours the stand-in answers by: every kind of item, catalogue products,
// missing ones.
class ShelfPictures final : public FileChooser {
 public:
  explicit ShelfPictures(int count) : count_(count) {}
  // Lets one object serve picks of different sizes while its running number and its folder carry
  // on.
  void setCount(int count) { count_ = count; }
  QCoro::Task<QStringList> openFiles(QWidget*, FileTypeGroup, bool) override {
    static const QColor colours[] = {QColor(150, 60, 45), QColor(45, 120, 60), QColor(45, 60, 150)};
    QStringList paths;
    for (int i = 0; i < count_; ++i) {
      QImage photo(1200, 900, QImage::Format_RGB32);
      // The colour follows the running number and not the index within the pick, so the cycle
      // continues over several picks. After a pick of two (colours 0 and 1) first_ is 2, and a
      // following pick of one takes colour 2.
      const QColor base = colours[(i + first_) % 3];
      photo.fill(base);
      QPainter p(&photo);
      for (int shelf = 0; shelf < 3; ++shelf) {
        p.fillRect(QRect(0, 280 + shelf * 300, 1200, 24), base.darker(160));
        // Items end exactly where their board begins: on the top shelf 90 + 190 = 280. The fifth
        // one spans 970 to 1140, inside the 1200 pixel width, and brightness rises from 125 to 165
        // percent along the row so that neighbours differ.
        for (int item = 0; item < 5; ++item) p.fillRect(QRect(50 + item * 230, 90 + shelf * 300, 170, 190), base.lighter(125 + 10 * item));
      }
      p.end();
      // The running number is part of the name, so a later pick does not overwrite files from an
      // earlier one that may still be read.
      paths << dir_.filePath(QStringLiteral("shelf_%1_%2.jpg").arg(first_).arg(i));
      photo.save(paths.last(), "JPEG", 85);
    }
    // Advanced after the loop, because both the colours and the file names of this pick use the
    // old value.
    first_ += count_;
    co_return paths;
  }

 private:
  int count_;
  int first_ = 0;
  QTemporaryDir dir_;
};

ShelfCameraPage* shelfPage(const SceneContext& context) {
  for (ShelfCameraPage* page : context.root->findChildren<ShelfCameraPage*>())
    if (page->isVisible()) return page;
  return nullptr;
}

// `photos` shelves, the last `failing` of them failing once, then `view` (a position from 1) viewed
// with its list open.
std::optional<QString> shelfScan(const SceneContext& context, int photos, int failing, std::optional<int> view) {
  if (!spinUntil([&] { return shelfPage(context) != nullptr; }, 5000)) return QStringLiteral("the shelf camera page did not open");
  ShelfCameraPage* page = shelfPage(context);
  // The chooser outlives the adding, which reads its files after the pick returns.
  static ShelfPictures chooser(0);
  FileChooser::setInstance(&chooser);
  // Picks `n` more photos and waits until the page holds `total`, counting those from before. The
  // count is awaited first, since anyAnalyzing is also false before the new shots have been added
  // and would end the second wait too early.
  const auto add = [&](int n, int total) {
    chooser.setCount(n);
    page->pickPhotos();
    return spinUntil([&] { return page->state().shots().size() == qsizetype(total); }, 20000) &&
           spinUntil([&] { return !page->state().anyAnalyzing(); }, 30000);
  };
  // The photos meant to succeed go first, before the rule below exists. With three photos of which
  // one fails, this is add(2, 2), then the rule is added, then add(1, 3). With no photos at all
  // neither pick runs and the page stays empty.
  if (photos - failing > 0 && !add(photos - failing, photos - failing)) return QStringLiteral("the photos were not analysed");
  if (failing > 0) {
    // The rule gets `failing` as its count, matching the number of photos in the pick that
    // follows.
    context.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("POST"), QStringLiteral("/api/Seller/AiProductMatch/analyze"), 502,
                                                          QJsonObject{{"isSuccess", false}, {"message", "سرویس تحلیل موقتاً در دسترس نیست."}}, failing));
    if (!add(failing, photos)) return QStringLiteral("the failing photo was not analysed");
  }
  FileChooser::setInstance(nullptr);
  if (view) {
    // Positions count from 1 and the list from 0, so view 3 is the shot at index 2: the failed one
    // when three photos are taken and the last fails.
    page->state().view(page->state().shots().at(*view - 1)->id);
    if (page->panelHeader()) page->panelHeader()->click();
    // A shot may have no boxes, a failed one for instance, so a box is selected only if there are
    // some.
    if (!page->boxes().isEmpty()) page->select(1);
  } else {
    page->state().view(std::nullopt);
  }
  settle(600);
  return std::nullopt;
}

// A photo mid-analysis: its answer held back while the picture is taken, the scan line on it.
std::optional<QString> shelfAnalysing(const SceneContext& context) {
  // The first photo is fully analysed before the delay is added, so the single delayed answer
  // falls to the second photo.
  if (const std::optional<QString> failed = shelfScan(context, 1, 0, std::nullopt)) return failed;
  ShelfCameraPage* page = shelfPage(context);
  context.backend.addFault(backend::FaultRule{.method = QStringLiteral("POST"), .path = QStringLiteral("/api/Seller/AiProductMatch/analyze"), .times = 1, .delayMs = 20000});
  // Separate from the chooser in shelfScan, with a folder and a running number of its own, so the
  // file names of the two cannot collide.
  static ShelfPictures chooser(0);
  chooser.setCount(1);
  FileChooser::setInstance(&chooser);
  page->pickPhotos();
  // Needs exactly one analysis running beside the two shots: the second photo is on the page and
  // its answer has not come.
  const bool added = spinUntil([&] { return page->state().shots().size() == 2 && page->state().running() == 1; }, 20000);
  FileChooser::setInstance(nullptr);
  if (!added) return QStringLiteral("the second photo was not added");
  // The condition is never true, so this simply runs the event loop for 600 ms. The grab follows
  // at once and fills the scene's picture here, while the 20000 ms delay still holds the answer
  // back.
  spinUntil([] { return false; }, 600);
  *context.picture = context.root->grab().toImage();
  return std::nullopt;
}

// A camera that shows one still shelf and captures it: the live preview without a device.
class StillShelfCamera final : public ShelfCamera {
 public:
  // Draws the shelf once; preview frames and captures both use this image, so they show the same
  // goods. Items stand on their boards (110 + 190 = 300), and adding the shelf number to the
  // colour index shifts each row by one, so equal colours do not stack in columns.
  StillShelfCamera() : picture_(1280, 960, QImage::Format_RGB32) {
    picture_.fill(QColor(52, 46, 40));
    QPainter p(&picture_);
    static const QColor goods[] = {QColor(200, 70, 50), QColor(60, 140, 200), QColor(230, 180, 60), QColor(90, 170, 90), QColor(170, 90, 170)};
    for (int shelf = 0; shelf < 3; ++shelf) {
      p.fillRect(QRect(0, 300 + shelf * 320, 1280, 26), QColor(120, 90, 60));
      for (int item = 0; item < 6; ++item) p.fillRect(QRect(40 + item * 205, 110 + shelf * 320, 150, 190), goods[(item + shelf) % 5]);
    }
  }
  // Sends a single frame on starting. There is no timer, so further frames come only from
  // sendFrame.
  void start() override {
    active_ = true;
    Q_EMIT frame(picture_);
  }
  void stop() override { active_ = false; }
  bool isActive() const override { return active_; }
  // Encodes the still picture as a JPEG in memory. The buffer writes into the local array, which
  // is complete once save returns and is then handed over, with no waiting in between.
  QCoro::Task<QByteArray> capture() override {
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture_.save(&buffer, "JPEG");
    co_return jpeg;
  }
  bool setFlash(CameraFlash mode) override {
    flash_ = mode;
    return true;
  }
  CameraFlash flash() const override { return flash_; }
  // Lets a scene push a frame at a moment of its choosing, whether or not the camera has been
  // started.
  void sendFrame() { Q_EMIT frame(picture_); }

 private:
  QImage picture_;
  bool active_ = false;
  CameraFlash flash_ = CameraFlash::automatic;
};

// The live preview with two photos taken: the frame, the count chip, the hint and the flash.
std::optional<QString> shelfPreview(const SceneContext& context) {
  if (!spinUntil([&] { return shelfPage(context) != nullptr; }, 5000)) return QStringLiteral("the shelf camera page did not open");
  // Set before the page below is constructed and cleared right after it, so the page has to ask
  // for its camera during construction. The casts further down rely on that.
  setShelfCameraFactory([] { return std::make_unique<StillShelfCamera>(); });
  // The route's page was made without this camera: open it again over the same route.
  ShelfCameraPage* old = shelfPage(context);
  QWidget* host = old->parentWidget();
  // Owned by the old page's parent widget. The close callback does nothing, so a request to close
  // leaves the page up for the picture.
  auto* page = new ShelfCameraPage(ShelfCameraPageSeams{.close = [](std::optional<ShelfScanOutcome>) {}}, host);
  setShelfCameraFactory(nullptr);
  // The router did not place this page, so it takes over the position and size of the one it
  // covers.
  page->setGeometry(old->geometry());
  // Once hidden, the old page is also passed over by shelfPage, which accepts visible pages only.
  old->hide();
  page->show();
  page->raise();
  static ShelfPictures chooser(0);
  chooser.setCount(2);
  FileChooser::setInstance(&chooser);
  page->pickPhotos();
  const bool added = spinUntil([&] { return page->state().shots().size() == 2 && !page->state().anyAnalyzing(); }, 30000);
  FileChooser::setInstance(nullptr);
  if (!added) return QStringLiteral("the photos were not analysed");
  // No shot is viewed any more, which brings the live preview back in place of a taken photo.
  page->state().view(std::nullopt);
  // The cast is unchecked and holds because the factory above makes this very type. A frame is
  // sent by hand as the camera does not repeat its own, and once more after the settling so that
  // the preview ends on a fresh one.
  static_cast<StillShelfCamera*>(page->camera())->sendFrame();
  settle(600);
  static_cast<StillShelfCamera*>(page->camera())->sendFrame();
  return std::nullopt;
}

// Functions that need more than the context are wrapped in lambdas without captures that fix the
// arguments. The report ids used there must exist in the backend's data, or the scene ends with
// "no report". Both "shelf-scan" and "shelf-scan-failed" take three photos with the last failing;
// they differ only in viewing the first or the third.
QList<SnapshotScene> productsSnapshotScenes() {
  return {
      {QStringLiteral("products-page"), loaded, false},
      {QStringLiteral("products-tile-open"), tileOpen, false},
      {QStringLiteral("products-no-match"), noMatch, false},
      {QStringLiteral("products-error"), failedLoad, false},
      {QStringLiteral("products-edit-sheet"), editSheet, false},
      {QStringLiteral("catalog-page"), catalogLoaded, false},
      {QStringLiteral("catalog-empty"), catalogEmpty, false},
      {QStringLiteral("catalog-error"), catalogError, false},
      {QStringLiteral("catalog-refreshing"), catalogRefreshing, false},
      {QStringLiteral("catalog-add-sheet"), catalogAddSheet, false},
      {QStringLiteral("catalog-category-picker"), catalogCategories, false},
      {QStringLiteral("catalog-brand-picker"), catalogBrands, false},
      {QStringLiteral("missing-products-list"), missingList, false},
      {QStringLiteral("missing-products-empty"), missingEmpty, false},
      {QStringLiteral("missing-products-error"), missingError, false},
      {QStringLiteral("missing-sheet-draft"), [](const SceneContext& c) { return missingSheet(c, 3); }, false},
      {QStringLiteral("missing-sheet-rejected"), [](const SceneContext& c) { return missingSheet(c, 4); }, false},
      {QStringLiteral("missing-sheet-submitted"), [](const SceneContext& c) { return missingSheet(c, 9); }, false},
      {QStringLiteral("missing-sheet-approved"), [](const SceneContext& c) { return missingSheet(c, 8); }, false},
      {QStringLiteral("missing-sheet-pending"), missingSheetPending, false},
      {QStringLiteral("shelf-scan-empty"), [](const SceneContext& c) { return shelfScan(c, 0, 0, std::nullopt); }, false},
      {QStringLiteral("shelf-scan"), [](const SceneContext& c) { return shelfScan(c, 3, 1, 1); }, false},
      {QStringLiteral("shelf-scan-failed"), [](const SceneContext& c) { return shelfScan(c, 3, 1, 3); }, false},
      {QStringLiteral("shelf-scan-twelve"), [](const SceneContext& c) { return shelfScan(c, 12, 0, std::nullopt); }, false},
      {QStringLiteral("shelf-scan-analysing"), shelfAnalysing, false},
      {QStringLiteral("shelf-scan-preview"), shelfPreview, false},
  };
}

}  // namespace brivel::snapshot
