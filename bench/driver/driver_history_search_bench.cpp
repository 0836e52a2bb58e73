// The trip history over 1,000 trips, offscreen: the stand-in answers the history read with 1,000
// finished and cancelled trips of ten passengers on ten streets. Then a search is typed letter by
// letter, backspaced and typed again, as a driver would; each keystroke is timed twice: the
// search alone (driverHistoryMatches over the stored trips, as the page runs it) and the page
// from the key press to its painted frame.
//
//   bench_driver_history_search [--theme light|dark] [--size WxH]
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QLineEdit>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/core/widgets/app_search_field.h"
#include "app/features/driver/data/driver_repository.h"
#include "app/features/driver/domain/driver_display.h"
#include "app/features/driver/presentation/pages/driver_history_page.h"
#include "app/features/driver/presentation/view_models/driver_history_view_model.h"
#include "bench/support/bench_look.h"
#include "bench/support/scroll_frames.h"
#include "bench/support/signed_in_backend.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

// Sets the trips served, the totalCount in the reply and the number the page must hold before
// anything is measured.
constexpr int kTrips = 1000;

// Everything is derived from i, so each run searches the same data. For i = 30 the date is
// 2026-11-03T10:30:00; days stay within 1 to 28, so every date is valid.
QJsonObject historyTrip(int i) {
  static const char* const names[] = {"نیلوفر کاظمی", "بهار امینی", "سارا رحیمی", "مهدی کریمی", "علی موسوی",
                                      "زهرا احمدی", "رضا نوری", "مریم صادقی", "حسین طاهری", "الهام یزدانی"};
  static const char* const streets[] = {"ونک", "شریعتی", "ولیعصر", "انقلاب", "آزادی", "یوسف‌آباد", "پاسداران", "تجریش", "نارمک", "سعادت‌آباد"};
  // Every seventh trip from 0 on: 143 of the 1,000 are cancelled and 857 finished.
  const bool cancelled = i % 7 == 0;
  QJsonObject trip{
      {"id", 200000 + i},
      {"driverId", 401},
      {"tripStatusId", cancelled ? 77 : 78},
      {"progressStageId", cancelled ? 1 : 4},
      {"isDone", !cancelled},
      {"isCancel", cancelled},
      {"price", 120000 + (i % 50) * 1000},
      {"driverShare", 100000 + (i % 50) * 900},
      {"distanceMeter", 3000 + i * 7},
      {"createDate", QStringLiteral("2026-11-%1T10:%2:00").arg(1 + i % 28, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))},
      {"origin", QJsonObject{{"x", 51.41}, {"y", 35.75}}},
      {"destination", QJsonObject{{"x", 51.43}, {"y", 35.72}}},
      {"fromAddress", QStringLiteral("تهران، خیابان ") + QString::fromUtf8(streets[i % 10])},
      {"toAddress", QStringLiteral("تهران، میدان ") + QString::fromUtf8(streets[(i / 10) % 10])},
      {"user", QJsonObject{{"fullName", QString::fromUtf8(names[(i * 3) % 10])}, {"mobile", QStringLiteral("0912%1").arg(1000000 + i)}}},
      {"tripPets", QJsonArray{QJsonObject{{"userPet", QJsonObject{{"id", 5000 + i}, {"name", QStringLiteral("پشمک")}}}}}},
  };
  // Only cancelled trips carry an initiator and a reason; the initiator is 1 for odd trips and 2
  // for even ones.
  if (cancelled) {
    trip.insert("cancelInitiatorId", i % 2 ? 1 : 2);
    trip.insert("cancelReason", QStringLiteral("مسافر در محل نبود"));
  }
  // Independent of cancellation: trip 35 is cancelled and also has an option.
  if (i % 5 == 0) trip.insert("tripOptions", QJsonArray{QJsonObject{{"price", 30000}, {"tripOption", QJsonObject{{"name", QStringLiteral("باکس حمل")}}}}});
  return trip;
}

struct Spread {
  double median = 0, worst = 0;
};

// Takes a copy because it sorts. The list must not be empty, as both results index into it. For an
// even count the median is the upper of the two middle values: the third of four.
Spread spread(std::vector<double> ms) {
  std::sort(ms.begin(), ms.end());
  return {ms[ms.size() / 2], ms.back()};
}

}  // namespace

