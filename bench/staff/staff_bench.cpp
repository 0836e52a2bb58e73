// The staff desk's work once the rows are read: 2,000 entrusted reserves of two roles merged and
// sorted newest first, and the dashboard's sets and 30-day chart over them (goal: under 5 ms).
#include <benchmark/benchmark.h>

#include <QJsonObject>
#include <QTimeZone>

#include "app/features/staff/domain/staff_board.h"
#include "app/features/staff/domain/staff_reserve.h"

namespace {

using namespace brivel;

const QDateTime kNow(QDate(2026, 12, 19), QTime(12, 0), QTimeZone(12600));

QList<StaffReserve> rowsOf(StaffKind kind, int count, qint64 firstId) {
  QList<StaffReserve> out;
  out.reserve(count);
  for (int i = 0; i < count; ++i) {
    QJsonObject row{{"id", firstId + i},
                    {"status", i % 5 == 0 ? 2 : 1},
                    {"ownerDecision", i % 4 == 0 ? 1 : 0},
                    {"mode", i % 3 == 0 ? 37 : 38},
                    {"bookerName", QStringLiteral("مشتری %1").arg(i % 97)},
                    {"reserveCode", QStringLiteral("S-%1").arg(firstId + i)}};
    if (i % 50) row.insert(QStringLiteral("doDate"), kNow.addSecs(qint64(i % 1440 - 1200) * 1800).toString(Qt::ISODate));
    out.append(StaffReserve::fromJson(kind, row));
  }
  return out;
}

void MergeAndSort(benchmark::State& state) {
  const QList<StaffReserve> clinic = rowsOf(StaffKind::clinic, 1000, 1);
  const QList<StaffReserve> groomer = rowsOf(StaffKind::groomer, 1000, 5001);
  for (auto _ : state) {
    QList<StaffReserve> all = clinic;
    all.append(groomer);
    sortStaffReserves(all);
    benchmark::DoNotOptimize(all.constData());
  }
}
BENCHMARK(MergeAndSort)->Unit(benchmark::kMillisecond);

void DashboardSets(benchmark::State& state) {
  QList<StaffReserve> all = rowsOf(StaffKind::clinic, 1000, 1);
  all.append(rowsOf(StaffKind::coach, 1000, 5001));
  sortStaffReserves(all);
  for (auto _ : state) {
    const StaffDashboardSets sets = staffDashboardSets(all, kNow);
    const QList<double> counts = staffDailyCounts(sets.all, kNow);
    const StaffOnlineGroups online = staffOnlineGroups(all, kNow);
    benchmark::DoNotOptimize(counts.constData());
    benchmark::DoNotOptimize(online.aheadCount);
  }
}
BENCHMARK(DashboardSets)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
