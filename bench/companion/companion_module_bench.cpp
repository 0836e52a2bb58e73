// The module pages' hot path: 1,000 package and comment rows built into items, then every
// filter's count, the service boxes and the comment search over them, as one page render does.
#include <benchmark/benchmark.h>

#include "app/features/companion/domain/companion_module_filters.h"
#include "app/features/companion/domain/companion_panel_items.h"
#include "bench/companion/companion_module_rows.h"

namespace {

namespace cm = brivel::companion_module;

using brivel::bench::moduleBenchComments;
using brivel::bench::moduleBenchPackages;

void BM_CompanionModuleItemsFiltersAndCounts(benchmark::State& state) {
  // The raw rows are made outside the loop; turning them into items is inside it and is measured.
  const QList<QJsonObject> packages = moduleBenchPackages(int(state.range(0)));
  const QList<QJsonObject> comments = moduleBenchComments(int(state.range(0)));
  for (auto _ : state) {
    QList<brivel::CompanionPanelItem> p;
    QList<brivel::CompanionPanelItem> c;
    p.reserve(packages.size());
    c.reserve(comments.size());
    for (const QJsonObject& row : packages) p.append(brivel::companion_items::toItem(brivel::CompanionModule::packages, row));
    for (const QJsonObject& row : comments) c.append(brivel::companion_items::toItem(brivel::CompanionModule::comments, row));
    int counted = 0;
    const QList<brivel::CompanionServiceBox> boxes = cm::serviceBoxes(p);
    // Needs at least one box, since first() must not be called on an empty list. The rows spread
    // over seven service ids, so one service stands for about a seventh of the packages.
    const QList<brivel::CompanionPanelItem> ofOne = cm::ofService(p, boxes.first().serviceId);
    for (const auto f : cm::packageFilters()) counted += cm::countOf(ofOne, f);
    for (const auto f : cm::commentFilters()) counted += cm::countOf(c, f);
    // For up to 1,000 rows every mobile contains this text: row 7 has 09121110007. A search that
    // looks at the mobile therefore matches throughout.
    for (const auto& item : c) counted += cm::matchesCommentSearch(item, QStringLiteral("1110")) ? 1 : 0;
    // Every count and match flows into this one sum, which keeps the compiler from dropping the
    // work as unused.
    benchmark::DoNotOptimize(counted);
  }
}
BENCHMARK(BM_CompanionModuleItemsFiltersAndCounts)->Arg(1000)->Unit(benchmark::kMillisecond);

// Takes comments alone and builds their items before the loop, so only the filter counts and the
// search are timed, without toItem or the service boxes.
void BM_CompanionModuleFiltersAndCountsOnly(benchmark::State& state) {
  QList<brivel::CompanionPanelItem> c;
  for (const QJsonObject& row : moduleBenchComments(int(state.range(0)))) c.append(brivel::companion_items::toItem(brivel::CompanionModule::comments, row));
  for (auto _ : state) {
    int counted = 0;
    for (const auto f : cm::commentFilters()) counted += cm::countOf(c, f);
    for (const auto& item : c) counted += cm::matchesCommentSearch(item, QStringLiteral("1110")) ? 1 : 0;
    benchmark::DoNotOptimize(counted);
  }
}
BENCHMARK(BM_CompanionModuleFiltersAndCountsOnly)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