int main(int argc, char** argv) {
  // Must come before QApplication, which picks its platform plugin when constructed. A platform
  // already set in the environment is kept.
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  const bench::ScrollOptions options = bench::scrollOptions(app.arguments());
  const bench::BenchLook look(options.light());

  bench::SignedInBackend signedIn(QStringLiteral("driver"));
  if (!signedIn.started()) return 1;
  QJsonArray list;
  for (int i = 0; i < kTrips; ++i) list.append(historyTrip(i));
  // Registered before the page exists, so that its first read already gets these trips.
  signedIn.serve(QStringLiteral("/api/Driver/Trip"),
                 QJsonDocument(QJsonObject{{"isSuccess", true}, {"data", QJsonObject{{"list", list}, {"totalCount", kTrips}}}}).toJson(QJsonDocument::Compact));

  auto repository = std::make_shared<DriverRepository>(signedIn.client->httpClient(), DriverRepositoryDeps{.fileHost = signedIn.backend.fileUrl()});
  QElapsedTimer clock;
  // Started before the page is built, so the first figure covers construction, the request,
  // reading the reply and painting.
  clock.start();
  QWidget window;
  auto* page = new DriverHistoryPage(repository);
  bench::showAlone(window, options.size, page);
  // The result of the wait is not looked at here; a load that brought no trips is caught by the
  // count check below.
  test::waitUntil([&] { return !page->viewModel()->isLoading(); }, std::chrono::seconds(60));
  const double firstPaint = bench::paintedAfter(window, clock);
  const QList<DriverTrip>& trips = page->viewModel()->trips();
  if (trips.size() != kTrips) {
    std::fprintf(stderr, "the page holds %lld trips, not %d\n", qlonglong(trips.size()), kTrips);
    return 1;
  }

  // Typed, backspaced to nothing, then a street and a trip number.
  QStringList keystrokes;
  // Each word of n letters gives n growing prefixes and n shrinking ones, the last of them empty.
  // With 6, 3 and 4 letters that makes 12 + 6 + 8 = 26 keystrokes, three of them empty. The full
  // "2005" is the start of 100 trip ids, 200500 to 200599.
  for (const QString& word : {QStringLiteral("نیلوفر"), QStringLiteral("ونک"), QStringLiteral("2005")}) {
    for (qsizetype n = 1; n <= word.size(); ++n) keystrokes << word.left(n);
    for (qsizetype n = word.size() - 1; n >= 0; --n) keystrokes << word.left(n);
  }

  // Twenty rounds of 26 queries give 520 samples of each kind.
  std::vector<double> searchMs, searchCpu;
  for (int round = 0; round < 20; ++round)
    for (const QString& query : keystrokes) {
      QElapsedTimer timer;
      timer.start();
      const double cpuStart = bench::threadCpuMs();
      const QList<int> found = driverHistoryMatches(trips, 0, query);
      searchCpu.push_back(bench::threadCpuMs() - cpuStart);
      searchMs.push_back(double(timer.nsecsElapsed()) / 1e6);
      if (found.size() > kTrips) return 1;
    }

  // Typed into the field as key presses: a letter inserts its text, an empty one is Backspace.
  std::vector<double> keyWall, keyCpu, emptyWall;
  QLineEdit* edit = page->searchField()->lineEdit();
  edit->setFocus();
  for (const QString& query : keystrokes) {
    // Neighbouring queries differ by exactly one character at the end, so a single key press leads
    // from one to the next. A change to the keystroke list must keep this, or the query check
    // below ends the run.
    const bool erase = query.size() < edit->text().size();
    // QLineEdit inserts the event's text, so a letter needs no key code; Backspace is recognised
    // by its code and has no text.
    QKeyEvent press(QEvent::KeyPress, erase ? Qt::Key_Backspace : 0, Qt::NoModifier, erase ? QString() : query.right(1));
    QKeyEvent release(QEvent::KeyRelease, erase ? Qt::Key_Backspace : 0, Qt::NoModifier, erase ? QString() : query.right(1));
    QElapsedTimer timer;
    timer.start();
    const double cpuStart = bench::threadCpuMs();
    QApplication::sendEvent(edit, &press);
    QApplication::sendEvent(edit, &release);
    // sendEvent and repaint both finish before they return, and processEvents then runs what the
    // key press queued, so the clock stops after the frame is painted.
    window.repaint();
    QApplication::processEvents();
    const double wall = double(timer.nsecsElapsed()) / 1e6;
    // Checked after the wall time is taken, so the comparison is not part of it. It proves that
    // the keystroke reached the view model and that the frame belongs to this query.
    if (page->viewModel()->searchQuery() != query) {
      std::fprintf(stderr, "the page searched for \"%s\", not \"%s\"\n", qPrintable(page->viewModel()->searchQuery()), qPrintable(query));
      return 1;
    }
    (query.isEmpty() ? emptyWall : keyWall).push_back(wall);
    keyCpu.push_back(bench::threadCpuMs() - cpuStart);
  }

  const Spread search = spread(searchMs);
  const Spread searchOnCpu = spread(searchCpu);
  const Spread keys = spread(keyWall);
  const Spread keysCpu = spread(keyCpu);
  // Only three samples, so the median is the middle one.
  const Spread cleared = spread(emptyWall);
  std::printf("trip history, %d trips, %dx%d, %s theme, %lld keystrokes\n\n", kTrips, options.size.width(), options.size.height(), qPrintable(options.theme),
              qlonglong(keystrokes.size()));
  std::printf("  loaded and painted                 %8.1f ms (stand-in back end on loopback)\n", firstPaint);
  std::printf("  search alone, per keystroke        median %7.3f ms  worst %7.3f ms  (main thread median %.3f ms, worst %.3f ms)\n", search.median,
              search.worst, searchOnCpu.median, searchOnCpu.worst);
  std::printf("  page, keystroke to painted frame   median %7.2f ms  worst %7.2f ms  (main thread median %.2f ms)\n", keys.median, keys.worst, keysCpu.median);
  std::printf("  page, search cleared (all trips)   median %7.2f ms  worst %7.2f ms\n", cleared.median, cleared.worst);
  return 0;
}
