// The team page with 500 members, offscreen over the stand-in back end: the staff list loads into
// the lazy card grid, then the page scrolls from the top to the end, painting every step. Prints
// the time to the first painted frame and the frame times while scrolling (median, 99th
// percentile, worst; wall and main-thread processor time).
//
//   bench_role_team_scroll [--step PX] [--theme light|dark] [--size WxH]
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
#include "app/features/role_panel/presentation/role_team_page.h"
#include "backend/dev_backend.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"
#include "bench/support/signed_in_backend.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

constexpr int kMembers = 500;

// Members in every state: accepted (on and off), waiting, declined.
QByteArray staffReply() {
  QJsonArray list;
  for (int i = 0; i < kMembers; ++i) {
    QJsonObject row{{"id", 20000 + i},
                    {"clinicId", 1},
                    {"userId", 30000 + i},
                    {"firstName", QStringLiteral("همکار")},
                    {"lastName", QString::number(i)},
                    {"mobile", QStringLiteral("0912%1").arg(1000000 + i)},
                    {"active", i % 3 == 0},
                    {"expertises", QJsonArray{QJsonObject{{"id", 21}}}},
                    {"expertiseName", QStringLiteral("دامپزشک")}};
    if (i % 4 == 1) row.insert("userAccept", QJsonValue::Null);
    else row.insert("userAccept", i % 4 != 2);
    list.append(row);
  }
  const QJsonObject data{{"list", list}, {"totalCount", kMembers}};
  return QJsonDocument(QJsonObject{{"isSuccess", true}, {"data", data}}).toJson(QJsonDocument::Compact);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments());
  const bench::BenchLook look(options.light());

  bench::SignedInBackend signedIn(QStringLiteral("clinic"));
  if (!signedIn.started()) return 1;
  backend::DevBackend& backend = signedIn.backend;
  backend::FaultRule rule;
  rule.method = QStringLiteral("GET");
  rule.path = QStringLiteral("/api/Provider/ClinicUser");
  rule.status = 200;
  rule.body = staffReply();
  rule.contentType = QByteArrayLiteral("application/json");
  backend.addFault(rule);

  QElapsedTimer clock;
  clock.start();
  QWidget window;
  const RoleProfile profile = RoleProfile::fromJson(clinicPanel(), QJsonObject{{"id", 1}, {"name", QStringLiteral("کلینیک")}});
  auto* page = new RoleTeamPage(RoleRepository::create(clinicPanel(), signedIn.client->httpClient()), profile);
  bench::showAlone(window, options.size, page);
  test::waitUntil([&] { return page->staff().has_value() || page->error().has_value(); });
  const double firstPaint = bench::paintedAfter(window, clock);

  auto* grid = page->findChild<AppCardGrid*>(QStringLiteral("teamGrid"));
  auto* body = page->findChild<AppPage*>(QStringLiteral("teamList"));
  if (!grid || !body || grid->count() != kMembers) {
    std::fprintf(stderr, "the page did not show %d members (%d)\n", kMembers, grid ? grid->count() : -1);
    return 1;
  }
  std::printf("team page, %d members, %dx%d, %s theme, %d px per scroll step\n\n", grid->count(), options.size.width(), options.size.height(),
              qPrintable(options.theme), options.step);
  std::printf("  loaded and painted    %8.1f ms (stand-in back end on loopback)\n", firstPaint);
  const bench::Frames frames = bench::scrollThrough(body->scrollArea()->verticalScrollBar(), options.step);
  bench::printFrames(frames);
  std::printf("  card widgets held     %8d\n", grid->cardViewCount());
  return 0;
}
