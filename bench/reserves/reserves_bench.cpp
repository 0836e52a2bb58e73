// Reading reserve completion data from decoded JSON: 1,000 reserve rows into a snapshot, a
// catalogue page of 1,000 packages, and 1,000 operator reserve rows (from the reply's bytes, as
// the operator's repository reads them, and from Qt's objects); the decoding of the same replies
// is measured beside them.
#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>

#include "app/core/reserves/data/operator_pet_records.h"
#include "app/core/reserves/data/reserve_completion_repository.h"
#include "app/core/status/code_status.h"
#include "app/core/utils/json_bytes.h"
#include "app/features/operator/domain/operator_records.h"

namespace {

using brivel::ReserveCompletionRepository;

// Every picture shape a reserve row may carry, in turn.
QJsonValue pictureShape(int i) {
  // The remainder picks one of six shapes; for i = 8 it is 2, an object whose path is
  // files/p/8.webp.
  switch (i % 6) {
    case 0: return QStringLiteral("/StaticFile/packages/%1.png").arg(i);
    case 1: return QJsonObject{{QStringLiteral("url"), QStringLiteral("https://cdn.example.test/p/%1.jpg").arg(i)}};
    case 2: return QJsonObject{{QStringLiteral("path"), QStringLiteral("files/p/%1.webp").arg(i)}};
    case 3: return QJsonObject{{QStringLiteral("filePath"), QStringLiteral("p/%1.png").arg(i)}};
    case 4: return QJsonValue::Null;
    // An object with neither an address nor a path: a picture is present, yet there is nothing in
    // it to load.
    default: return QJsonObject{{QStringLiteral("id"), i}};
  }
}

// Builds the reply once as compact bytes, in the envelope that dataOf opens again: isSuccess
// beside data, with the rows under items. The decoding benchmark uses the bytes and the snapshot
// benchmark the decoded data, so both figures are about the same rows.
QByteArray reserveRowsReply() {
  QJsonArray items;
  for (int i = 0; i < 1000; ++i) {
    // The 20 services repeat through the rows, so rows 3 and 23 both have serviceId 503. Prices
    // carry a half, 150003.5 for row 3, which a reader using whole numbers would lose. Only rows
    // whose index divides by 3 have an online amount above zero.
    QJsonObject row{{QStringLiteral("packageId"), 1000 + i},
                    {QStringLiteral("packageName"), QStringLiteral("پکیج شمارهٔ %1").arg(i)},
                    {QStringLiteral("price"), 150000.5 + i},
                    {QStringLiteral("onlineAmount"), i % 3 == 0 ? 50000 : 0},
                    {QStringLiteral("serviceId"), 500 + i % 20},
                    {QStringLiteral("serviceName"), QStringLiteral("خدمت %1").arg(i % 20)}};
    // Odd rows keep the picture in the row and even rows inside a package object. As 6 is even,
    // the parity also fixes the shapes: flat pictures are only shapes 1, 3 and 5, nested ones only
    // 0, 2 and 4.
    if (i % 2) row.insert(QStringLiteral("packagePicture"), pictureShape(i));
    else row.insert(QStringLiteral("package"), QJsonObject{{QStringLiteral("picture"), pictureShape(i)}});
    // Three rows in four hold the service picture flat, the fourth nests it under another key. The
    // shifted index gives it another shape than the package's picture: row 4 has package shape 4,
    // null, and service shape 0, a plain path.
    if (i % 4) row.insert(QStringLiteral("servicePicture"), pictureShape(i + 1));
    else row.insert(QStringLiteral("service"), QJsonObject{{QStringLiteral("assistancePicture"), pictureShape(i + 2)}});
    items.append(row);
  }
  const QJsonObject data{{QStringLiteral("basePrice"), 1000000}, {QStringLiteral("onlineAmount"), 200000},
                         {QStringLiteral("doneDate"), QStringLiteral("0001-01-01T00:00:00")}, {QStringLiteral("items"), items}};
  return QJsonDocument(QJsonObject{{QStringLiteral("isSuccess"), true}, {QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

// Makes 100 services of 10 packages each, so the list that is paged has 100 entries while the
// reader has 1,000 packages to return.
QByteArray cataloguePageReply() {
  QJsonArray services;
  for (int s = 0; s < 100; ++s) {
    QJsonArray packages;
    for (int p = 0; p < 10; ++p) {
      // Numbers the packages across all services, from 0 to 999: service 12, package 3 gives 123,
      // and the stored id is one more, 124, so no id is zero.
      const int id = s * 10 + p;
      // Each 17th package is inactive and, below, each 9th service is not approved. The benchmark
      // still expects all 1,000 packages back, so the reader must keep these and not filter them
      // out.
      QJsonObject package{{QStringLiteral("id"), id + 1},
                          {QStringLiteral("name"), QStringLiteral("پکیج %1").arg(id)},
                          {QStringLiteral("price"), 90000 + id},
                          {QStringLiteral("active"), id % 17 != 0},
                          {QStringLiteral("description"), QStringLiteral("شرح پکیج")},
                          {QStringLiteral("picture"), pictureShape(id)},
                          {QStringLiteral("types"), QJsonArray{QJsonObject{{QStringLiteral("mode"), 38}, {QStringLiteral("price"), 100000},
                                                                           {QStringLiteral("dailyPrice"), 50000}, {QStringLiteral("stayDays"), 3}},
                                                               QJsonObject{{QStringLiteral("mode"), 39}, {QStringLiteral("price"), 120000}}}}};
      // Only a third of the packages name pet sizes; the others lack the key altogether, so the
      // reader's sizes argument meets both cases.
      if (id % 3 == 0) package.insert(QStringLiteral("petSizes"), QJsonArray{QStringLiteral("S"), QStringLiteral("M")});
      packages.append(package);
    }
    services.append(QJsonObject{{QStringLiteral("id"), s + 1}, {QStringLiteral("assistanceName"), QStringLiteral("خدمت %1").arg(s)},
                                {QStringLiteral("active"), true}, {QStringLiteral("approved"), s % 9 != 0},
                                {QStringLiteral("assistancePicture"), pictureShape(s)}, {QStringLiteral("packages"), packages}});
  }
  // The total counts services, the entries of list, not the packages inside them.
  const QJsonObject data{{QStringLiteral("list"), services}, {QStringLiteral("totalCount"), 100}};
  return QJsonDocument(QJsonObject{{QStringLiteral("isSuccess"), true}, {QStringLiteral("data"), data}}).toJson(QJsonDocument::Compact);
}

// Unlike the other two replies, each row here has the same shape; only ids, codes, picture paths
// and the type id change. The figures therefore show the cost of a full row, not of a mix.
QByteArray operatorRowsReply() {
  QJsonArray list;
  for (int i = 0; i < 1000; ++i) {
    // The values differ in form on purpose of coverage: packagePrice is a number but paymentPrice
    // is text, and startTime has a one-digit hour, 9:05, where endTime has two. The pet sits one
    // level down, under userPet, and the service name two levels down, under companionAssistance
    // and assistance.
    list.append(QJsonObject{
        {QStringLiteral("id"), 9000 + i},
        {QStringLiteral("reserveCode"), QStringLiteral("OP-%1").arg(i)},
        {QStringLiteral("doDate"), QStringLiteral("2024-05-01T10:30:00")},
        {QStringLiteral("createDate"), QStringLiteral("2024-04-28T08:00:00")},
        {QStringLiteral("companionAssistanceTypeId"), i % 2 ? 38 : 37},
        {QStringLiteral("statusId"), 2},
        {QStringLiteral("packagePrice"), 300000},
        {QStringLiteral("paymentPrice"), QStringLiteral("100000")},
        {QStringLiteral("userPets"), QJsonArray{QJsonObject{{QStringLiteral("userPet"),
                                                            QJsonObject{{QStringLiteral("id"), 3000 + i}, {QStringLiteral("name"), QStringLiteral("پاپی")},
                                                                        {QStringLiteral("isMale"), true}, {QStringLiteral("birthday"), QStringLiteral("2021-03-21")},
                                                                        {QStringLiteral("pet"), QJsonObject{{QStringLiteral("name"), QStringLiteral("سگ")}}},
                                                                        {QStringLiteral("picture"), QJsonObject{{QStringLiteral("url"), QStringLiteral("/p/%1.png").arg(i)}}}}}}}},
        {QStringLiteral("user"), QJsonObject{{QStringLiteral("fullName"), QStringLiteral("مریم رضایی")}, {QStringLiteral("mobile"), QStringLiteral("09120000105")},
                                             {QStringLiteral("pictureUrl"), QStringLiteral("/u/%1.png").arg(i)}}},
        {QStringLiteral("companionAssistance"), QJsonObject{{QStringLiteral("assistance"), QJsonObject{{QStringLiteral("name"), QStringLiteral("ویزیت")},
                                                                                                       {QStringLiteral("imageUrl"), QStringLiteral("/s.png")}}}}},
        {QStringLiteral("companionAssistancePackages"), QJsonArray{QJsonObject{{QStringLiteral("name"), QStringLiteral("ویزیت عمومی")},
                                                                               {QStringLiteral("price"), 300000}, {QStringLiteral("imageUrl"), QStringLiteral("/k.png")}}}},
        {QStringLiteral("startTime"), QStringLiteral("9:05")},
        {QStringLiteral("endTime"), QStringLiteral("10:00")},
    });
  }
  return QJsonDocument(QJsonObject{{QStringLiteral("isSuccess"), true}, {QStringLiteral("data"), QJsonObject{{QStringLiteral("list"), list}}}})
      .toJson(QJsonDocument::Compact);
}

// Bytes that don't parse give a null document and, through it, an empty object rather than an
// error. A broken reply would thus look like a very fast read, which the row counts checked in the
// loops below reveal.
QJsonObject dataOf(const QByteArray& bytes) { return QJsonDocument::fromJson(bytes).object().value(QStringLiteral("data")).toObject(); }

void BM_DecodeReserveRows(benchmark::State& state) {
  const QByteArray bytes = reserveRowsReply();
  for (auto _ : state) benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
  // The total over all iterations lets the library print a rate in bytes per second, which stays
  // comparable when the reply grows.
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_SnapshotOf1000Rows(benchmark::State& state) {
  // Building and decoding the reply happen before the loop, so the time is that of snapshotOf
  // alone; add the figure of BM_DecodeReserveRows for the whole way from bytes to snapshot.
  const QJsonObject data = dataOf(reserveRowsReply());
  for (auto _ : state) {
    const brivel::ReserveCompletionSnapshot snapshot = ReserveCompletionRepository::snapshotOf(data);
    // A reader that drops rows would look faster, so a wrong count marks the benchmark as failed
    // with this text.
    if (snapshot.items().size() != 1000) state.SkipWithError("rows lost");
    benchmark::DoNotOptimize(snapshot);
  }
}

void BM_DecodeCataloguePage(benchmark::State& state) {
  const QByteArray bytes = cataloguePageReply();
  for (auto _ : state) benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

void BM_CataloguePageOf1000Packages(benchmark::State& state) {
  const QJsonObject data = dataOf(cataloguePageReply());
  const QStringList sizes{QStringLiteral("S")};
  for (auto _ : state) {
    // Finding the rows is inside the timed expression. The mode 38 matches the first of the two
    // types each package carries, priced 100000 with a daily price of 50000; the second type has
    // mode 39.
    const auto packages = ReserveCompletionRepository::servicePackages(brivel::ReserveKind::coach, ReserveCompletionRepository::rows(data), 38, sizes);
    // The count is of packages, flattened out of their 100 services.
    if (packages.size() != 1000) state.SkipWithError("packages lost");
    benchmark::DoNotOptimize(packages);
  }
}

void BM_DecodeOperatorRows(benchmark::State& state) {
  const QByteArray bytes = operatorRowsReply();
  for (auto _ : state) benchmark::DoNotOptimize(QJsonDocument::fromJson(bytes));
  state.SetBytesProcessed(state.iterations() * bytes.size());
}

// The operator's 1,000 reserve rows as the repository reads them (the goal's figure): from the
// reply's bytes, the list found, each row's paid rule and its record with its look-up sources
// (the look-ups themselves go to the back end and are left out).
void BM_OperatorReserveItems1000(benchmark::State& state) {
  const QByteArray bytes = operatorRowsReply();
  for (auto _ : state) {
    const std::optional<brivel::JsonBytesDocument> doc = brivel::JsonBytesDocument::parse(bytes);
    // Taking the value out of doc needs a parse that succeeded, which holds for these bytes
    // because QJsonDocument wrote them.
    const brivel::JsonBytesArray rows = brivel::operatorPageRows(*doc);
    QList<brivel::OperatorReserveItem> items;
    // Room for one item per row is taken at once, so the list doesn't grow step by step inside the
    // timed loop.
    items.reserve(rows.size());
    for (const brivel::JsonBytesValue& row : rows) {
      if (!row.isObject()) continue;
      brivel::OperatorReserveSources sources;
      // readPaid gets the list itself and adds the record there, so nothing is appended here. On
      // false the row is passed over, and the count after the loop shows if that happened to a
      // row. The sources start new for each row, so no value is carried over from the row before.
      if (!brivel::OperatorReserveItem::readPaid(row.toObject(), sources, items)) continue;
      // The sources are otherwise unused here; this keeps the compiler from removing the work that
      // fills them.
      benchmark::DoNotOptimize(sources.slotId);
    }
    if (items.size() != 1000) state.SkipWithError("rows lost");
    benchmark::DoNotOptimize(items);
  }
}

// The records alone from rows already decoded into Qt's objects (the decoding left out), as the
// repository read them before it read the bytes.
void BM_OperatorReserveItemsFromQtObjects1000(benchmark::State& state) {
  // The list is decoded once, ahead of the loop. To compare with the reading from bytes, which
  // parses in each iteration, add the figure of BM_DecodeOperatorRows.
  const QJsonArray list = dataOf(operatorRowsReply()).value(QStringLiteral("list")).toArray();
  for (auto _ : state) {
    QList<brivel::OperatorReserveItem> items;
    items.reserve(list.size());
    // Each entry gives exactly one record, whatever it holds, so there is no count to check
    // afterwards.
    for (const QJsonValue& row : list) items.append(brivel::OperatorReserveItem::fromRow(row.toObject()));
    benchmark::DoNotOptimize(items);
  }
}

// The records alone from the bytes (the decoding included): no paid rule, no sources.
void BM_OperatorReserveItemsFromBytes1000(benchmark::State& state) {
  const QByteArray bytes = operatorRowsReply();
  for (auto _ : state) {
    const std::optional<brivel::JsonBytesDocument> doc = brivel::JsonBytesDocument::parse(bytes);
    // Walks to the list by its two keys instead of through operatorPageRows; with the paid rule
    // and the sources left out as well, the gap to BM_OperatorReserveItems1000 is the cost of
    // those steps.
    const brivel::JsonBytesArray list = doc->object().value("data").toObject().value("list").toArray();
    QList<brivel::OperatorReserveItem> items;
    items.reserve(list.size());
    for (const brivel::JsonBytesValue& row : list) items.append(brivel::OperatorReserveItem::fromRow(row.toObject()));
    if (items.size() != 1000) state.SkipWithError("rows lost");
    benchmark::DoNotOptimize(items);
  }
}

// Benchmarks run in the order they are registered, so each decoding figure is printed just ahead
// of the readers of the same reply. Keep a new reader next to its decoder.
BENCHMARK(BM_DecodeReserveRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SnapshotOf1000Rows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeCataloguePage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CataloguePageOf1000Packages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeOperatorRows)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OperatorReserveItems1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OperatorReserveItemsFromQtObjects1000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OperatorReserveItemsFromBytes1000)->Unit(benchmark::kMillisecond);

}  // namespace

// A main written out, not the library's macro, because the Qt application object has to exist
// before the benchmarks run and outlive them. QCoreApplication keeps a reference to argc, so both
// arguments must stay valid until it is gone. Initialize then takes the library's own flags out of
// them, which is why it comes before the run. Benchmarks registered by other source files linked
// into the program run from here too.
int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
