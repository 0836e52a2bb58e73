// The services page offscreen over the stand-in back end: clinic 2's 250 services, then 1,000,
// each loaded into the lazy card grid and scrolled from the top to the end, painting every step;
// and the week check over seven days of 50 ranges each. Prints the time to the first painted
// frame, the frame times while scrolling (median, 99th percentile, worst) and the check's time.
//
//   bench_role_services_scroll [--step PX] [--theme light|dark] [--size WxH]
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

#include "app/core/network/dio_client.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_page.h"
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_week.h"
#include "app/features/role_panel/presentation/role_services_page.h"
#include "backend/dev_backend.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"
#include "bench/support/signed_in_backend.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

// Services with two to four packages each, some awaiting approval, some without packages.
QByteArray servicesReply(int count) {
  QJsonArray list;
  for (int i = 0; i < count; ++i) {
    QJsonArray packages;
    // Every fifth service gets no packages, the others 2 + i % 3: service 3 has two, service 1
    // three, service 8 four. At most four per service keeps the ids apart, since each service has
    // a block of ten: service 8 uses 700080 to 700083. The third package, where there is one, is
    // inactive.
    for (int p = 0; p < (i % 5 == 0 ? 0 : 2 + i % 3); ++p)
      packages.append(QJsonObject{{"id", 700000 + i * 10 + p},
                                  {"name", QStringLiteral("پکیج %1").arg(p + 1)},
                                  {"price", 100000 + 5000 * p},
                                  {"active", p != 2},
                                  {"types", QJsonArray{QJsonObject{{"mode", 38}, {"price", 100000 + 5000 * p}}}}});
    // The cycles of 4, 7 and 6 are independent, so durations of 30, 45, 60 and 75 minutes mix with
    // inactive and unapproved services. A service carries an activation text exactly when it is
    // unapproved.
    list.append(QJsonObject{{"id", 600000 + i},
                            {"venueId", 2},
                            {"assistanceId", 90000 + i},
                            {"assistanceName", QStringLiteral("خدمت %1").arg(i + 1)},
                            {"durationMinutes", 30 + i % 4 * 15},
                            {"active", i % 7 != 0},
                            {"approved", i % 6 != 0},
                            {"activationValue", i % 6 == 0 ? QStringLiteral("توضیح را کامل کنید.") : QString()},
                            {"packages", packages}});
  }
  const QJsonObject data{{"list", list}, {"totalCount", count}};
  return QJsonDocument(QJsonObject{{"isSuccess", true}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Opens a fresh window, page and repository on each call, so the second list does not reuse the
// first one's widgets. Returns false when the grid does not hold the expected number of cards,
// which makes main exit with 1.
bool scrollPage(bench::SignedInBackend& signedIn, const bench::ScrollOptions& options, int expected, const char* label) {
  // Started before the page exists, so the first-paint figure includes building the widgets, the
  // request and reading the reply.
  QElapsedTimer clock;
  clock.start();
  QWidget window;
  const RoleProfile profile = RoleProfile::fromJson(clinicPanel(), QJsonObject{{"id", 2}, {"name", QStringLiteral("کلینیک")}});
  auto* page = new RoleServicesPage(clinicPanel(), RoleRepository::create(clinicPanel(), signedIn.client->httpClient()), profile);
  bench::showAlone(window, options.size, page);
  // Ends on a list, an error or after 30 seconds, and the outcome is not looked at here: a failed
  // load shows up in the card count check below.
  test::waitUntil([&] { return page->model().services().has_value() || page->model().error().has_value(); }, std::chrono::seconds(30));
  const double firstPaint = bench::paintedAfter(window, clock);
  auto* grid = page->grid();
  auto* body = page->findChild<AppPage*>(QStringLiteral("servicesList"));
  // The message prints -1 when there is no grid at all, which tells that case from a grid with the
  // wrong count.
  if (!grid || !body || grid->count() != expected) {
    std::fprintf(stderr, "the page did not show %d services (%d)\n", expected, grid ? grid->count() : -1);
    return false;
  }
  std::printf("services page, %s: %d services, %dx%d, %s theme, %d px per scroll step\n\n", label, grid->count(), options.size.width(),
              options.size.height(), qPrintable(options.theme), options.step);
  std::printf("  loaded and painted    %8.1f ms (stand-in back end on loopback)\n", firstPaint);
  const bench::Frames frames = bench::scrollThrough(body->scrollArea()->verticalScrollBar(), options.step);
  bench::printFrames(frames);
  std::printf("  card widgets held     %8d\n\n", grid->cardViewCount());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  // Only a default: a platform set in the environment wins, so the run can also be watched on a
  // real screen. It has to precede QApplication.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments());
  const bench::BenchLook look(options.light());

  bench::SignedInBackend signedIn(QStringLiteral("clinic"));
  if (!signedIn.started()) return 1;
  // Runs before the rule below is added, because that rule replaces the reply this pass needs from
  // the seeded data.
  if (!scrollPage(signedIn, options, 250, "clinic 2 as seeded")) return 1;

  backend::FaultRule rule;
  rule.method = QStringLiteral("GET");
  rule.path = QStringLiteral("/api/Provider/ClinicService");
  // A fault rule with status 200 and a well-formed body acts as a canned success reply.
  rule.status = 200;
  rule.body = servicesReply(1000);
  rule.contentType = QByteArrayLiteral("application/json");
  signedIn.backend.addFault(rule);
  if (!scrollPage(signedIn, options, 1000, "a made-up list")) return 1;

  // Seven days of 50 touching half-hour ranges each, sorted, as the save button checks them.
  QList<RoleTimeRange> week;
  for (int day = 1; day <= 7; ++day)
    for (int i = 0; i < 50; ++i) {
      // Each range lasts 28 minutes and ends where the next begins: range 2 runs from minute 56 to
      // 84, 0:56 to 1:24. The fiftieth ends at minute 1400, 23:20, so the whole set fits in one
      // day; at 30 minutes it would end at 25:00.
      RoleTimeRange range = newRoleRange(day);
      range.start = roleClockText(i * 28 / 60, i * 28 % 60);
      range.end = roleClockText((i + 1) * 28 / 60, (i + 1) * 28 % 60);
      week.append(range);
    }
  // Sorted before the clock starts, so only the check is timed.
  sortRoleWeek(week);
  constexpr int kRounds = 2000;
  QElapsedTimer clock;
  clock.start();
  int problems = 0;
  // Adds 1 for each round that reports a problem, which also keeps the result in use. A total of
  // 100 ms over the 2,000 rounds prints as 50 us per check.
  for (int round = 0; round < kRounds; ++round) problems += validateRoleWeek(week).has_value();
  std::printf("week check, 7 x 50 ranges: %8.1f us per check (%d problems)\n", double(clock.nsecsElapsed()) / 1000.0 / kRounds, problems);
  return 0;
}
