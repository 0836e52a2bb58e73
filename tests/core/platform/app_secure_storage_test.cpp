#include "app/core/platform/app_secure_storage.h"

#include <gtest/gtest.h>

#include <thread>

#include "channel/secret_service_session.h"

#include "tests/core/platform/secret_service.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::FakeSecureStore;
using test::runTask;

TEST(AppSecureStorage, WritesReadsAndRemovesOnTheSecretService) {
  BRIVEL_SKIP_WITHOUT_SECRET_SERVICE();
  auto backend = test::isolatedKeychainStore();
  AppSecureStorage storage(*backend);
  const QString key = QStringLiteral("brivel_round_trip");
  const QString value = QStringLiteral(R"({"version":1,"access":"توکن ✓","refresh":null})");

  EXPECT_EQ(runTask(storage.read(key)), std::nullopt);
  runTask(storage.write(key, QStringLiteral("first")));
  runTask(storage.write(key, value));
  EXPECT_EQ(runTask(storage.read(key)), value);

  runTask(storage.remove(key));
  EXPECT_EQ(runTask(storage.read(key)), std::nullopt);
  EXPECT_NO_THROW(runTask(storage.remove(key))) << "removing an absent key completes";
}

// A write that timed out may still land; a removal after it must not run beside it and be undone.
TEST(KeychainSecureStore, TheOperationAfterATimeOutWaitsForTheTimedOutJobsEnd) {
  BRIVEL_SKIP_WITHOUT_SECRET_SERVICE();
  auto store = test::isolatedKeychainStore();
  const QString key = QStringLiteral("brivel_late_write");
  int timedOut = 0;
  for (int round = 0; round < 5; ++round) {
    store->setTimeout(std::chrono::milliseconds(1));
    try {
      runTask(store->write(key, QStringLiteral("stale session")));
    } catch (const SecureStoreError& error) {
      if (error.kind() == SecureStoreError::Kind::TimedOut) ++timedOut;
    }
    store->setTimeout(std::chrono::seconds(10));
    // Each may wait its limit for the timed-out write's end and then its limit for its own job:
    // a keyring slowed by a loaded machine must not outlast the test's own wait first.
    runTask(store->remove(key), std::chrono::seconds(25));
    EXPECT_EQ(runTask(store->read(key), std::chrono::seconds(25)), std::nullopt) << "round " << round;
  }
  if (timedOut == 0) GTEST_SKIP() << "the keyring answered every write within a millisecond";
}

// The application opens the store's session on a thread of its own at start; the operations
// queued meanwhile wait for it and then reach the keyring as usual (ctest runs each case in a
// process of its own, so the opening is still under way when they start).
TEST(KeychainSecureStore, OperationsStartedWhileTheSessionOpensWaitForItAndSucceed) {
  BRIVEL_SKIP_WITHOUT_SECRET_SERVICE();
  auto store = test::isolatedKeychainStore();
  AppSecureStorage storage(*store);
  const QString key = QStringLiteral("brivel_opened_early");
  KeychainSecureStore::prepareSession();
  KeychainSecureStore::prepareSession();  // a second call starts nothing new

  auto read = storage.read(key);
  auto write = storage.write(key, QStringLiteral("session"));
  auto readBack = storage.read(key);
  EXPECT_EQ(runTask(std::move(read)), std::nullopt);
  EXPECT_NO_THROW(runTask(std::move(write)));
  EXPECT_EQ(runTask(std::move(readBack)), QStringLiteral("session"));
  runTask(storage.remove(key));
  EXPECT_EQ(runTask(storage.read(key)), std::nullopt);
}

// Where the host began opening the session at its own start, the operations queued meanwhile wait
// for its word, which comes from the host's opening thread, and then reach the keyring as usual.
TEST(KeychainSecureStore, OperationsWaitForTheHostsSessionOpeningAndThenSucceed) {
  BRIVEL_SKIP_WITHOUT_SECRET_SERVICE();
  auto store = test::isolatedKeychainStore();
  AppSecureStorage storage(*store);
  const QString key = QStringLiteral("brivel_opened_by_host");
  struct Host {
    int asked = 0;
    void (*opened)(void*) = nullptr;
    void* openedContext = nullptr;
  } host;
  const auto whenOpened = [](void* context, void (*opened)(void*), void* openedContext) {
    auto* asked = static_cast<Host*>(context);
    ++asked->asked;
    asked->opened = opened;
    asked->openedContext = openedContext;
  };
  KeychainSecureStore::followSessionOpening(whenOpened, &host);
  KeychainSecureStore::followSessionOpening(whenOpened, &host);  // asks nothing new while it waits
  ASSERT_EQ(host.asked, 1);

  auto write = storage.write(key, QStringLiteral("session"));
  auto readBack = storage.read(key);
  // The keyring answers a write in milliseconds; this one waits for the word.
  EXPECT_FALSE(test::waitUntil([&write] { return write.isReady(); }, std::chrono::milliseconds(500)))
      << "no operation starts before the host's word";
  std::thread opening([&host] {
    openSecretServiceSession();
    host.opened(host.openedContext);
  });
  EXPECT_NO_THROW(runTask(std::move(write)));
  EXPECT_EQ(runTask(std::move(readBack)), QStringLiteral("session"));
  opening.join();
  runTask(storage.remove(key));
  EXPECT_EQ(runTask(storage.read(key)), std::nullopt);
}

TEST(AppSecureStorage, RunsOperationsOneAtATimeInCallOrderPastAFailure) {
  FakeSecureStore backend;
  backend.values.insert(QStringLiteral("a"), QStringLiteral("1"));
  backend.values.insert(QStringLiteral("d"), QStringLiteral("4"));
  backend.failNext(FakeSecureStore::Op::Write, QStringLiteral("b"));
  AppSecureStorage storage(backend);

  // All four are queued before any of them is awaited.
  auto readA = storage.read(QStringLiteral("a"));
  auto refusedWrite = storage.write(QStringLiteral("b"), QStringLiteral("2"));
  auto writeC = storage.write(QStringLiteral("c"), QStringLiteral("3"));
  auto removeD = storage.remove(QStringLiteral("d"));

  EXPECT_EQ(runTask(std::move(readA)), QStringLiteral("1"));
  EXPECT_THROW(runTask(std::move(refusedWrite)), SecureStoreError);
  EXPECT_NO_THROW(runTask(std::move(writeC)));
  EXPECT_NO_THROW(runTask(std::move(removeD)));

  EXPECT_EQ(backend.log, (QStringList{"read a", "write b", "write c", "remove d"}));
  EXPECT_EQ(backend.maxRunningAtOnce, 1);
  EXPECT_EQ(backend.values, (QHash<QString, QString>{{"a", "1"}, {"c", "3"}}));
  EXPECT_EQ(runTask(storage.read(QStringLiteral("c"))), QStringLiteral("3")) << "the queue is usable again";
}

}  // namespace
}  // namespace brivel
