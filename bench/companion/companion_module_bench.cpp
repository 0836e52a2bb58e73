// The module pages' hot path: 1,000 package and comment rows built into items, then every
// filter's count, the service boxes and the comment search over them, as one page render does.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonObject>

#include "app/features/companion/domain/companion_module_filters.h"
#include "app/features/companion/domain/companion_panel_items.h"

namespace {

namespace cm = brivel::companion_module;

QList<QJsonObject> moduleBenchPackages(int rows) {
  QList<QJsonObject> out;
  for (int i = 0; i < rows; ++i)
    out.append(QJsonObject{{"id", 2000 + i},
                           {"companionAssistanceId", 10 + i % 7},
                           {"name", QStringLiteral("پکیج %1").arg(i)},
                           {"discription", QStringLiteral("شستشو، خشک کردن و شانه")},
                           {"petSizes", QJsonArray{"S", "M"}},
                           {"price", 450000 + i},
                           {"prePaymentPrice", i % 3 == 0 ? 0 : 100000},
                           {"active", i % 4 != 0},
                           {"companionAssistance", QJsonObject{{"id", 10 + i % 7}, {"assistance", QJsonObject{{"name", QStringLiteral("خدمت %1").arg(i % 7)}}}}}});
  return out;
}

QList<QJsonObject> moduleBenchComments(int rows) {
  QList<QJsonObject> out;
  for (int i = 0; i < rows; ++i)
    out.append(QJsonObject{{"id", 4000 + i},
                           {"user", QJsonObject{{"fullName", QStringLiteral("نگار احمدی")}, {"mobile", QStringLiteral("0912111%1").arg(i, 4, 10, QLatin1Char('0'))}}},
                           {"comment", QStringLiteral("برخورد کارکنان عالی بود.")},
                           {"rate", i % 6},
                           {"statusId", i % 4},
                           {"answer", i % 2 ? QStringLiteral("ممنون") : QString()},
                           {"createDate", QStringLiteral("2026-12-%1T10:20:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'))}});
  return out;
}

void BM_CompanionModuleItemsFiltersAndCounts(benchmark::State& state) {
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
    const QList<brivel::CompanionPanelItem> ofOne = cm::ofService(p, boxes.first().serviceId);
    for (const auto f : cm::packageFilters()) counted += cm::countOf(ofOne, f);
    for (const auto f : cm::commentFilters()) counted += cm::countOf(c, f);
    for (const auto& item : c) counted += cm::matchesCommentSearch(item, QStringLiteral("1110")) ? 1 : 0;
    benchmark::DoNotOptimize(counted);
  }
}
BENCHMARK(BM_CompanionModuleItemsFiltersAndCounts)->Arg(1000)->Unit(benchmark::kMillisecond);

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
