// The discount-code readers on the most a listing reads: fifty pages of 100 codes, the stand-in's
// seeded codes in turn, each page read as the repository reads it (goal: under 5 ms in a release
// build).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

#include "app/features/rebates/data/venue_rebate_repository.h"

namespace {

QList<QJsonObject> fiftyPages() {
  QFile file(QStringLiteral(BRIVEL_REBATE_SEED));
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
  if (rows.isEmpty()) std::abort();
  QList<QJsonObject> pages;
  for (int p = 0; p < 50; ++p) {
    QJsonArray list;
    for (int i = 0; i < 100; ++i) {
      QJsonObject code = rows[(p * 100 + i) % rows.size()].toObject();
      code.insert(QStringLiteral("id"), p * 100 + i + 1);
      list.append(code);
    }
    pages.append(QJsonObject{{"list", list}, {"totalCount", 5000}});
  }
  return pages;
}

void Read5000Codes(benchmark::State& state) {
  const QList<QJsonObject> pages = fiftyPages();
  qsizetype read = 0;
  for (auto _ : state) {
    QList<brivel::VenueRebate> all;
    for (const QJsonObject& body : pages) all.append(brivel::VenueRebatePage::fromJson(body).codes);
    read = all.size();
    benchmark::DoNotOptimize(all.constData());
  }
  state.counters["codes"] = double(read);
}
BENCHMARK(Read5000Codes)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
