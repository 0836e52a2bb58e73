// The boarding reserves' hot path: one decoded answer of 1,000 rows read with the collection
// reader, every row read into its reserve (status derived, unpaid ones dropped), then the page's
// chip counts over the six filters.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/features/companion/domain/companion_pansion_data.h"

namespace {

// Builds one synthetic answer and hands it to two benchmarks: one times reading the collection and
// turning rows into items, the other times only the filter matching over items prepared
// beforehand. Flags follow the row index with periods 5, 7, 11 and 13, which share no factor, so
// the states overlap in many combinations. Row 0 is daycare, unreserved, cancelled and
// owner-decided all at once.
QJsonValue pansionBenchAnswer(int rows) {
  QJsonArray list;
  for (int i = 0; i < rows; ++i) {
    const bool daycare = i % 5 == 0;
    QJsonObject row{
        {"id", 8000 + i},
        {"pansionId", 1 + i % 2},
        {"pansion", QJsonObject{{"id", 1 + i % 2}, {"name", QStringLiteral("پانسیون حیوانات خانگی آرامش")}}},
        {"booker", QJsonObject{{"fullName", QStringLiteral("سارا محمدی")}, {"mobile", "09121110001"}, {"picture", QJsonObject{{"url", "/p/1.png"}}}}},
        {"userPetId", 3001},
        {"userPet", QJsonObject{{"id", 3001}, {"name", QStringLiteral("پاپی")}, {"breed", QStringLiteral("پامرانین")}}},
        {"price", 900000 + i},
        {"paymentPrice", "700000"},
        {"walletPrice", 200000},
        {"discount", 0},
        {"isReserved", i % 7 != 0},
        {"isCancel", i % 11 == 0},
        {"statusId", 46 + i % 3},
        {"ownerDecision", i % 13 == 0 ? 1 : 0},
        {"ownerApprovalDeadline", "2026-12-18T10:00:00"},
        {"reserveCode", QStringLiteral("PN-%1").arg(8000 + i)},
    };
    // The two booking kinds carry different date keys: every fifth row gets a day with start and
    // end times, the others a from/to range. In 1,000 rows that is 200 against 800.
    if (daycare) {
      row.insert("schoolCreateDate", "2026-12-20T00:00:00");
      row.insert("startTime", "09:00");
      row.insert("endTime", "13:00");
    } else {
      row.insert("fromDate", "2026-12-20T14:00:00");
      row.insert("toDate", "2026-12-22T12:00:00");
    }
    list.append(row);
  }
  // Decoded as the client decodes an answer.
  const QByteArray bytes = QJsonDocument(QJsonObject{{"data", QJsonObject{{"list", list}, {"totalCount", rows}}}}).toJson();
  // Going through text and back makes the benchmarks read values produced by the JSON parser, not
  // the ones assembled above.
  return QJsonDocument::fromJson(bytes).object();
}

void BM_PansionReserveRows(benchmark::State& state) {
  // Built before the loop, so generating and parsing the JSON stay out of the measured time.
  const QJsonValue answer = pansionBenchAnswer(int(state.range(0)));
  for (auto _ : state) {
    const brivel::pansion_json::Collection rows = brivel::pansion_json::collection(answer);
    QList<brivel::PansionReserveItem> items;
    items.reserve(rows.items.size());
    for (const QJsonObject& row : rows.items) {
      brivel::PansionReserveItem item = brivel::PansionReserveItem::fromJson(row);
      if (!item.hiddenFromList()) items.append(std::move(item));
    }
    benchmark::DoNotOptimize(items);
  }
}
BENCHMARK(BM_PansionReserveRows)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_PansionFilterCounts(benchmark::State& state) {
  const brivel::pansion_json::Collection rows = brivel::pansion_json::collection(pansionBenchAnswer(int(state.range(0))));
  QList<brivel::PansionReserveItem> items;
  // Nothing is filtered by hiddenFromList() here, so the counts run over all rows, unlike the list
  // built in the benchmark above.
  for (const QJsonObject& row : rows.items) items.append(brivel::PansionReserveItem::fromJson(row));
  for (auto _ : state) {
    // The filter's enum value is the index, so values must stay within 0 to 5; a new filter needs
    // a larger array. Zeroed on each pass so that counts don't add up across iterations.
    int counts[6] = {};
    for (const brivel::PansionReserveItem& item : items)
      for (brivel::PansionReserveFilter filter : brivel::pansionReserveFilters()) counts[int(filter)] += brivel::pansionReserveMatches(filter, item) ? 1 : 0;
    benchmark::DoNotOptimize(counts);
  }
}
BENCHMARK(BM_PansionFilterCounts)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
