// The operator desk's list work once the rows are read: merging three reserve states of 1,000
// items each (a third of the ids in two states) and sorting them newest first, and the status,
// time and search filters over 5,000 items.
#include <benchmark/benchmark.h>

#include <QCoreApplication>

#include "app/core/utils/dates.h"
#include "app/features/operator/data/operator_repository.h"
#include "app/features/operator/presentation/view_models/operator_dashboard_view_model.h"

namespace {

const QDate kToday(2024, 5, 10);

QList<brivel::OperatorReserveItem> itemsOf(int count, qint64 firstId) {
  QList<brivel::OperatorReserveItem> items;
  items.reserve(count);
  const QDateTime base(kToday, QTime(9, 0), Qt::OffsetFromUTC, brivel::kTehranOffsetSeconds);
  for (int i = 0; i < count; ++i) {
    brivel::OperatorReserveItem item;
    item.id = firstId + i;
    item.petName = QStringLiteral("پت %1").arg(i);
    item.bookerName = QStringLiteral("مشتری %1").arg(i % 97);
    item.bookerMobile = QStringLiteral("0912%1").arg(1000000 + i);
    item.serviceName = i % 2 ? QStringLiteral("ویزیت عمومی") : QStringLiteral("واکسیناسیون");
    item.mode = i % 3 == 0 ? brivel::CompanionReservationMode::online : brivel::CompanionReservationMode::center;
    if (i % 10) item.reserveDate = base.addSecs(qint64(i % 900 - 450) * 3600);
    if (i % 4) {
      // As the reader leaves it: the text and its reading.
      item.createdAt = base.addSecs(-qint64(i) * 600);
      item.createDate = item.createdAt->toString(Qt::ISODate);
    }
    item.isCompleted = i % 5 == 0;
    item.operatorDetail = i % 7 == 0 ? QStringLiteral("گزارش") : QString();
    items.append(item);
  }
  return items;
}

void BM_MergeAndSortThreeStatesOf1000(benchmark::State& state) {
  const QList<QList<brivel::OperatorReserveItem>> states{itemsOf(1000, 1), itemsOf(1000, 700), itemsOf(1000, 1400)};
  QList<brivel::OperatorReserveItem> merged;
  for (auto _ : state) {
    // The lists are handed over, as the load hands them; making them and freeing the last
    // answer are not the merge's work.
    state.PauseTiming();
    merged.clear();
    QList<QList<brivel::OperatorReserveItem>> given = states;
    for (auto& list : given) list.detach();
    state.ResumeTiming();
    merged = brivel::mergeReserveStates(std::move(given));
    benchmark::DoNotOptimize(merged);
    state.PauseTiming();
    given.clear();
    state.ResumeTiming();
  }
}

// The status and time filters with a search, and the mode filter ordered by date.
void BM_FilteredItemsOf5000(benchmark::State& state) {
  const QList<brivel::OperatorReserveItem> items = itemsOf(5000, 1);
  const bool searching = state.range(0) != 0;
  for (auto _ : state) {
    if (searching) benchmark::DoNotOptimize(brivel::filterOperatorReserves(items, 1, 0, 3, QStringLiteral("مشتری 4"), kToday));
    else benchmark::DoNotOptimize(brivel::filterOperatorReserves(items, 0, 38, 1, QString(), kToday));
  }
}

BENCHMARK(BM_MergeAndSortThreeStatesOf1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FilteredItemsOf5000)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
