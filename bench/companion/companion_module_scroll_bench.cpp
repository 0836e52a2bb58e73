// The packages page with 1,000 cards, offscreen over the stand-in back end: ten services of 100
// packages each load into the lazy card grid, then the page scrolls from the top to the end,
// painting every step. Prints the time to the first painted frame and the frame times while
// scrolling (median, 99th percentile, worst; wall and main-thread processor time).
//
//   bench_companion_module_scroll [--step PX] [--theme light|dark] [--size WxH]
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QScrollArea>
#include <QScrollBar>

#include <cstdio>

#include "app/core/network/dio_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/widgets/app_card_grid.h"
#include "app/core/widgets/app_page.h"
#include "app/features/companion/data/companion_repository.h"
#include "app/features/companion/presentation/pages/companion_module_page.h"
#include "app/features/companion/presentation/view_models/companion_module_view_model.h"
#include "backend/dev_backend.h"
#include "bench/companion/companion_module_rows.h"
#include "bench/support/bench_look.h"
#include "bench/support/signed_in_backend.h"
#include "bench/support/scroll_frames.h"
#include "tests/support/fake_preferences.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

constexpr int kScrollServices = 10;
constexpr int kScrollPackagesPerService = 100;  // the page size the repository asks for

// Wraps the rows in the answer's envelope, with a total equal to the rows given, so that the reply
// does not announce further pages.
QByteArray scrollListReply(const QList<QJsonObject>& rows) {
  QJsonArray list;
  for (const QJsonObject& row : rows) list.append(row);
  const QJsonObject data{{"list", list}, {"totalCount", int(rows.size())}};
  return QJsonDocument(QJsonObject{{"isSuccess", true}, {"data", data}}).toJson(QJsonDocument::Compact);
}

// Uses a fault rule with status 200 to put a prepared body in place of the back end's own answer
// for a GET of this path.
void scrollAnswer(backend::DevBackend& backend, const QString& path, const QByteArray& body) {
  backend::FaultRule rule;
  rule.method = QStringLiteral("GET");
  rule.path = path;
  rule.status = 200;
  rule.body = body;
  rule.contentType = QByteArrayLiteral("application/json");
  backend.addFault(rule);
}

}  // namespace

int main(int argc, char** argv) {
  // Has to come before QApplication, which picks its platform plugin while it is constructed. A
  // value set by the caller is kept, so the run can also be watched on a real screen.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments());
  const int step = options.step;
  const QString& theme = options.theme;
  const QSize size = options.size;
  const bench::BenchLook look(options.light());

  bench::SignedInBackend signedIn(QStringLiteral("companion"));
  if (!signedIn.started()) return 1;
  // Both references point into signedIn, which therefore has to outlive the page and the
  // repository.
  backend::DevBackend& backend = signedIn.backend;
  DioClient& client = *signedIn.client;
  test::FakePreferences preferences;

  QList<QJsonObject> services;
  for (int s = 0; s < kScrollServices; ++s) services.append(QJsonObject{{"id", 10 + s}});
  scrollAnswer(backend, QStringLiteral("/api/Companion/CompanionAssistance"), scrollListReply(services));
  // The ten rules share a method and a path and differ in their rows: service number 3 gets
  // packages 300 to 399, with ids 2300 to 2399. Together they make 1,000 distinct cards.
  for (int s = 0; s < kScrollServices; ++s)
    scrollAnswer(backend, QStringLiteral("/api/Companion/CompanionAssistancePackage"),
                 scrollListReply(bench::moduleBenchPackages(kScrollPackagesPerService, s * kScrollPackagesPerService)));

  // Started before the window, the repository and the page exist, so the first figure covers
  // building them, the requests, the layout and the painting.
  QElapsedTimer clock;
  clock.start();
  QWidget window;
  // The repository is given the address of preferences, which is declared earlier and so is
  // destroyed later.
  auto repository = std::make_shared<CompanionRepository>(client.httpClient(), CompanionRepositoryDeps{nullptr, &preferences, nullptr, backend.fileUrl()});
  auto* page = new CompanionModulePage(CompanionModule::packages, QStringLiteral("پکیجها"), repository);
  bench::showAlone(window, size, page);
  // Waits for both conditions, since a result alone does not say that loading has ended.
  test::waitUntil([&] { return page->viewModel()->result() && !page->viewModel()->isLoading(); });
  const double firstPaint = bench::paintedAfter(window, clock);

  auto* grid = page->findChild<AppCardGrid*>(QStringLiteral("companionModuleGrid"));
  auto* body = page->findChild<AppPage*>(QStringLiteral("companionModuleBody"));
  // findChild gives null when no child has that type and name, so the pointers are tested before
  // the count. A page with fewer cards would scroll a shorter way and give figures that cannot be
  // compared; the run ends with 1 instead, and -1 in the message means there was no grid.
  if (!grid || !body || grid->count() != kScrollServices * kScrollPackagesPerService) {
    std::fprintf(stderr, "the page did not show %d cards (%d)\n", kScrollServices * kScrollPackagesPerService, grid ? grid->count() : -1);
    return 1;
  }
  std::printf("packages page, %d cards, %dx%d, %s theme, %d px per scroll step\n\n", grid->count(), size.width(), size.height(), qPrintable(theme), step);
  std::printf("  loaded and painted    %8.1f ms (stand-in back end on loopback)\n", firstPaint);
  // Runs after the full count is confirmed, so the frame times belong to scrolling and not to
  // loading.
  const bench::Frames frames = bench::scrollThrough(body->scrollArea()->verticalScrollBar(), step);
  bench::printFrames(frames);
  // Read after the scroll: the grid counts 1,000 cards, while this tells how many of them have a
  // widget once the end is reached.
  std::printf("  card widgets held     %8d\n", grid->cardViewCount());
  return 0;
}
