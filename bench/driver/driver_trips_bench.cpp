// The dashboard's trip list at its largest: a reply of 500 trips in the shapes the back end
// sends (nested and flat points, numbers as text, pets and stops), whose passengers and pets name
// 100 pictures between them by id. Each round reads the reply with a new repository, so every
// picture is looked up again over loopback from the stand-in back end, once per id. The stand-in
// serves from a thread of its own, so the main thread's processor time is the panel's work alone.
// Prints the median and worst round (wall, main thread and whole process), the reader alone, the
// look-ups per round, and each thread's time on a processor and waiting for one (the kernel's
// schedstat), which shows which thread bounds the wall. Every look-up reads the session, as every
// request does: from an in-memory store, or with `--store keyring` from the platform's (run it on
// a session bus with an unlocked keyring, as scripts/test does; a service name of its own keeps
// the user's session). The stand-in is reached over TLS, as the real hosts are (a certificate made
// for the run and trusted by this process alone), or with `--transport plain` over plain HTTP.
//
// `--timeline` adds one round after the measured ones and prints when each look-up passed each
// stage (made, session read, handed to Qt, sent as the reply thread hears of it, read and
// answered by the stand-in, finished, resumed), in ms from the round's start.
//
// The stand-in reads and writes its connections on three threads of its own, as a server does on
// more than one core (its handlers stay on its one thread); `--serving-threads 1` serves all on one.
//
//   bench_driver [--rounds N] [--store memory|keyring] [--transport tls|plain] [--timeline] [--serving-threads N]
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>

#include <chrono>
#include <mutex>

#include <algorithm>
#include <array>
#include <cstdio>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include "app/features/driver/data/driver_repository.h"
#include "app/features/driver/domain/driver_trip_reader.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/http/http_trace.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/platform/keychain_secure_store.h"
#include "app/core/provider_acting/provider_acting.h"
#include "backend/dev_backend.h"
#include "backend/http/http_server.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/loopback_tls.h"
#include "tests/support/task_runner.h"

// Under callgrind (--separate-threads=yes) each measured part is a dump of its own: "list-read"
// (the rounds over the network) and "reader" (the reader alone). Nothing outside valgrind.
#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define BRIVEL_BENCH_PART_BEGIN() CALLGRIND_ZERO_STATS
#define BRIVEL_BENCH_PART_END(name) CALLGRIND_DUMP_STATS_AT(name)
#else
#define BRIVEL_BENCH_PART_BEGIN()
#define BRIVEL_BENCH_PART_END(name)
#endif

