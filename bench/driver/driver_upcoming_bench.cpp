// The upcoming trips page with 30 cards in its reserve tab, offscreen: the stand-in's trips are
// replaced by 10 offers and 20 accepted reserves of the driver (two of them within the hour).
// Prints the time from the page's making to its first painted frame with the cards, the memory the
// page added (resident set) and the widgets it holds, then the same for a reload, which rebuilds
// the cards. The cards' maps are web views made as each card comes on screen; `--maps on` makes
// them (a display with OpenGL is needed: run under xvfb-run), otherwise their slots stay empty.
//
//   bench_driver_upcoming [--maps on|off] [--theme light|dark] [--size WxH]
#include <QApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonArray>
#include <QJsonObject>

#include <cstdio>

#include "app/core/platform/geolocation.h"
#include "app/features/driver/data/driver_repository.h"
#include "app/features/driver/presentation/pages/driver_upcoming_trips_page.h"
#include "app/features/driver/presentation/view_models/driver_session_state.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"
#include "bench/support/signed_in_backend.h"
#include "tests/support/manual_clock.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

constexpr int kOffers = 10;
constexpr int kAccepted = 20;

class FixedGeolocation final : public Geolocation {
 public:
  bool isServiceEnabled() override { return true; }
  GeolocationPermission permission() override { return GeolocationPermission::Granted; }
  QCoro::Task<GeolocationPermission> requestPermission() override { co_return GeolocationPermission::Granted; }
  QCoro::Task<GeoPosition> currentPosition(std::chrono::milliseconds) override { co_return GeoPosition{35.7601, 51.4102}; }
};

QString tehranWallClock(qint64 ms) { return QDateTime::fromMSecsSinceEpoch(ms, Qt::OffsetFromUTC, 12600).toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }

QJsonObject upcomingTrip(int i, qint64 nowMs) {
  const bool offer = i < kOffers;
  // Two accepted trips start within the hour; the rest over the coming days.
  const qint64 startMs = !offer && i < kOffers + 2 ? nowMs + (20 + 15 * i) * 60 * 1000 : nowMs + qint64(1 + i % 9) * 24 * 3600 * 1000;
  QJsonObject trip{
      {"id", 300000 + i},
      {"tripStatusId", offer ? 75 : 76},
      {"progressStageId", 0},
      {"price", 150000 + i * 5000},
      {"distanceMeter", 6200 + i * 40},
      {"roundTrip", i % 4 == 0},
      {"tripStartDateTime", tehranWallClock(startMs)},
      {"scheduledDepartureAt", tehranWallClock(startMs)},
      {"createDate", tehranWallClock(nowMs - 3600 * 1000)},
      {"origin", QJsonObject{{"x", 51.389 + i * 0.001}, {"y", 35.705}}},
      {"destination", QJsonObject{{"x", 51.445}, {"y", 35.78 - i * 0.001}}},
      {"fromAddress", QStringLiteral("تهران، خیابان آزادی، پلاک ") + QString::number(10 + i)},
      {"toAddress", QStringLiteral("پانسیون مهر، خیابان شریعتی")},
      {"user", QJsonObject{{"fullName", QStringLiteral("نیلوفر کاظمی")}, {"mobile", QStringLiteral("09120000015")}}},
      {"tripPets", QJsonArray{QJsonObject{{"userPet", QJsonObject{{"id", 3001}, {"name", QStringLiteral("پشمک")}}}}}},
  };
  if (i % 2 == 0)
    trip.insert("pansionReserveId", 9000 + i);
  else
    trip.insert("schoolReserveId", 7200 + i);
  if (offer)
    trip.insert("_offeredTo", QJsonArray{401});
  else
    trip.insert("driverId", 401);
  return trip;
}

double residentMiB() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
  return 0;
}

int cardsShown(const QWidget& page) {
  int shown = 0;
  for (const QWidget* card : page.findChildren<QWidget*>(QStringLiteral("driverUpcomingCard")))
    if (card->isVisibleTo(&page)) ++shown;
  return shown;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  bool maps = false;
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments(), [&](const QString& name, const QString& value) {
    if (name == QLatin1String("--maps")) maps = value == QLatin1String("on");
  });
  const bench::BenchLook look(options.light());

  bench::SignedInBackend signedIn(QStringLiteral("driver"));
  if (!signedIn.started()) return 1;
  const qint64 nowMs = signedIn.backend.nowMs();
  QList<QJsonObject> trips;
  for (int i = 0; i < kOffers + kAccepted; ++i) trips.append(upcomingTrip(i, nowMs));
  signedIn.backend.store().replace(QStringLiteral("driver_trips"), trips);

  test::ManualClock clock;
  clock.setNow(QDateTime::fromMSecsSinceEpoch(nowMs));
  FixedGeolocation geolocation;
  DriverReserveBadge badge(signedIn.tokens);
  DriverUpcomingTripsPageDeps deps;
  deps.viewModel = DriverUpcomingDeps{.repository = std::make_shared<DriverRepository>(
                                          signedIn.client->httpClient(), DriverRepositoryDeps{.clock = &clock, .fileHost = signedIn.backend.fileUrl()}),
                                      .geolocation = &geolocation,
                                      .clock = &clock,
                                      .timers = &clock,
                                      .badge = &badge};
  deps.maps = maps;

  QWidget window;
  window.resize(options.size);
  window.show();
  QApplication::processEvents();
  const double rssBefore = residentMiB();
  QElapsedTimer timer;
  timer.start();
  auto* page = new DriverUpcomingTripsPage(true, deps);
  bench::showAlone(window, options.size, page);
  test::waitUntil([&] { return !page->viewModel()->isLoading(); }, std::chrono::seconds(60));
  const double firstPaint = bench::paintedAfter(window, timer);
  const double rssAfter = residentMiB();
  const int cards = cardsShown(*page);
  const qsizetype widgets = page->findChildren<QWidget*>().size();

  // A reload as the 20 s timer makes one: the cards are built again, the maps kept.
  timer.restart();
  test::runTask(page->viewModel()->load(), std::chrono::seconds(60));
  const double reload = bench::paintedAfter(window, timer);
  QApplication::processEvents();
  const double rssReloaded = residentMiB();

  std::printf("upcoming trips, reserve tab, %d cards (%d offers, %d accepted), %dx%d, %s theme, maps %s\n\n", cards, kOffers, kAccepted,
              options.size.width(), options.size.height(), qPrintable(options.theme), maps ? "on" : "off");
  std::printf("  made, loaded and painted  %8.1f ms (stand-in back end on loopback)\n", firstPaint);
  std::printf("  resident memory added     %8.1f MiB (%.1f MiB after a reload)\n", rssAfter - rssBefore, rssReloaded - rssBefore);
  std::printf("  widgets held              %8lld\n", qlonglong(widgets));
  std::printf("  maps made                 %8d\n", page->mapsMade());
  std::printf("  reload to painted frame   %8.1f ms\n", reload);
  return cards == kOffers + kAccepted ? 0 : 1;
}
