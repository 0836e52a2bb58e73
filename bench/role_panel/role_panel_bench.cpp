// The role panels' hot paths: one answer of 1,000 mixed reserve rows of one role read with
// RoleReserve::fromJson, decoded and from its bytes (states, modes, boardings, trips, pickups, lines, pets), and the
// dashboard's urgent list, figures and the finance page's data over 5,000 reserves. Goal: at
// most 5 ms each.
#include <benchmark/benchmark.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include "app/core/utils/json_bytes.h"
#include "app/features/role_panel/domain/role_dashboard.h"
#include "app/features/role_panel/domain/role_records.h"
#include "app/features/role_panel/domain/role_reserve_list.h"

namespace {

using namespace brivel;

// The owner, service and package keys come from the descriptor, so one generator serves each role.
// The rest depends on i alone, with no clock or random source, and the different divisors spread
// the states over many combinations.
QJsonArray roleBenchRows(const RolePanelDescriptor& d, int rows) {
  QJsonArray list;
  for (int i = 0; i < rows; ++i) {
    // Row 0 has a null doDate, mode as an object with id 37, status 0, an owner decision and a
    // cancellation. Row 1 has doDate 2026-12-11, mode 39 as a plain number, status 2 and neither
    // of those. Price is text with separators, paymentPrice plain text, the other amounts numbers.
    // They agree with each other: 300000 online plus 1450000 at the venue is 1750000, as is
    // 1500000 plus 250000 for the two shares.
    QJsonObject row{
        {"id", 9000 + i},
        {d.ownerKey, 1},
        {"reserveCode", QStringLiteral("R-%1").arg(9000 + i)},
        {"doDate", i % 17 == 0 ? QJsonValue() : QJsonValue(QStringLiteral("2026-12-%1T10:30:00").arg(10 + i % 18))},
        {"endDate", i % 3 == 0 ? QStringLiteral("2026-12-28T12:00:00Z") : QStringLiteral("2026-12-20T11:00:00+03:30")},
        {"mode", i % 4 == 0 ? QJsonValue(QJsonObject{{"id", 37}}) : QJsonValue(38 + i % 2)},
        {"isHomeService", i % 5 == 0},
        {"pickupRequested", i % 6 == 0},
        {"status", i % 7 == 0 ? 0 : 1 + i % 2},
        {"ownerDecision", i % 3 == 0 ? 1 : 0},
        {"isCancel", i % 11 == 0},
        {"ownerApprovalDeadline", "2026-12-18T10:00:00"},
        {"paidDate", "2026-12-01T09:00:00"},
        {"createDate", "2026-11-30T09:00:00"},
        {"completedAt", "0001-01-01T00:00:00"},
        {"doneDate", "2026-12-20T12:00:00"},
        {"bookerName", QStringLiteral("سارا محمدی")},
        {"bookerMobile", "09121110001"},
        {"booker", QJsonObject{{"email", "a@b.ir"}, {"picture", QJsonObject{{"url", "/p/1.png"}}}}},
        {"userPet", QJsonObject{{"id", 3001}, {"name", QStringLiteral("پاپی")}}},
        {"price", "1,750,000"},
        {"onlineAmount", 300000},
        {"payAtVenue", 1450000},
        {"paymentPrice", "300000"},
        {"providerShare", 1500000},
        {"siteShare", 250000},
        {"commissionPercent", 12.5},
        {"permitted", i % 2 == 0},
        {"assigneeUserId", i % 9},
        {"assigneeName", QStringLiteral("رضا")},
    };
    // These rows have an odd index, so their mode is 38 + 1 = 39; daily prices never land on
    // another mode.
    if (i % 4 == 1) {
      row.insert("dailyPrice", 150000);
      row.insert("stayDays", 5);
    }
    // Rows 2, 10, 18 and so on carry a trip. Their index is even but not a multiple of 4, so they
    // have mode 38 and no daily price.
    if (i % 8 == 2) row.insert("petVolanTrip", QJsonObject{{"price", 90000}, {"isPaid", true}, {"driverName", QStringLiteral("علی")}});
    // Nine rows in ten have two lines, the second without service or package ids and with status 3
    // in each third row. Each tenth row has no items and names its service in the row itself, so
    // the reader has to handle both.
    if (i % 10 != 0) {
      row.insert("items", QJsonArray{QJsonObject{{"serviceName", QStringLiteral("معاینه")}, {"packageName", QStringLiteral("ویزیت")},
                                                 {"packagePrice", 300000}, {d.serviceKey, 501}, {d.packageKey, 1101},
                                                 {"packagePictureUrl", "/StaticFile/packages/1101.png"}},
                                     QJsonObject{{"serviceName", QStringLiteral("واکسن")}, {"packageName", QStringLiteral("سالانه")},
                                                 {"packagePrice", 150000}, {"status", i % 3 == 0 ? 3 : 1}}});
    } else {
      row.insert("serviceName", QStringLiteral("حمام"));
      row.insert(d.serviceKey, 7);
    }
    list.append(row);
  }
  // Decoded as the client decodes an answer.
  return QJsonDocument::fromJson(QJsonDocument(list).toJson()).array();
}

void ReserveRows(benchmark::State& state) {
  // The benchmark's argument is an index into rolePanels(), so that list must hold at least three
  // roles for the range registered below.
  const RolePanelDescriptor& d = *rolePanels()[int(state.range(0))];
  const QJsonArray rows = roleBenchRows(d, 1000);
  for (auto _ : state) {
    QList<RoleReserve> reserves;
    reserves.reserve(rows.size());
    for (const QJsonValue& row : rows) reserves.append(RoleReserve::fromJson(d, row.toObject()));
    benchmark::DoNotOptimize(reserves.data());
  }
  // The label prints the role's noun beside the bare index, so the three result lines can be told
  // apart.
  state.SetLabel(d.noun.toStdString());
}
// Both ends count, so this registers the arguments 0, 1 and 2.
BENCHMARK(ReserveRows)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The same rows as the repository reads them: from the reply's bytes (the envelope and the list
// found, every row read), through the byte reader.
void ReserveRowsFromBytes(benchmark::State& state) {
  const RolePanelDescriptor& d = *rolePanels()[int(state.range(0))];
  // Built before the loop and written compactly, so neither making the rows nor extra white space
  // enters the time.
  const QByteArray bytes =
      QJsonDocument(QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"list", roleBenchRows(d, 1000)}}}}).toJson(QJsonDocument::Compact);
  for (auto _ : state) {
    const std::optional<JsonBytesDocument> doc = JsonBytesDocument::parse(bytes);
    // Each iteration parses afresh and walks from the envelope to the list, so unlike ReserveRows
    // this figure includes the decoding.
    const JsonBytesArray rows = doc->object().value("data").toObject().value("list").toArray();
    QList<RoleReserve> reserves;
    reserves.reserve(rows.size());
    for (const JsonBytesValue& row : rows) reserves.append(RoleReserve::fromJson(d, row.toObject()));
    if (reserves.size() != 1000) state.SkipWithError("rows lost");
    benchmark::DoNotOptimize(reserves.data());
  }
  state.SetLabel(d.noun.toStdString());
}
BENCHMARK(ReserveRowsFromBytes)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

