// The reviews page with 1,000 reviews, offscreen over the stand-in back end: the list loads into
// the lazy card grid, then the page scrolls from the top to the end, painting every step. Prints
// the time to the first painted frame and the frame times while scrolling (median, 99th
// percentile, worst; wall and main-thread processor time).
//
//   bench_role_reviews_scroll [--step PX] [--theme light|dark] [--size WxH]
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
#include "app/features/role_panel/presentation/role_reviews_page.h"
#include "backend/dev_backend.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"
#include "bench/support/signed_in_backend.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

constexpr int kReviews = 1000;

// Reviews in every moderation state, answered and not, some without a text.
QByteArray reviewsReply() {
  QJsonArray list;
  for (int i = 0; i < kReviews; ++i) {
    QJsonObject row{{"id", 40000 + i},
                    {"clinicId", 1},
                    {"rate", 1 + i % 5},
                    {"userName", i % 7 == 0 ? QString() : QStringLiteral("مشتری %1").arg(i)},
                    {"text", i % 5 == 0 ? QString() : QStringLiteral("خدمت خوبی بود و به‌موقع انجام شد.")},
                    {"answer", i % 3 == 0 ? QStringLiteral("سپاس از شما") : QString()},
                    {"statusId", i % 4},
                    {"createDate", "2026-12-01T10:00:00"}};
    list.append(row);
  }
  const QJsonObject data{{"list", list}, {"totalCount", kReviews}};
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
  rule.path = QStringLiteral("/api/Provider/ClinicReview");
  rule.status = 200;
  rule.body = reviewsReply();
  rule.contentType = QByteArrayLiteral("application/json");
  backend.addFault(rule);

  QElapsedTimer clock;
  clock.start();
  QWidget window;
  const RoleProfile profile =
      RoleProfile::fromJson(clinicPanel(), QJsonObject{{"id", 1}, {"name", QStringLiteral("کلینیک")}, {"rateAvg", 4.2}, {"rateCount", kReviews}});
  auto* page = new RoleReviewsPage(RoleRepository::create(clinicPanel(), signedIn.client->httpClient()), profile);
  bench::showAlone(window, options.size, page);
  test::waitUntil([&] { return page->reviews().has_value() || page->error().has_value(); });
  const double firstPaint = bench::paintedAfter(window, clock);

  auto* grid = page->findChild<AppCardGrid*>(QStringLiteral("reviewsGrid"));
  auto* body = page->findChild<AppPage*>(QStringLiteral("reviewsList"));
  if (!grid || !body || grid->count() != kReviews) {
    std::fprintf(stderr, "the page did not show %d reviews (%d)\n", kReviews, grid ? grid->count() : -1);
    return 1;
  }
  std::printf("reviews page, %d reviews, %dx%d, %s theme, %d px per scroll step\n\n", grid->count(), options.size.width(), options.size.height(),
              qPrintable(options.theme), options.step);
  std::printf("  loaded and painted    %8.1f ms (stand-in back end on loopback)\n", firstPaint);
  const bench::Frames frames = bench::scrollThrough(body->scrollArea()->verticalScrollBar(), options.step);
  bench::printFrames(frames);
  std::printf("  card widgets held     %8d\n", grid->cardViewCount());
  return 0;
}