namespace {

using namespace brivel;

constexpr int kTrips = 500;
constexpr int kPictures = 100;
constexpr qint64 kFirstPicture = 880000;

QJsonObject benchTrip(int i) {
  const qint64 passengerPicture = kFirstPicture + (i % kPictures);
  const qint64 petPicture = kFirstPicture + ((i * 7 + 3) % kPictures);
  QJsonObject pet{{"userPetId", 5000 + i},
                  {"userPet", QJsonObject{{"id", 5000 + i}, {"name", QStringLiteral("پشمک")}, {"petBreed", QJsonObject{{"name", QStringLiteral("پرشین")}}},
                                          {"pet", QJsonObject{{"name", QStringLiteral("گربه")}}}, {"isMale", i % 2 == 0}, {"pictureId", petPicture}}}};
  QJsonObject trip{
      {"id", 100000 + i},
      {"tripStatusId", i % 3 == 0 ? QJsonValue(QStringLiteral("75")) : QJsonValue(75)},
      {"progressStageId", 0},
      {"price", i % 4 == 0 ? QJsonValue(QStringLiteral("185000")) : QJsonValue(185000 + i)},
      {"distanceMeter", 6200},
      {"createDate", QStringLiteral("2026-12-18T10:55:00")},
      {"scheduledDepartureAt", i % 5 == 0 ? QStringLiteral("2026-12-20T08:30:00") : QStringLiteral("0001-01-01T00:00:00")},
      {"user", QJsonObject{{"fullName", QStringLiteral("نیلوفر کاظمی")}, {"mobile", QStringLiteral("09120000015")}, {"pictureId", passengerPicture}}},
      {"tripPets", QJsonArray{pet}},
      {"tripOptions", QJsonArray{QJsonObject{{"price", 30000}, {"tripOption", QJsonObject{{"name", QStringLiteral("باکس حمل")}}}}}},
      {"tripStops", QJsonArray{QJsonObject{{"address", QStringLiteral("داروخانه دامپزشکی مهر")}}}},
      {"basePrice", 155000},
      {"driverShare", 148000},
  };
  if (i % 2 == 0) {
    trip.insert("origin", QJsonObject{{"x", 51.4105}, {"y", 35.7575}});
    trip.insert("destination", QJsonObject{{"x", 51.4372}, {"y", 35.7219}});
    trip.insert("fromAddress", QStringLiteral("تهران، ونک، خیابان ملاصدرا"));
    trip.insert("toAddress", QStringLiteral("تهران، خیابان شریعتی"));
  } else {
    trip.insert("originLat", QStringLiteral("35.7010"));
    trip.insert("originLng", QStringLiteral("51.3890"));
    trip.insert("destinationLat", 35.6961);
    trip.insert("destinationLng", 51.4231);
    trip.insert("originAddress", QStringLiteral("تهران، میدان انقلاب"));
    trip.insert("destinationAddress", QStringLiteral("تهران، پانسیون"));
  }
  if (i % 10 == 0) trip.insert("pansionReserveId", 9000 + i);
  return trip;
}

double cpuMs(clockid_t clock) {
  timespec now{};
  clock_gettime(clock, &now);
  return double(now.tv_sec) * 1e3 + double(now.tv_nsec) / 1e6;
}

// Runs `work` on the stand-in's thread and waits for it.
template <typename Work>
void onServer(backend::DevBackend& backend, Work work) {
  QMetaObject::invokeMethod(&backend, work, Qt::BlockingQueuedConnection);
}

// Each thread's time on a processor and waiting for one, in ns (Linux's schedstat), by thread id.
struct ThreadTimes {
  std::string name;
  double runNs = 0;
  double waitNs = 0;
};
std::map<int, ThreadTimes> threadTimes() {
  std::map<int, ThreadTimes> times;
  const QDir tasks(QStringLiteral("/proc/self/task"));
  for (const QString& tid : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
    QFile stat(tasks.filePath(tid + QStringLiteral("/schedstat")));
    QFile comm(tasks.filePath(tid + QStringLiteral("/comm")));
    if (!stat.open(QIODevice::ReadOnly) || !comm.open(QIODevice::ReadOnly)) continue;
    const QList<QByteArray> fields = stat.readAll().simplified().split(' ');
    if (fields.size() < 2) continue;
    times[tid.toInt()] = {comm.readAll().trimmed().toStdString(), fields[0].toDouble(), fields[1].toDouble()};
  }
  return times;
}

// One round's stages, from every thread. Stages: the client's six, then the stand-in's two.
constexpr int kClientStages = 6;
constexpr int kStages = kClientStages + 2;
const char* const kStageNames[kStages] = {"made", "session", "handed", "sent", "finished", "resumed", "srv read", "srv answered"};
struct TraceEvent {
  int stage;
  QString path;
  std::chrono::steady_clock::time_point at;
  QString thread;
};
std::mutex traceMutex;
std::vector<TraceEvent> traceEvents;
void record(int stage, const QString& path) {
  if (!path.startsWith(QStringLiteral("/api/Common/Picture/"))) return;
  const auto at = std::chrono::steady_clock::now();
  const QString thread = QThread::currentThread()->objectName();
  const std::lock_guard lock(traceMutex);
  traceEvents.push_back({stage, path, at, thread});
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  int rounds = 30;
  const QStringList args = app.arguments();
  if (const qsizetype at = args.indexOf(QStringLiteral("--rounds")); at >= 0 && at + 1 < args.size()) rounds = std::max(1, args[at + 1].toInt());
  bool keyring = false;
  if (const qsizetype at = args.indexOf(QStringLiteral("--store")); at >= 0 && at + 1 < args.size()) keyring = args[at + 1] == QLatin1String("keyring");
  const bool timeline = args.contains(QStringLiteral("--timeline"));
  int servingThreads = 3;
  if (const qsizetype at = args.indexOf(QStringLiteral("--serving-threads")); at >= 0 && at + 1 < args.size()) servingThreads = std::max(1, args[at + 1].toInt());
  backend::HttpServer::setServingThreadsForNewServers(servingThreads);
  bool tls = true;
  if (const qsizetype at = args.indexOf(QStringLiteral("--transport")); at >= 0 && at + 1 < args.size()) tls = args[at + 1] != QLatin1String("plain");
  std::optional<test::ScopedLoopbackTls> loopbackTls;
  if (tls) {
    loopbackTls.emplace();
    if (!loopbackTls->isValid()) {
      std::fprintf(stderr, "no TLS for the stand-in: %s\n", qPrintable(loopbackTls->error()));
      return 1;
    }
  }

  QThread serverThread;
  serverThread.setObjectName(QStringLiteral("stand-in"));
  serverThread.start();
  auto* server = new backend::DevBackend;
  server->moveToThread(&serverThread);
  backend::DevBackend& backend = *server;
  bool listening = false;
  backend::TokenPair session;
  onServer(backend, [&] {
    listening = backend.start();
    for (int p = 0; p < kPictures; ++p)
      backend.store().insert(QStringLiteral("pictures"), QJsonObject{{"id", kFirstPicture + p}, {"url", QStringLiteral("/uploads/driver-bench-%1.jpg").arg(p)}});
    session = backend.issueTokens(QStringLiteral("driver"));
  });
  const auto stopServer = [&] {
    onServer(backend, [&] { delete server; });
    serverThread.quit();
    serverThread.wait();
  };
  if (!listening) {
    stopServer();
    return 1;
  }
  test::FakeSecureStore memory;
  KeychainSecureStore platform(QStringLiteral("pet.brivel.provider.bench"));
  AppSecureStorage secure{keyring ? static_cast<SecureStore&>(platform) : memory};
  TokenStorage tokens{secure};
  ProviderActing acting;
  DioClient client(backend.apiUrl(), tokens, acting);
  test::runTask(tokens.save(session.access, session.refresh));

  QJsonArray list;
  for (int i = 0; i < kTrips; ++i) list.append(benchTrip(i));
  const QJsonObject replyObject{{"isSuccess", true}, {"data", list}};
  const QJsonValue reply(replyObject);
  // The reply as the stand-in sends it: the repository reads the rows from these bytes.
  const QByteArray replyBytes = QJsonDocument(replyObject).toJson(QJsonDocument::Compact);

  // Warm the connections and the reader once.
  {
    DriverRepository warm(client.httpClient());
    test::runTask(warm.readTripList(reply, replyBytes), std::chrono::seconds(60));
  }

  std::vector<double> wall, mainCpu, cpu;
  qsizetype lookUps = -1;
  // Per thread name: time on a processor and waiting for one, summed over the rounds.
  std::map<std::string, ThreadTimes> perThread;
  std::map<std::string, std::vector<int>> tidsByName;
  BRIVEL_BENCH_PART_BEGIN();
  for (int r = 0; r < rounds; ++r) {
    onServer(backend, [&] { backend.clearRequestLog(); });
    DriverRepository repository(client.httpClient());
    QElapsedTimer timer;
    const double mainStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const double cpuStart = cpuMs(CLOCK_PROCESS_CPUTIME_ID);
    const std::map<int, ThreadTimes> threadsBefore = threadTimes();
    timer.start();
    const QList<DriverTrip> trips = test::runTask(repository.readTripList(reply, replyBytes), std::chrono::seconds(60));
    wall.push_back(double(timer.nsecsElapsed()) / 1e6);
    for (const auto& [tid, after] : threadTimes()) {
      const auto before = threadsBefore.find(tid);
      const ThreadTimes start = before != threadsBefore.end() ? before->second : ThreadTimes{};
      // Threads of one name (Qt's HTTP thread of each manager) each on a line; the pool's as one.
      std::string key = after.name;
      if (!key.starts_with("Thread (pooled)")) {
        std::vector<int>& named = tidsByName[key];
        if (std::find(named.begin(), named.end(), tid) == named.end()) named.push_back(tid);
        if (const auto nth = std::find(named.begin(), named.end(), tid) - named.begin() + 1; nth > 1) key += " #" + std::to_string(nth);
      }
      ThreadTimes& sum = perThread[tid == int(QCoreApplication::applicationPid()) ? std::string("main") : key];
      sum.runNs += after.runNs - start.runNs;
      sum.waitNs += after.waitNs - start.waitNs;
    }
    mainCpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - mainStart);
    cpu.push_back(cpuMs(CLOCK_PROCESS_CPUTIME_ID) - cpuStart);
    const qsizetype pictured = std::count_if(trips.begin(), trips.end(), [](const DriverTrip& trip) { return trip.passengerPictureUrl.has_value(); });
    if (trips.size() != kTrips || pictured != kTrips) {
      std::fprintf(stderr, "read %lld trips, %lld with a passenger picture\n", qlonglong(trips.size()), qlonglong(pictured));
      stopServer();
      return 1;
    }
    QList<backend::LoggedRequest> log;
    onServer(backend, [&] { log = backend.requestLog(); });
    lookUps = std::count_if(log.begin(), log.end(), [](const backend::LoggedRequest& entry) { return entry.path.startsWith(QStringLiteral("/api/Common/Picture/")); });
  }

