// The stored-session side of the start-up benchmark: serves the stand-in back end in this process,
// stores a seed account's session in the user's secure store as a sign-in would, prints the back
// end's origins as one JSON line, and serves until its standard input closes; then it clears the
// stored session again.
//
//   bench_startup_session [--account NAME]
#include <QCoreApplication>
#include <QSocketNotifier>

#include <QCoroTask>

#include <cstdio>
#include <unistd.h>

#include "app/core/network/token_storage.h"
#include "backend/dev_backend.h"

namespace {

template <typename Task>
bool await(Task task) {
  bool done = false;
  bool ok = true;
  auto run = [&]() -> QCoro::Task<void> {
    try {
      co_await std::move(task);
    } catch (...) {
      ok = false;
    }
    done = true;
  };
  auto running = run();
  while (!done) QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  QString account = QStringLiteral("seller");
  const QStringList args = QCoreApplication::arguments();
  if (const auto at = args.indexOf(QStringLiteral("--account")); at >= 0 && at + 1 < args.size()) account = args[at + 1];

  brivel::backend::DevBackend backend;
  QString error;
  if (!backend.start(&error)) {
    std::fprintf(stderr, "bench_startup_session: the stand-in back end did not start: %s\n", qPrintable(error));
    return 1;
  }
  const auto tokens = backend.issueTokens(account);
  if (tokens.access.isEmpty() || !await(brivel::TokenStorage::instance().save(tokens.access, tokens.refresh))) {
    std::fprintf(stderr, "bench_startup_session: could not store the session of %s\n", qPrintable(account));
    return 1;
  }
  std::printf("%s\n", backend.originsJson().constData());
  std::fflush(stdout);

  QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
  QObject::connect(&input, &QSocketNotifier::activated, &app, [&] {
    char buf[256];
    if (read(STDIN_FILENO, buf, sizeof buf) <= 0) QCoreApplication::quit();
  });
  QCoreApplication::exec();
  return await(brivel::TokenStorage::instance().clear()) ? 0 : 1;
}
