// A location change inside the centre's shell (or the seller's, --seller), offscreen: the router replaces the page while the
// sidebar and top bar (1280×720) or the floating bar and bottom bar (400×800) stay, then the
// window paints. Prints the median, 90th percentile and worst of the change-to-painted time over
// the centre's entries, round and round, with the stand-in back end answering the shell's reads;
// also the main thread's processor time of each change.
//
//   bench_provider_shell [--rounds N] [--size WxH] [--full] [--seller] [--by-route]
//
// --by-route also prints each entry's median and worst, to find the slow changes.
#include <QApplication>
#include <QElapsedTimer>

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
#include "app/core/router/app_router.h"
#include "app/core/router/route_rows.h"
#include "app/core/router/router_view.h"
#include "app/core/theme/app_theme.h"
#include "app/features/companion/companion_routes.h"
#include "app/features/companion/presentation/companion_nav_items.h"
#include "app/features/dashboard/dashboard_routes.h"
#include "app/features/dashboard/presentation/widgets/seller_nav_items.h"
#include "backend/dev_backend.h"
#include "bench/support/signed_in_backend.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

// The main thread's processor time, in ms: on a loaded machine the wall time mostly waits.
double threadCpuMs() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

double percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  return values[std::min(values.size() - 1, size_t(p * (values.size() - 1) + 0.5))];
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  int rounds = 20;
  bool fullRepaint = false;
  bool seller = false;
  bool byRoute = false;
  for (int i = 1; i < argc; ++i) {
    if (qstrcmp(argv[i], "--by-route") == 0) byRoute = true;
    if (qstrcmp(argv[i], "--full") == 0) fullRepaint = true;
    if (qstrcmp(argv[i], "--seller") == 0) seller = true;
  }
  QSize size(1280, 720);
  for (int i = 1; i + 1 < argc; ++i) {
    if (qstrcmp(argv[i], "--rounds") == 0) rounds = std::max(1, atoi(argv[++i]));
    else if (qstrcmp(argv[i], "--size") == 0) {
      const QStringList wh = QString::fromLatin1(argv[++i]).split(QLatin1Char('x'));
      if (wh.size() == 2) size = QSize(wh[0].toInt(), wh[1].toInt());
    }
  }
  loadAppFonts();
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
  app.setStyleSheet(AppTheme::build(false).styleSheet);

  bench::SignedInBackend signedIn(seller ? QStringLiteral("seller") : QStringLiteral("companion"));
  if (!signedIn.started()) return 1;
  DioClient& client = *signedIn.client;
  ProviderActing& acting = signedIn.acting;
  TokenStorage& tokens = signedIn.tokens;

  CompanionShellServices services;
  services.client = &client.httpClient();
  services.acting = &acting;
  RouteTable table = seller ? sellerRoutes(SellerShellServices{.client = &client.httpClient(), .acting = &acting}) : companionRoutes(services);
  AppRouter router(std::move(table), [&] { return tokens.readSession(); }, acting,
                   seller ? QStringLiteral("/dashboard") : QStringLiteral("/companion"));
  RouterView view(router);
  view.resize(size);
  view.show();
  const auto settle = [&] {
    test::waitUntil([&] { return !router.isNavigating(); });
    QApplication::processEvents();
  };
  settle();
  // Let the shell's own reads (identity, user, trainer flag) finish first.
  test::waitUntil([] { return false; }, std::chrono::milliseconds(500));

  std::vector<double> ms;
  std::vector<double> cpu;
  const QList<CompanionNavItem> items = seller ? sellerNavItems(&acting) : companionNavItems();
  for (int r = 0; r < rounds; ++r) {
    for (const CompanionNavItem& item : items) {
      QElapsedTimer timer;
      timer.start();
      const double cpuStart = threadCpuMs();
      router.go(item.route);
      while (router.isNavigating()) QApplication::processEvents();
      // What the change left dirty is painted, as the window would on its next frame; --full
      // repaints the whole window instead.
      if (fullRepaint) view.repaint();
      else QApplication::processEvents();
      ms.push_back(timer.nsecsElapsed() / 1e6);
      cpu.push_back(threadCpuMs() - cpuStart);
    }
  }
  if (byRoute) {
    for (int k = 0; k < items.size(); ++k) {
      std::vector<double> mine;
      for (size_t j = size_t(k); j < ms.size(); j += size_t(items.size())) mine.push_back(ms[j]);
      std::printf("  %-40s median %6.2f ms, worst %6.2f ms\n", qPrintable(items[k].route), percentile(mine, 0.5), *std::max_element(mine.begin(), mine.end()));
    }
  }
  std::printf("location change inside the shell at %dx%d, %zu changes: wall median %.2f ms, p90 %.2f ms, worst %.2f ms; "
              "main-thread CPU median %.2f ms, p90 %.2f ms, worst %.2f ms\n",
              size.width(), size.height(), ms.size(), percentile(ms, 0.5), percentile(ms, 0.9), *std::max_element(ms.begin(), ms.end()),
              percentile(cpu, 0.5), percentile(cpu, 0.9), *std::max_element(cpu.begin(), cpu.end()));
  return 0;
}
