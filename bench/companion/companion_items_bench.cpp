// The centre dashboard's hot path: one answer of 1,000 reserve rows read with the collection
// reader, then every row built into its item.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/features/companion/domain/companion_json.h"
#include "app/features/companion/domain/companion_panel_items.h"

namespace {

// The values cycle with the row number so that rows differ: states run from 30 to 33, types from
// 37 to 39, and days from 01 to 28, row 28 being back at 01. The total is three times the rows, as
// if the answer were one page of a longer list.
QJsonValue companionBenchAnswer(int rows) {
  QJsonArray list;
  for (int i = 0; i < rows; ++i) {
    list.append(QJsonObject{
        {"id", 5000 + i},
        {"stateId", 30 + i % 4},
        {"price", 350000 + i},
        {"paymentPrice", 350000},
        {"reserveDate", QStringLiteral("2026-12-%1T10:30:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
        {"companionAssistanceTypeId", 37 + i % 3},
        {"userPets", QJsonArray{QJsonObject{{"name", QStringLiteral("پاپی")}, {"picture", QJsonObject{{"url", "/p/1.png"}}}}}},
        {"booker", QJsonObject{{"fullName", QStringLiteral("نگار احمدی")}, {"mobile", "09121110001"}, {"picture", QJsonObject{{"id", 8002}}}}},
        {"companionAssistance", QJsonObject{{"id", 11}, {"assistance", QJsonObject{{"name", QStringLiteral("آرایش و شستشو")}}}}},
        {"companionAssistancePackages", QJsonArray{QJsonObject{{"name", QStringLiteral("شستشوی کامل")}}}},
        {"companionAssistanceUser", QJsonObject{{"user", QJsonObject{{"fullName", QStringLiteral("سارا کریمی")}}}}},
    });
  }
  // Decoded as the client decodes an answer.
  const QByteArray bytes = QJsonDocument(QJsonObject{{"data", QJsonObject{{"list", list}, {"totalCount", rows * 3}}}}).toJson();
  return QJsonDocument::fromJson(bytes).object();
}

void BM_CompanionReserveRowsToItems(benchmark::State& state) {
  // Made once before the loop, so writing and parsing the JSON text stay out of the measured time.
  const QJsonValue answer = companionBenchAnswer(int(state.range(0)));
  for (auto _ : state) {
    const brivel::CompanionRawCollection rows = brivel::companion_json::collection(answer);
    QList<brivel::CompanionPanelItem> items;
    // Reserved in one go, so that growing the list does not blur the cost of building the items.
    items.reserve(rows.items.size());
    for (const QJsonObject& row : rows.items) items.append(brivel::companion_items::toItem(brivel::CompanionModule::reserves, row));
    benchmark::DoNotOptimize(items);
  }
}
// The argument is the row count that state.range(0) reads.
BENCHMARK(BM_CompanionReserveRowsToItems)->Arg(1000)->Unit(benchmark::kMillisecond);

// Reads the same answer without building items; what the benchmark above takes beyond this is
// roughly the cost of toItem and of filling the list.
void BM_CompanionCollectionOnly(benchmark::State& state) {
  const QJsonValue answer = companionBenchAnswer(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(brivel::companion_json::collection(answer));
}
BENCHMARK(BM_CompanionCollectionOnly)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