void UrgentOfFiveThousand(benchmark::State& state) {
  const RolePanelDescriptor& d = *rolePanels()[int(state.range(0))];
  RoleDashboardData data;
  // Only the address is stored. The descriptor belongs to rolePanels(), not to this function, so
  // it must stay alive as long as data is used.
  data.descriptor = &d;
  // The array is a temporary that the range loop keeps alive to its end; reading the rows is setup
  // and not timed.
  for (const QJsonValue& row : roleBenchRows(d, 5000)) data.reserves.append(RoleReserve::fromJson(d, row.toObject()));
  for (auto _ : state) {
    const QList<RoleReserve> urgent = data.urgent();
    benchmark::DoNotOptimize(urgent.size());
  }
  state.SetLabel(d.noun.toStdString());
}
BENCHMARK(UrgentOfFiveThousand)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The reserves page's build over 5,000 reserves: chip counts, today's list, the urgent section
// and the listed ones under a filter. Goal: at most 5 ms.
void ReservesPageListsOfFiveThousand(benchmark::State& state) {
  const RolePanelDescriptor& d = *rolePanels()[int(state.range(0))];
  QList<RoleReserve> reserves;
  for (const QJsonValue& row : roleBenchRows(d, 5000)) reserves.append(RoleReserve::fromJson(d, row.toObject()));
  // Sorted once ahead of the loop, so the figure covers deriving the lists but not the ordering.
  sortReservesNewestFirst(reserves);
  // The offset of 12600 seconds is 3 hours 30 minutes, the +03:30 in the rows' endDate. The day
  // lies within the doDate range of 10 to 27 December: rows with i % 18 equal to 9 fall on the
  // 19th, such as row 9, except where doDate is null, as in row 153.
  const QDateTime now(QDate(2026, 12, 19), QTime(12, 0), Qt::OffsetFromUTC, 12600);
  for (auto _ : state) {
    const RoleReserveLists lists = deriveReserveLists(d, reserves, RoleReserveFilter::waiting, false, now, now.date());
    // The summary is made from the today list just derived, so it has to come second, and gets the
    // same now.
    const RoleTodaySummaryData summary = todaySummary(lists.today, now);
    benchmark::DoNotOptimize(lists.listed.size() + summary.total);
  }
  state.SetLabel(d.noun.toStdString());
}
BENCHMARK(ReservesPageListsOfFiveThousand)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The dashboard's money and count figures with the 30 daily slots over 5,000 reserves. Goal: at
// most 5 ms.
void DashboardFiguresOfFiveThousand(benchmark::State& state) {
  const RolePanelDescriptor& d = *rolePanels()[int(state.range(0))];
  RoleDashboardData data;
  data.descriptor = &d;
  for (const QJsonValue& row : roleBenchRows(d, 5000)) data.reserves.append(RoleReserve::fromJson(d, row.toObject()));
  for (auto _ : state) {
    // The day is fixed to the one the page benchmark uses, so the figures don't change with the
    // date of the run.
    const RoleDashboardFigures figures = data.figures(QDate(2026, 12, 19));
    benchmark::DoNotOptimize(figures.totalIncome + figures.todayCount);
  }
  state.SetLabel(d.noun.toStdString());
}
BENCHMARK(DashboardFiguresOfFiveThousand)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

// The income tab's data (sums, order, one ledger row per done reserve) over 5,000 reserves.
// Goal: at most 5 ms.
void FinanceFromFiveThousand(benchmark::State& state) {
  const RolePanelDescriptor& d = *rolePanels()[int(state.range(0))];
  QList<RoleReserve> reserves;
  // The reserves stay in the order they were generated, not sorted first as for the page, so the
  // ordering is part of the time.
  for (const QJsonValue& row : roleBenchRows(d, 5000)) reserves.append(RoleReserve::fromJson(d, row.toObject()));
  for (auto _ : state) {
    const FinanceData data = financeFromReserves(d, reserves);
    benchmark::DoNotOptimize(data.transactions.size());
  }
  state.SetLabel(d.noun.toStdString());
}
BENCHMARK(FinanceFromFiveThousand)->DenseRange(0, 2)->Unit(benchmark::kMillisecond);

}  // namespace

// Supplies main and runs the six benchmarks for three roles each, 18 results in all;
// --benchmark_filter picks some by name.
BENCHMARK_MAIN();
