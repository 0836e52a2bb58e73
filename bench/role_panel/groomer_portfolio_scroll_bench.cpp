// The groomer's portfolio page with 500 posts of one to ten pictures, offscreen over the stand-in
// back end: the posts load and the page is built and painted, then it scrolls from the top to the
// end, painting every step. Prints the time to the first painted frame, the frame times while
// scrolling (median, 99th percentile, worst; wall and main-thread processor time) and the card
// widgets the page holds.
//
//   bench_groomer_portfolio_scroll [--step PX] [--theme light|dark] [--size WxH]
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

#include "app/core/network/dio_client.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/features/groomer/data/groomer_portfolio_repository.h"
#include "app/features/groomer/presentation/groomer_portfolio_page.h"
#include "app/features/role_panel/data/role_repository.h"
#include "backend/dev_backend.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"
#include "bench/support/signed_in_backend.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

constexpr int kPosts = 500;

// Posts of every shape: one to ten pictures of all four kinds, hidden with and without a reason,
// long and empty captions.
QByteArray postsReply() {
  QJsonArray list;
  for (int i = 0; i < kPosts; ++i) {
    QJsonArray pictures;
    for (int p = 0; p <= i % 10; ++p)
      pictures.append(QJsonObject{{"pictureId", 100000 + i * 10 + p},
                                  {"picture", QStringLiteral("/StaticFile/portfolio/%1_%2.png").arg(8000 + i % 205).arg(p)},
                                  {"kind", p % 4},
                                  {"label", ""}});
    QJsonObject row{{"id", 50000 + i},
                    {"groomerId", 1},
                    {"caption", i % 7 == 0 ? QString() : QStringLiteral("نمونه‌کار شماره‌ی %1؛ شست‌وشو، اصلاح و خشک‌کردن کامل").arg(i + 1)},
                    {"pictures", pictures},
                    {"likeCount", i * 3 % 41},
                    {"commentCount", i % 6},
                    {"serviceName", QStringLiteral("اصلاح موی کامل")},
                    {"petName", QStringLiteral("سگ")},
                    {"groomerServiceId", 701},
                    {"petId", 1}};
    if (i % 25 == 1) {
      row.insert("active", false);
      if (i % 50 == 1) row.insert("approvalValue", QStringLiteral("تصویر نامناسب"));
    }
    list.append(row);
  }
  const QJsonObject data{{"list", list}, {"totalCount", kPosts}};
  return QJsonDocument(QJsonObject{{"isSuccess", true}, {"data", data}}).toJson(QJsonDocument::Compact);
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments());
  const bench::BenchLook look(options.light());

  bench::SignedInBackend signedIn(QStringLiteral("groomer"));
  if (!signedIn.started()) return 1;
  signedIn.serve(GroomerPortfolioRepository::kPostsPath, postsReply());

  QElapsedTimer clock;
  clock.start();
  QWidget window;
  HttpClient& http = signedIn.client->httpClient();
  auto* page = new GroomerPortfolioPage(GroomerPortfolioRepository::create(http), RoleRepository::create(groomerPanel(), http), 1);
  bench::showAlone(window, options.size, page);
  test::waitUntil([&] { return page->posts().has_value() || page->errorText().has_value(); });
  const double firstPaint = bench::paintedAfter(window, clock);

  auto* area = page->findChild<QScrollArea*>();
  const qsizetype shown = page->posts() ? page->posts()->size() : -1;
  if (!area || shown != kPosts) {
    std::fprintf(stderr, "the page did not show %d posts (%lld)\n", kPosts, static_cast<long long>(shown));
    return 1;
  }
  std::printf("portfolio page, %lld posts, %dx%d, %s theme, %d px per scroll step\n\n", static_cast<long long>(shown), options.size.width(),
              options.size.height(), qPrintable(options.theme), options.step);
  std::printf("  loaded and painted    %8.1f ms (stand-in back end on loopback)\n", firstPaint);
  const bench::Frames frames = bench::scrollThrough(area->verticalScrollBar(), options.step);
  bench::printFrames(frames);
  auto* grid = page->findChild<AppCardGrid*>(QStringLiteral("portfolioGrid"));
  std::printf("  card widgets held     %8d\n", grid ? grid->cardViewCount() : -1);
  return 0;
}