  BRIVEL_BENCH_PART_END("list-read");

  if (timeline) {
    setHttpTraceHook([](HttpTraceStage stage, const QString& path) { record(int(stage), path); });
    backend::HttpServer::setTraceHook([](backend::HttpServer::TraceStage stage, const QString& path) { record(kClientStages + int(stage), path); });
    DriverRepository repository(client.httpClient());
    const auto start = std::chrono::steady_clock::now();
    const QList<DriverTrip> trips = test::runTask(repository.readTripList(reply, replyBytes), std::chrono::seconds(60));
    const double total = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    setHttpTraceHook(nullptr);
    backend::HttpServer::setTraceHook(nullptr);
    std::map<QString, std::array<double, kStages>> byPath;
    std::map<QString, QString> replyThreadOf;
    for (const TraceEvent& event : traceEvents) {
      auto [it, fresh] = byPath.try_emplace(event.path);
      if (fresh) it->second.fill(-1);
      it->second[event.stage] = std::chrono::duration<double, std::milli>(event.at - start).count();
      if (event.stage == int(HttpTraceStage::Handed)) replyThreadOf[event.path] = event.thread;
    }
    std::vector<std::pair<QString, std::array<double, kStages>>> rows(byPath.begin(), byPath.end());
    std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second[0] < b.second[0]; });
    // Columns in the order a request passes them.
    const int order[kStages] = {0, 1, 2, 3, 6, 7, 4, 5};
    std::printf("timeline of one round (%lld trips read, %.2f ms): each look-up's stages in ms from the start\n  %-28s", qlonglong(trips.size()), total, "picture");
    for (const int column : order) std::printf(" %9s", kStageNames[column]);
    std::printf("  reply thread\n");
    for (const auto& [path, at] : rows) {
      std::printf("  %-28s", qPrintable(path));
      for (const int column : order) std::printf(" %9.2f", at[column]);
      std::printf("  %s\n", qPrintable(replyThreadOf[path]));
    }
    std::printf("  hops, median / worst (ms):\n");
    for (int k = 1; k < kStages; ++k) {
      std::vector<double> spans;
      for (const auto& [path, at] : rows)
        if (at[order[k]] >= 0 && at[order[k - 1]] >= 0) spans.push_back(at[order[k]] - at[order[k - 1]]);
      if (!spans.empty())
        std::printf("    %-12s -> %-12s %7.2f / %7.2f\n", kStageNames[order[k - 1]], kStageNames[order[k]], median(spans), *std::max_element(spans.begin(), spans.end()));
    }
    std::printf("\n");
  }

  std::vector<double> readerCpu;
  BRIVEL_BENCH_PART_BEGIN();
  for (int r = 0; r < rounds; ++r) {
    const double cpuStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    const std::optional<JsonBytesDocument> document = JsonBytesDocument::parse(replyBytes);
    const QList<DriverTripDraft> drafts = readDriverTrips(driverTripListRows(document->root()));
    readerCpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart);
    if (drafts.size() != kTrips) {
      std::fprintf(stderr, "read %lld trips from the bytes\n", qlonglong(drafts.size()));
      stopServer();
      return 1;
    }
  }
  BRIVEL_BENCH_PART_END("reader");

  // For comparison: the same rows over Qt's objects, as a single trip is read.
  std::vector<double> qtReaderCpu;
  for (int r = 0; r < rounds; ++r) {
    const QList<QJsonObject> rows = driverTripListRows(reply);
    const double cpuStart = cpuMs(CLOCK_THREAD_CPUTIME_ID);
    QList<DriverTripDraft> drafts;
    drafts.reserve(rows.size());
    for (const QJsonObject& row : rows) drafts.append(readDriverTrip(row));
    qtReaderCpu.push_back(cpuMs(CLOCK_THREAD_CPUTIME_ID) - cpuStart);
  }

  std::printf("%d trips, %d shared picture ids, %d rounds (the stand-in back end on a thread of its own, serving on %d, over %s), session in the %s store\n\n",
              kTrips, kPictures, rounds, servingThreads, tls ? "TLS" : "plain HTTP", keyring ? "platform" : "in-memory");
  std::printf("  list read, wall                   median %7.2f ms  worst %7.2f ms\n", median(wall), *std::max_element(wall.begin(), wall.end()));
  std::printf("  list read, main thread processor  median %7.2f ms  worst %7.2f ms\n", median(mainCpu), *std::max_element(mainCpu.begin(), mainCpu.end()));
  std::printf("  list read, whole process          median %7.2f ms  (the stand-in and the network thread too)\n", median(cpu));
  std::printf("  reader alone (bytes), main thread median %7.2f ms  (the reply's %lld bytes checked and read)\n", median(readerCpu),
              qlonglong(replyBytes.size()));
  std::printf("  reader over Qt's objects          median %7.2f ms  (the rows already parsed)\n", median(qtReaderCpu));
  std::printf("  picture look-ups                  %lld per round\n", qlonglong(lookUps));
  std::printf("\n  each thread of the list read, mean a round: on a processor / waiting for one\n");
  for (const auto& [name, sum] : perThread)
    if (sum.runNs / rounds >= 2e5)
      std::printf("    %-28s %7.2f ms / %7.2f ms\n", name.c_str(), sum.runNs / rounds / 1e6, sum.waitNs / rounds / 1e6);
  stopServer();
  return 0;
}
