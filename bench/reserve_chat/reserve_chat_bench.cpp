// The reserve chat over loopback, once over the centre's paths and once over the clinic's: a
// conversation answered with 2,000 messages (or --messages) (a third of them the provider's, some
// replies) opened in a 400×800 window until painted, then a poll that brings 100 newer ones, then
// an older page of 30 put above, each until the view has painted. Checks that the message in sight
// stays put when the older page goes above. Prints, per case, the median and worst of each over the
// rounds, the widgets the window holds at the end and the process's resident memory growth over
// the rounds' conversations.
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
#include <functional>
#include <memory>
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
#include "app/features/role_panel/data/role_repository.h"
#include "app/features/role_panel/domain/role_panel_descriptor.h"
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

// One chat of the bench: the paths it is read under, the reserve and the provider's own user.
struct BenchChat {
  const char* label;
  const char* account;
  ReserveChatPaths paths;
  qint64 reserveId;
  qint64 me;
};

QJsonObject benchMessages(const BenchChat& chat, qint64 first, int count) {
  QJsonArray list;
  for (int i = 0; i < count; ++i) {
    const qint64 id = first + i;
    QJsonObject m{{"id", id},
                  {chat.paths.reserveKey, chat.reserveId},
                  {"senderUserId", id % 3 == 1 ? chat.me : 7101},
                  {chat.paths.typeKey, 140},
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

// One case: `rounds` conversations opened, polled and paged back; false when the back end could
// not start.
bool benchCase(const BenchChat& chat, const std::function<std::shared_ptr<ReserveChatRepository>(HttpClient&)>& makeRepository, int rounds,
               int total) {
  bench::SignedInBackend signedIn(QLatin1String(chat.account));
  if (!signedIn.started()) return false;
  backend::DevBackend& backend = signedIn.backend;
  DioClient& client = *signedIn.client;

  const QString path = chat.paths.messages;
  const QJsonObject opened = benchMessages(chat, 100000, total);
  const QJsonObject newer = benchMessages(chat, 100000 + total, 100);
  const QJsonObject older = benchMessages(chat, 99970, 30);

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
    auto* model = new ReserveChatModel(makeRepository(client.httpClient()), chat.reserveId, nullptr, &window);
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
  std::printf("reserve chat (%s), 400x800, %d rounds:\n", chat.label, rounds);
  std::printf("  %d messages opened and painted: median %.1f ms, worst %.1f ms\n", total, benchMedian(open), *std::max_element(open.begin(), open.end()));
  std::printf("  100 newer by a poll, painted: median %.1f ms, worst %.1f ms\n", benchMedian(append), *std::max_element(append.begin(), append.end()));
  std::printf("  30 older put above, painted: median %.1f ms, worst %.1f ms\n", benchMedian(prepend), *std::max_element(prepend.begin(), prepend.end()));
  std::printf("  the message read moved when the older page came: %d of %d rounds\n", jumps, rounds);
  std::printf("  widgets in the window at the end: %d\n", widgets);
  std::printf("  resident memory: %ld KiB before the first round, peak %ld KiB (+%ld)\n", residentBefore, residentPeak, residentPeak - residentBefore);
  return true;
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

  const BenchChat centre{"centre", "companion", ReserveChatPaths::companion(), 3302, 1005};
  if (!benchCase(centre, [](HttpClient& http) { return makeCompanionReserveChatRepository(http); }, rounds, total)) return 1;
  // The clinic's chat is the same model and view over its own nouns, made by its repository.
  const BenchChat clinic{"clinic", "clinic", ReserveChatPaths::ofNoun(clinicPanel().noun), 7201, 1002};
  std::shared_ptr<RoleRepository> role;
  const auto clinicChat = [&role](HttpClient& http) {
    role = RoleRepository::create(clinicPanel(), http);
    return role->chat();
  };
  const bool ran = benchCase(clinic, clinicChat, rounds, total);
  role.reset();
  return ran ? 0 : 1;
}
