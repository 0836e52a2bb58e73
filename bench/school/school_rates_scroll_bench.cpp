// The teaching page's ratings tab over the stand-in's 1,000 ratings of one course, offscreen: the
// list loads, then scrolls from the top to the end, painting every step. Prints the time to the
// first painted frame, the frame times while scrolling and the row widgets held.
//
//   bench_school_rates_scroll [--step PX] [--theme light|dark] [--size WxH]
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>

#include <cstdio>

#include "app/core/network/dio_client.h"
#include "app/core/widgets/app_adaptive_list.h"
#include "app/features/companion/presentation/pages/school_teaching_page.h"
#include "backend/dev_backend.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"
#include "bench/support/signed_in_backend.h"
#include "tests/support/task_runner.h"

int main(int argc, char** argv) {
  using namespace brivel;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments());
  const bench::BenchLook look(options.light());

  bench::SignedInBackend signedIn(QStringLiteral("school"));
  if (!signedIn.started()) return 1;

  QElapsedTimer clock;
  clock.start();
  QWidget window;
  CompanionSchoolCourse course;
  course.id = 14;  // the seeded course with 1,000 ratings
  course.name = QStringLiteral("دوره");
  course.rateAvg = 3.4;
  course.rateCount = 1000;
  auto* page = new SchoolTeachingPage(course, signedIn.client->httpClient());
  bench::showAlone(window, options.size, page);
  page->showTab(3);
  test::waitUntil([&] { return page->rates()->loaded() || page->rates()->error().has_value(); }, std::chrono::seconds(30));
  const double firstPaint = bench::paintedAfter(window, clock);

  AppAdaptiveList* list = page->rates()->list();
  if (!list || page->rates()->itemCount() != 1000) {
    std::fprintf(stderr, "the tab did not show 1000 ratings (%d)\n", page->rates()->itemCount());
    return 1;
  }
  std::printf("ratings tab, %d ratings, %dx%d, %s theme, %d px per scroll step\n\n", page->rates()->itemCount(), options.size.width(), options.size.height(),
              qPrintable(options.theme), options.step);
  std::printf("  loaded and painted    %8.1f ms (stand-in back end on loopback)\n", firstPaint);
  const bench::Frames frames = bench::scrollThrough(list->verticalScrollBar(), options.step);
  bench::printFrames(frames);
  std::printf("  row widgets held      %8d\n", list->rowViewCount());
  return 0;
}
