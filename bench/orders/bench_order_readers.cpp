// The order readers on one list answer of 1,000 orders, the stand-in's seeded shapes in turn
// (flat, stores embedded, buyers nested five deep, garbled names, capitalised keys): the page
// read, the unpaid ones taken out, as "/orders" and the shell badge read it (goal: under 20 ms
// in a release build).
#include <benchmark/benchmark.h>

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>

#include <cstdlib>

#include "app/features/orders/data/product_order_repository.h"

namespace {

QJsonObject thousandOrders() {
  QFile file(QStringLiteral(BRIVEL_ORDER_SEED));
  if (!file.open(QIODevice::ReadOnly)) std::abort();
  const QJsonArray rows = QJsonDocument::fromJson(file.readAll()).array();
  if (rows.isEmpty()) std::abort();
  QJsonArray list;
  for (int i = 0; i < 1000; ++i) {
    QJsonObject order = rows[i % rows.size()].toObject().value(QStringLiteral("order")).toObject();
    order.insert(QStringLiteral("id"), QString::number(100000 + i));
    list.append(order);
  }
  return QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"list", list}, {"totalCount", 1000}, {"pageIndex", 1}, {"pageSize", 1000}}}};
}

void Parse1000MixedOrders(benchmark::State& state) {
  const QJsonObject body = thousandOrders();
  qsizetype kept = 0;
  for (auto _ : state) {
    const brivel::ProductOrderListResponse page = brivel::ProductOrderRepository::paidPage(body);
    kept = page.orders.size();
    benchmark::DoNotOptimize(page.orders.constData());
  }
  state.counters["paid"] = double(kept);
}
BENCHMARK(Parse1000MixedOrders)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
