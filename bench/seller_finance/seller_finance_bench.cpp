// The seller's finance load as the page waits for it: assembling the dashboard's data from a
// finance summary of 5,000 order rows (the stand-in's seed rows, repeated with fresh ids, as the
// server would send them), alone and with decoding the recorded body. Goal: 10 ms for the
// assembly in a release build. Run: bench_seller_finance [benchmark flags].
#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

#include "app/features/finance/data/finance_repository.h"

namespace {

using namespace brivel;

// The recorded reply: {"isSuccess": true, "data": {"storeId", totals, "financeProductOrders"}}.
const QByteArray& recordedBody(int rows) {
  static QByteArray body;
  if (!body.isEmpty()) return body;
  QFile seed(QStringLiteral(BRIVEL_SEED_DIR "/finance_stores.json"));
  if (!seed.open(QIODevice::ReadOnly)) {
    std::fprintf(stderr, "cannot read %s\n", qPrintable(seed.fileName()));
    std::abort();
  }
  const QJsonArray seedRows =
      QJsonDocument::fromJson(seed.readAll()).array().first().toObject().value(QStringLiteral("financeProductOrders")).toArray();
  QJsonArray orders;
  for (int i = 0; i < rows; ++i) {
    QJsonObject row = seedRows[i % seedRows.size()].toObject();
    row.insert(QStringLiteral("productOrderId"), 100000 + i);
    row.insert(QStringLiteral("orderCode"), QStringLiteral("BR-%1").arg(100000 + i));
    orders.append(row);
  }
  const QJsonObject data{{QStringLiteral("storeId"), 501},
                         {QStringLiteral("totalStoreShare"), 2483000.0 * rows / 6},
                         {QStringLiteral("totalSiteShare"), 487500.0 * rows / 6},
                         {QStringLiteral("financeProductOrders"), orders}};
  body = QJsonDocument(QJsonObject{{QStringLiteral("isSuccess"), true}, {QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
  return body;
}

FinanceLoadParts partsOf(const QByteArray& body) {
  FinanceLoadParts parts;
  parts.summary = QJsonDocument::fromJson(body).object().value(QStringLiteral("data")).toObject();
  parts.payable = QJsonObject{{QStringLiteral("totalStoreShare"), 744000}};
  parts.settled = QJsonObject{{QStringLiteral("totalStoreShare"), 1739000}};
  return parts;
}

void SellerFinanceAssembly(benchmark::State& state) {
  const FinanceLoadParts parts = partsOf(recordedBody(int(state.range(0))));
  for (auto _ : state) benchmark::DoNotOptimize(FinanceRepository::assemble(parts));
  state.counters["rows"] = double(state.range(0));
}
BENCHMARK(SellerFinanceAssembly)->Arg(5000)->Unit(benchmark::kMillisecond);

void SellerFinanceDecodeAndAssembly(benchmark::State& state) {
  const QByteArray& body = recordedBody(int(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(FinanceRepository::assemble(partsOf(body)));
  state.counters["bytes"] = double(body.size());
}
BENCHMARK(SellerFinanceDecodeAndAssembly)->Arg(5000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
