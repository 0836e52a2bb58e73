// The centre's reserve chat over loopback: a conversation answered with 2,000 messages (a third
// of them the centre's, some replies) opened in a 400×800 window until painted, then a poll that
// brings 100 newer ones, then an older page of 30 put above, each until the view has painted.
// Prints the median and worst of each over the rounds, and the bubbles the view holds at the end.
//
//   bench_reserve_chat [--rounds N]
#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QVBoxLayout>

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
                  {"content", QStringLiteral("پیام شمارهی %1؛ برای نوبت فردا سؤال داشتم و اگر ممکن است ساعت را جابهجا کنید.").arg(id)},
                  {"createDate", QStringLiteral("2026-12-17T%1:%2:00").arg(8 + (i / 60) % 12, 2, 10, QLatin1Char('0')).arg(i % 60, 2, 10, QLatin1Char('0'))},
                  {"attachments", QJsonArray{}}};
    if (id % 17 == 0) m.insert("replyToMessage", QJsonObject{{"id", id - 1}, {"content", QStringLiteral("پیام قبلی")}});
    list.append(m);
  }
  return QJsonObject{{"isSuccess", true}, {"data", list}};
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
  for (int i = 1; i + 1 < argc; ++i)
    if (qstrcmp(argv[i], "--rounds") == 0) rounds = std::max(1, atoi(argv[++i]));
  loadAppFonts();
  MotionClock::instance().setMode(MotionClock::Mode::Instant);
  app.setStyleSheet(AppTheme::build(false).styleSheet);

  bench::SignedInBackend signedIn(QStringLiteral("companion"));
  if (!signedIn.started()) return 1;
  backend::DevBackend& backend = signedIn.backend;
  DioClient& client = *signedIn.client;

  const QString path = ReserveChatPaths::companion().messages;
  const QJsonObject opened = benchMessages(100000, 2000);
  const QJsonObject newer = benchMessages(102000, 100);
  const QJsonObject older = benchMessages(99970, 30);

  std::vector<double> open, append, prepend;
  int bubbles = 0;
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

    backend.addFault(backend::FaultRule::jsonBody(QStringLiteral("GET"), path, 200, older, 1));
    t.restart();
    test::runTask(model->loadOlder());
    benchPaint(window);
    prepend.push_back(t.nsecsElapsed() / 1e6);
    bubbles = int(window.findChildren<ReserveChatBubble*>().size());
    if (model->messages().size() != 2130) std::printf("  round %d holds %d messages, not 2130\n", r, int(model->messages().size()));
  }
  std::printf("reserve chat, 400x800, %d rounds:\n", rounds);
  std::printf("  2,000 messages opened and painted: median %.1f ms, worst %.1f ms\n", benchMedian(open), *std::max_element(open.begin(), open.end()));
  std::printf("  100 newer by a poll, painted: median %.1f ms, worst %.1f ms\n", benchMedian(append), *std::max_element(append.begin(), append.end()));
  std::printf("  30 older put above, painted: median %.1f ms, worst %.1f ms\n", benchMedian(prepend), *std::max_element(prepend.begin(), prepend.end()));
  std::printf("  bubble widgets held at the end: %d\n", bubbles);
  return 0;
}
