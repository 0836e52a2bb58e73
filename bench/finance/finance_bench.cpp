// The finance screen's hot paths over long ledgers: the time window, the monthly summary and the
// CSV of 10,000 transactions, and a refresh (setData) of a shown dashboard of 1,000, which should
// fit in one 16 ms frame. Run offscreen: bench_finance [benchmark flags].
#include <benchmark/benchmark.h>

#include <QApplication>

#include "app/core/finance/finance_ledger.h"
#include "app/core/finance/samples/finance_samples.h"
#include "app/core/finance/widgets/finance_dashboard.h"
#include "app/core/finance/widgets/finance_ledger_section.h"
#include "app/core/motion/motion_clock.h"

namespace {

using namespace brivel;

const QDateTime& now() {
  static const QDateTime at(QDate(2025, 3, 10), QTime(12, 0));
  return at;
}

void WindowFilter(benchmark::State& state) {
  const QList<FinanceTransaction> items = samples::generatedTransactions(int(state.range(0)), now());
  for (auto _ : state) benchmark::DoNotOptimize(filterLedger(items, FinancePeriod::quarter, FinanceFilter::payable, now()));
}
BENCHMARK(WindowFilter)->Arg(10000)->Unit(benchmark::kMillisecond);

void MonthlySummary(benchmark::State& state) {
  const QList<FinanceTransaction> items = samples::generatedTransactions(int(state.range(0)), now());
  const QList<int> all = filterLedger(items, FinancePeriod::all, FinanceFilter::all, now());
  for (auto _ : state) benchmark::DoNotOptimize(monthlySummary(items, all));
}
BENCHMARK(MonthlySummary)->Arg(10000)->Unit(benchmark::kMillisecond);

void LedgerCsv(benchmark::State& state) {
  const QList<FinanceTransaction> items = samples::generatedTransactions(int(state.range(0)), now());
  const QList<int> all = filterLedger(items, FinancePeriod::all, FinanceFilter::all, now());
  for (auto _ : state) benchmark::DoNotOptimize(ledgerCsv(items, all, FinanceLabels::seller));
}
BENCHMARK(LedgerCsv)->Arg(10000)->Unit(benchmark::kMillisecond);

// A refresh of a dashboard on screen: every section updated in place, events of the new layout
// processed. `showAll` 1 has the ledger's "show all" on.
void SetData(benchmark::State& state) {
  FinanceData data = samples::financeSettling(now());
  data.transactions = samples::generatedTransactions(int(state.range(0)), now());
  FinanceDashboard dashboard(FinanceLabels::seller, data, {});
  dashboard.resize(1280, 720);
  dashboard.show();
  QCoreApplication::processEvents();
  if (state.range(1) != 0) dashboard.ledger()->setShowAll(true);
  QCoreApplication::processEvents();
  int flip = 0;
  for (auto _ : state) {
    data.transactions.first().providerShare += ++flip % 2 ? 1 : -1;
    data.totalIncome += 1;
    dashboard.setData(data);
    QCoreApplication::processEvents();
  }
}
BENCHMARK(SetData)->Args({1000, 0})->Args({1000, 1})->ArgNames({"transactions", "showAll"})->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
