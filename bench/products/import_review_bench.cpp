// The import review over 10,000 analysed rows (300 catalogue products, suggestions on every row)
// on the stand-in back end: the first painted frame, the look-ups settled (previews and varieties
// read), the widgets the list holds, one screen of scrolling and one suggestion picked.
//
//   bench_import_review [--rows N] [--theme light|dark] [--size WxH]
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>

#include "app/core/widgets/app_adaptive_list.h"
#include "app/features/products/data/product_catalog_lookup_repository.h"
#include "app/features/products/presentation/pages/product_import_review_page.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"
#include "app/core/widgets/app_text_field.h"
#include "bench/support/signed_in_backend.h"

using namespace brivel;

// Generates the candidates in memory, opens the review page on them in a bare window and prints
// each timing as its stage ends. The stages build on one another: the look-ups must settle before
// the scroll and the pick are timed, or their work would be mixed into those figures. The
// signed-in back end is declared before the window, so it is destroyed after it. The pick uses row
// index 1, so a run needs at least two rows.
int main(int argc, char** argv) {
  // Set before QApplication is constructed, because Qt picks its platform plugin there. This
  // replaces any value from the environment.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  int rowCount = 10000;
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments(), [&](const QString& name, const QString& value) {
    if (name == QLatin1String("--rows")) rowCount = value.toInt();
  });
  const bench::BenchLook look(options.light());
  bench::SignedInBackend signedIn(QStringLiteral("seller"));
  if (!signedIn.started()) {
    std::fprintf(stderr, "the stand-in back end did not start\n");
    return 1;
  }
  QList<ProductImportCandidate> candidates;
  candidates.reserve(rowCount);
  for (int i = 0; i < rowCount; ++i) {
    ProductImportCandidate c;
    // Numbering starts at 2, so candidate 0 becomes "stock.xlsx:2"; each row id is unique.
    c.rowId = QStringLiteral("stock.xlsx:") + QString::number(i + 2);
    c.detectedName = QStringLiteral("کالای انبار ") + QString::number(i);
    // Runs from 0.05 to 0.95 in steps of 0.1, repeating every ten rows, so low and high scores
    // both appear.
    c.confidenceScore = (i % 10) / 10.0 + 0.05;
    c.price = i % 7 == 0 ? std::nullopt : std::optional<qint64>(10000 + i);
    c.quantity = i % 4;
    // Ids cycle through 3001 to 3300: row 299 gets 3300 and row 300 starts again at 3001. Many
    // rows therefore share a product.
    const qint64 product = 3001 + (i % 300);
    // Every third row arrives with a product already set; the others have only suggestions.
    if (i % 3 == 0) c.productId = product;
    // The second suggestion is the next product, wrapping at the end: row 299 offers 3300 and
    // 3001. The two always differ.
    c.matches = {ProductImportMatchOption{product, QStringLiteral("پیشنهاد ") + QString::number(product), {}},
                 ProductImportMatchOption{3001 + ((i + 1) % 300), QStringLiteral("پیشنهاد دوم"), {}}};
    candidates << c;
  }
  HttpClient& client = signedIn.client->httpClient();
  QWidget window;
  window.setLayoutDirection(Qt::RightToLeft);
  QElapsedTimer first;
  // Started before the page is constructed, so building it from all the candidates counts towards
  // the first frame.
  first.start();
  auto* page = new ProductImportReviewPage(ProductImportReviewRouteData{candidates, ProductCatalogLookupRepository::create(client)},
                                           ProductImportReviewPageSeams{.client = &client, .leave = [] {}});
  bench::showAlone(window, options.size, page);
  std::printf("first frame: %.0f ms (%d rows)\n", bench::paintedAfter(window, first), rowCount);
  ProductImportReviewViewModel* vm = page->viewModel();
  // Previews and varieties load separately, so both must be finished: no preview pending and no
  // draft still waiting for variants.
  test::waitUntil(
      [&] {
        return !vm->loadingPreviews() &&
               std::all_of(vm->drafts().begin(), vm->drafts().end(), [](const ProductImportReviewDraft& d) { return d.loadingVariants.isEmpty(); });
      },
      std::chrono::minutes(5));
  // The same clock is still running, so this figure includes the first frame.
  std::printf("look-ups settled: %.0f ms after the start\n", double(first.elapsed()));
  AppAdaptiveList* list = page->list();
  std::printf("card widgets held: %d\n", list->rowViewCount());
  // One screen down and a row picked: what the seller feels first.
  QElapsedTimer step;
  step.start();
  // The scroll bar clamps the value to its range, so a short list just moves to its end. Handling
  // the pending events right after brings the work they trigger into the measured time.
  list->verticalScrollBar()->setValue(list->verticalScrollBar()->value() + list->viewport()->height());
  QApplication::processEvents();
  std::printf("one screen down: %.1f ms\n", step.nsecsElapsed() / 1e6);
  QElapsedTimer pick;
  pick.start();
  // Row 1 was built without a product (1 % 3 is not 0), and its first suggestion is 3002.
  vm->selectCatalogSuggestion(1, vm->draft(1).matches().first().productId);
  // The card may be absent while it is rebuilt, so it is checked before its price field, whose
  // presence ends the timing.
  test::waitUntil([&] { return page->cardOf(1) && page->cardOf(1)->priceField(); }, std::chrono::seconds(30));
  std::printf("a suggestion picked, its card rebuilt: %.0f ms\n", double(pick.elapsed()));
  return 0;
}
