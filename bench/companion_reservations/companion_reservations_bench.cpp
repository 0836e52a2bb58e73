// The centre's reservations: 100 reserves, each with two packages, two pets and pictures (by
// address and by id), read by the pure reader alone, then loaded through the repository over
// loopback (a cold repository asks each picture id once; a warm one asks nothing), then shown as
// the page's lazy card grid in a 1280×720 window until it has painted. Prints the median and
// worst of each over the rounds; also the main thread's processor time of the grid.
//
//   bench_companion_reservations [--rounds N] [--grid-only]
//
// --grid-only reads the reserves once and then only builds and paints the grid each round (for a
// profile of the grid alone: perf record, callgrind).
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QVBoxLayout>

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "app/core/design/app_fonts.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/reserves/presentation/display/reservation_card.h"
#include "app/core/theme/app_theme.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_page.h"
#include "app/features/companion/data/companion_reservations_repository.h"
#include "app/features/companion/domain/companion_reservation_reader.h"
#include "app/features/companion/presentation/companion_reservation_display.h"
#include "backend/dev_backend.h"
#include "bench/support/signed_in_backend.h"
#include "backend/faults.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

double benchThreadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double benchMedian(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

QJsonObject benchPicture(int i) {
  // Addresses and the three seeded picture ids, mixed.
  if (i % 3 == 0) return QJsonObject{{"url", QStringLiteral("/StaticFile/pets/%1.png").arg(i)}};
  return QJsonObject{{"id", 8001 + i % 3}};
}

QJsonArray benchReserves() {
  QJsonArray list;
  for (int i = 0; i < 100; ++i) {
    QJsonArray packages;
    QJsonArray pets;
    for (int k = 0; k < 2; ++k) {
      packages.append(QJsonObject{{"id", 2000 + i * 2 + k}, {"name", QStringLiteral("پکیج %1").arg(k)}, {"price", "150,000"}, {"picture", benchPicture(i + k)}});
      pets.append(QJsonObject{{"id", 6000 + i * 2 + k}, {"name", QStringLiteral("پت %1").arg(i)}, {"isMale", k == 0}, {"pet", QJsonObject{{"name", "سگ"}}},
                              {"petBreed", QJsonObject{{"name", "پودل"}}}, {"weight", 4.5}, {"picture", benchPicture(i + k + 1)}});
    }
    list.append(QJsonObject{
        {"id", 5000 + i},
        {"reserveCode", QStringLiteral("BR-%1").arg(5000 + i)},
        {"stateId", 31 + i % 3},
        {"isReserved", true},
        {"companionAssistanceTypeId", 38},
        {"doDate", QStringLiteral("2025-03-%1T00:00:00").arg(1 + i % 28, 2, 10, QLatin1Char('0'))},
        {"companionTime", QJsonObject{{"id", 1}, {"startTime", "09:00"}, {"endTime", "10:00"}}},
        {"packagePrice", "300,000"},
        {"paymentPrice", 100000},
        {"booker", QJsonObject{{"fullName", QStringLiteral("مشتری %1").arg(i)}, {"mobile", "09120000000"}, {"picture", benchPicture(i + 2)}}},
        {"companionAssistance", QJsonObject{{"assistance", QJsonObject{{"name", "آرایش و شستشو"}, {"picture", benchPicture(i)}}}}},
        {"companionAssistancePackages", packages},
        {"userPets", pets},
    });
  }
  return list;
}

// Apart, so that a profile can take this step alone (callgrind --toggle-collect=*buildAndPaintGrid*).
[[gnu::noinline]] AppCardGrid* buildAndPaintGrid(QWidget& window, const QList<CompanionReservation>& read) {
  window.resize(1280, 720);
  auto* layout = new QVBoxLayout(&window);
  layout->setContentsMargins(0, 0, 0, 0);
  const QList<CompanionReservation> visible = companionVisibleReservations(read, CompanionReservationKind::all, CompanionReservationFilter::all);
  // As the page makes them: inside the grid they stand in.
  auto grid = std::make_shared<AppCardGrid*>(nullptr);
  auto* cards = new AppCardGrid(int(visible.size()), [visible, grid](QWidget*, int index) -> QWidget* {
    return new ReservationCard(companionReservationCardArgs(visible.value(index)), *grid);
  });
  *grid = cards;
  layout->addWidget(new AppPage({cards}));
  window.show();
  window.repaint();
  QApplication::processEvents();
  return cards;
}

// Cards that show any part of themselves in the window.
int cardsInSight(const QWidget& window, const AppCardGrid& grid) {
  int n = 0;
  for (int i = 0; i < grid.count(); ++i) {
    const QWidget* view = grid.cardView(i);
    if (view && view->isVisible() && QRect(view->mapTo(&window, QPoint()), view->size()).intersects(window.rect())) ++n;
  }
  return n;
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  int rounds = 20;
  bool gridOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (qstrcmp(argv[i], "--rounds") == 0 && i + 1 < argc) rounds = std::max(1, atoi(argv[++i]));
    if (qstrcmp(argv[i], "--grid-only") == 0) gridOnly = true;
  }
  loadAppFonts();
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
  app.setStyleSheet(AppTheme::build(false).styleSheet);

  bench::SignedInBackend signedIn(QStringLiteral("companion"));
  if (!signedIn.started()) return 1;
  backend::DevBackend& backend = signedIn.backend;
  DioClient& client = *signedIn.client;

  const QJsonArray rows = benchReserves();
  const QJsonObject body{{"isSuccess", true}, {"data", QJsonObject{{"list", rows}, {"totalCount", rows.size()}}}};

  std::vector<double> pure, cold, warm, grid, gridCpu;
  int built = 0;
  int inSight = 0;
  QList<CompanionReservation> read;
  for (int r = 0; r < rounds; ++r) {
    QElapsedTimer t;
    if (!gridOnly || r == 0) {
      t.start();
      QList<CompanionReservation> items;
      for (const QJsonValue& row : rows) items.append(readCompanionReservation(row.toObject(), {}));
      pure.push_back(t.nsecsElapsed() / 1e6);

      backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), CompanionReservationsRepository::kReservePath, 200, body, 2));
      CompanionReservationsRepository repository(client.httpClient());
      t.restart();
      read = test::runTask(repository.load()).items;
      cold.push_back(t.nsecsElapsed() / 1e6);
      t.restart();
      test::runTask(repository.load());
      warm.push_back(t.nsecsElapsed() / 1e6);
    }
    // What the loads' event loops left (their watchers to delete, late answers) and the last
    // window's leftovers are theirs, not the grid's: done before the grid's step is timed.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();

    t.start();
    const double cpuStart = benchThreadCpuMs();
    QWidget window;
    const AppCardGrid* cards = buildAndPaintGrid(window, read);
    grid.push_back(t.nsecsElapsed() / 1e6);
    gridCpu.push_back(benchThreadCpuMs() - cpuStart);
    built = cards->cardViewCount();
    inSight = cardsInSight(window, *cards);
  }
  const int pictures = [&] {
    int n = 0;
    for (const auto& e : backend.requestLog())
      if (e.path.startsWith(QLatin1String("/api/Common/Picture/"))) ++n;
    return n;
  }();
  std::printf("100 reserves (2 packages, 2 pets, pictures by address and id), %d rounds:\n", rounds);
  std::printf("  pure reader: median %.2f ms, worst %.2f ms\n", benchMedian(pure), *std::max_element(pure.begin(), pure.end()));
  std::printf("  repository load, cold (one request per picture id): median %.2f ms, worst %.2f ms\n", benchMedian(cold), *std::max_element(cold.begin(), cold.end()));
  std::printf("  repository load, warm: median %.2f ms, worst %.2f ms\n", benchMedian(warm), *std::max_element(warm.begin(), warm.end()));
  std::printf("  card grid built and painted at 1280x720: median %.2f ms (main-thread CPU %.2f ms), worst %.2f ms\n", benchMedian(grid),
              benchMedian(gridCpu), *std::max_element(grid.begin(), grid.end()));
  std::printf("  cards built for the first frame: %d, of them in sight: %d\n", built, inSight);
  std::printf("  picture requests in all: %d (%d per cold load)\n", pictures, rounds ? pictures / rounds : 0);
  return 0;
}
