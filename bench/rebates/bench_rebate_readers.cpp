// The discount-code readers on the most a listing reads: fifty pages of 100 codes, the stand-in's
// seeded codes in turn, each page read as the repository reads it (goal: under 5 ms in a release
// build).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

#include "app/core/utils/json_bytes.h"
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

// Every page read in turn by `read`, its codes added to the listing as the repository adds them.
template <typename Pages, typename Read>
void readAll(benchmark::State& state, const Pages& pages, Read read) {
  qsizetype count = 0;
  for (auto _ : state) {
    QList<brivel::VenueRebate> all;
    for (const auto& page : pages) read(page, all);
    count = all.size();
    benchmark::DoNotOptimize(all.constData());
  }
  state.counters["codes"] = double(count);
}

QList<QByteArray> fiftyReplies() {
  QList<QByteArray> replies;
  for (const QJsonObject& body : fiftyPages()) replies.append(QJsonDocument(body).toJson(QJsonDocument::Compact));
  return replies;
}

void Read5000Codes(benchmark::State& state) {
  readAll(state, fiftyPages(), [](const QJsonObject& body, QList<brivel::VenueRebate>& all) { brivel::VenueRebatePage::addTo(all, QJsonValue(body)); });
}
BENCHMARK(Read5000Codes)->Unit(benchmark::kMillisecond);

// The same pages as the replies' bytes, read as the repository reads them now: the decoding of
// each reply is in the time, as it is not above.
void Read5000CodesFromBytes(benchmark::State& state) {
  readAll(state, fiftyReplies(), [](const QByteArray& bytes, QList<brivel::VenueRebate>& all) {
    if (const std::optional<brivel::JsonBytesDocument> page = brivel::JsonBytesDocument::parse(bytes)) brivel::VenueRebatePage::addTo(all, page->root());
  });
}
BENCHMARK(Read5000CodesFromBytes)->Unit(benchmark::kMillisecond);

// The old path with Qt's decoding counted, to compare with the one above.
void Read5000CodesDecodedByQt(benchmark::State& state) {
  readAll(state, fiftyReplies(), [](const QByteArray& bytes, QList<brivel::VenueRebate>& all) {
    brivel::VenueRebatePage::addTo(all, QJsonValue(QJsonDocument::fromJson(bytes).object()));
  });
}
BENCHMARK(Read5000CodesDecodedByQt)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
