// The discounts feature's hot paths: the target merge over 800 recorded store items and 40
// product look-ups (no requests), and a group chip change on a page of 1,000 discounts (the
// filter, the list rebuilt, then laid out).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QJsonArray>

#include "app/core/design/app_fonts.h"
#include "app/core/motion/motion_clock.h"
#include "app/features/marketing/data/discount_repository.h"
#include "app/features/marketing/presentation/pages/discounts_page.h"
#include "bench/support/signed_in_backend.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

QList<QJsonObject> recordedItems() {
  QList<QJsonObject> items;
  for (int i = 0; i < 800; ++i) {
    QJsonObject product{{"id", 3000 + i % 400}, {"name", QStringLiteral("محصول %1").arg(i % 400)}};
    if (i % 10 != 0) product.insert("category", QJsonObject{{"id", 100 + i % 37}, {"name", QStringLiteral("دسته %1").arg(i % 37)}});
    if (i % 3 != 0) product.insert("brand", QJsonObject{{"id", 1 + i % 23}, {"name", QStringLiteral("برند %1").arg(i % 23)}});
    items.append(QJsonObject{{"id", 60000 + i}, {"productId", 3000 + i % 400}, {"product", product}});
  }
  return items;
}

void BM_TargetMerge(benchmark::State& state) {
  const QList<QJsonObject> items = recordedItems();
  QList<QJsonObject> details;
  for (int i = 0; i < 40; ++i) details.append(QJsonObject{{"categories", QJsonArray{QJsonObject{{"id", 500 + i}, {"name", QStringLiteral("جزئیات %1").arg(i)}}}}});
  for (auto _ : state) {
    DiscountTargetMerge merge;
    merge.addStoreItems(items);
    merge.addDetails(details.mid(0, merge.detailIds().size()));
    benchmark::DoNotOptimize(merge.result());
  }
}
BENCHMARK(BM_TargetMerge)->Unit(benchmark::kMillisecond);

void BM_ChipChange(benchmark::State& state) {
  bench::SignedInBackend signedIn(QStringLiteral("seller"));
  if (!signedIn.started()) {
    state.SkipWithError("no back end");
    return;
  }
  QJsonArray rows;
  for (int i = 0; i < 1000; ++i)
    rows.append(QJsonObject{{"id", 90000 + i}, {"typeId", 95 + i % 5}, {"discountGroupId", 71 + i % 3}, {"percent", 1 + i % 60}, {"active", true},
                            {"categoryId", 111}, {"category", QJsonObject{{"name", QStringLiteral("غذای خشک سگ")}}}, {"discountGroup", QJsonObject{{"name", "فصل"}}}});
  // The server pages by 100; the recorded answer lists all 1,000 at once.
  signedIn.backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), QStringLiteral("/api/Seller/Discount"), 200,
                                                         QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"list", rows}}}}));
  DiscountsPage page(DiscountsPageSeams{.client = &signedIn.client->httpClient()});
  page.resize(1280, 720);
  page.show();
  test::waitUntil([&] { return page.cubit().state().loaded() != nullptr; }, std::chrono::seconds(30));
  QApplication::processEvents();
  int chip = 0;
  for (auto _ : state) {
    chip = (chip + 1) % 4;
    page.cubit().setFilter(chip == 0 ? std::nullopt : std::optional<qint64>(70 + chip));
    QApplication::processEvents();
    // The app's event loop deletes the page it replaced on its next turn; outside a loop
    // processEvents leaves it, and the pages would pile up.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
}
BENCHMARK(BM_ChipChange)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  loadAppFonts();
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
