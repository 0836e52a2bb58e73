// The centre's reserve chat over loopback: a conversation answered with 2,000 messages (or --messages) (a third
// of them the centre's, some replies) opened in a 400×800 window until painted, then a poll that
// brings 100 newer ones, then an older page of 30 put above, each until the view has painted.
// Checks that the message in sight stays put when the older page goes above. Prints the median and
// worst of each over the rounds, the widgets the window holds at the end and the process's resident
// memory growth over the rounds' conversations.
//
//   bench_reserve_chat [--rounds N] [--messages N]
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QScrollBar>
#include <QVBoxLayout>

#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "app/core/design/app_fonts.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/network/dio_client.h"
#include "app/core/network/token_storage.h"
#include "app/core/platform/app_secure_storage.h"
#include "app/core/provider_acting/provider_acting.h"
#include "app/core/reserves/presentation/chat/reserve_chat_model.h"
#include "app/core/reserves/presentation/chat/reserve_chat_view.h"
#include "app/core/theme/app_theme.h"
#include "app/features/companion/presentation/pages/companion_reserve_chat_page.h"
#include "backend/dev_backend.h"
#include "bench/support/signed_in_backend.h"
#include "backend/faults.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/task_runner.h"

namespace {

using namespace brivel;

double benchMedian(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

QJsonObject benchMessages(qint64 first, int count) {
  QJsonArray list;
  for (int i = 0; i < count; ++i) {
    const qint64 id = first + i;
    QJsonObject m{{"id", id},
                  {"companionReserveId", 3302},
                  {"senderUserId", id % 3 == 1 ? 1005 : 7101},
                  {"companionReserveMessageTypeId", 140},
                  {"content", QStringLiteral("پیام شماره\u200cی %1؛ برای نوبت فردا سؤال داشتم و اگر ممکن است ساعت را جابه\u200cجا کنید.").arg(id)},
                  {"createDate", QStringLiteral("2026-12-17T%1:%2:00").arg(8 + (i / 60) % 12, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))},
                  {"attachments", QJsonArray{}}};
    if (id % 17 == 0) m.insert("replyToMessage", QJsonObject{{"id", id - 1}, {"content", QStringLiteral("پیام قبلی")}});
    list.append(m);
  }
  return QJsonObject{{"isSuccess", true}, {"data", list}};
}

// The resident set in KiB (Linux), 0 elsewhere.
long benchResidentKb() {
  QFile status(QStringLiteral("/proc/self/status"));
  if (!status.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& line : status.readAll().split('\n'))
    if (line.startsWith("VmRSS:")) return line.mid(6).trimmed().split(' ').value(0).toLong();
  return 0;
}

void benchPaint(QWidget& window) {
  window.repaint();
  QApplication::processEvents();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  QApplication::setLayoutDirection(Qt::RightToLeft);
  int rounds = 5;
  int total = 2000;
  for (int i = 1; i + 1 < argc; ++i)
    if (qstrcmp(argv[i], "--rounds") == 0)
      rounds = std::max(1, atoi(argv[++i]));
    else if (qstrcmp(argv[i], "--messages") == 0)
      total = std::max(30, atoi(argv[++i]));
  loadAppFonts();
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
  app.setStyleSheet(AppTheme::build(false).styleSheet);

  bench::SignedInBackend signedIn(QStringLiteral("companion"));
  if (!signedIn.started()) return 1;
  backend::DevBackend& backend = signedIn.backend;
  DioClient& client = *signedIn.client;

  const QString path = ReserveChatPaths::companion().messages;
  const QJsonObject opened = benchMessages(100000, total);
  const QJsonObject newer = benchMessages(100000 + total, 100);
  const QJsonObject older = benchMessages(99970, 30);

  std::vector<double> open, append, prepend;
  int widgets = 0;
  int jumps = 0;
  const long residentBefore = benchResidentKb();
  long residentPeak = residentBefore;
  for (int r = 0; r < rounds; ++r) {
    QWidget window;
    window.resize(400, 800);
    auto* layout = new QVBoxLayout(&window);
    layout->setContentsMargins(0, 0, 0, 0);
    window.show();
    auto* model = new ReserveChatModel(makeCompanionReserveChatRepository(client.httpClient()), 3302, nullptr, &window);
    layout->addWidget(new ReserveChatView(model, {}, &window));

    QElapsedTimer t;
    backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), path, 200, opened, 1));
    t.start();
    test::runTask(model->load());
    benchPaint(window);
    open.push_back(t.nsecsElapsed() / 1e6);

    backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), path, 200, newer, 1));
    t.restart();
    test::runTask(model->refresh());
    benchPaint(window);
    append.push_back(t.nsecsElapsed() / 1e6);

    // Read a little above the end, so the older page goes above a view that stays put.
    auto* list = window.findChild<ReserveChatView*>()->scrollArea();
    list->verticalScrollBar()->setValue(list->verticalScrollBar()->maximum() / 2);
    const qint64 reading = model->messages()[model->messages().size() / 2].id;
    list->scrollToItem(reading);
    const QRect before = list->bubbleRect(reading);
    backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), path, 200, older, 1));
    t.restart();
    test::runTask(model->loadOlder());
    benchPaint(window);
    prepend.push_back(t.nsecsElapsed() / 1e6);
    if (list->bubbleRect(reading) != before) ++jumps;
    widgets = int(window.findChildren<QWidget*>().size());
    residentPeak = std::max(residentPeak, benchResidentKb());
    if (model->messages().size() != total + 130) std::printf("  round %d holds %d messages, not %d\n", r, int(model->messages().size()), total + 130);
  }
  std::printf("reserve chat, 400x800, %d rounds:\n", rounds);
  std::printf("  %d messages opened and painted: median %.1f ms, worst %.1f ms\n", total, benchMedian(open), *std::max_element(open.begin(), open.end()));
  std::printf("  100 newer by a poll, painted: median %.1f ms, worst %.1f ms\n", benchMedian(append), *std::max_element(append.begin(), append.end()));
  std::printf("  30 older put above, painted: median %.1f ms, worst %.1f ms\n", benchMedian(prepend), *std::max_element(prepend.begin(), prepend.end()));
  std::printf("  the message read moved when the older page came: %d of %d rounds\n", jumps, rounds);
  std::printf("  widgets in the window at the end: %d\n", widgets);
  std::printf("  resident memory: %ld KiB before the first round, peak %ld KiB (+%ld)\n", residentBefore, residentPeak, residentPeak - residentBefore);
  return 0;
}
