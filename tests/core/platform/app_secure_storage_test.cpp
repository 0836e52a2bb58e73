#include "app/core/platform/app_secure_storage.h"

#include <gtest/gtest.h>

#include <QCoroSignal>
#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusVariant>

#include <qt6keychain/keychain.h>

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

// Written or read by QtKeychain's own jobs, as an older version of the application (or another
// form of the item) left them: the reading ahead must find what QtKeychain finds.
void keepWithKeychain(const QString& service, const QString& key, const QByteArray& bytes, bool binary) {
  QKeychain::WritePasswordJob job(service);
  job.setAutoDelete(false);
  job.setKey(key);
  if (binary)
    job.setBinaryData(bytes);
  else
    job.setTextData(QString::fromUtf8(bytes));
  auto finished = qCoro(&job, &QKeychain::Job::finished, std::chrono::seconds(10));
  job.start();
  ASSERT_TRUE(runTask(std::move(finished)).has_value());
  ASSERT_EQ(job.error(), QKeychain::NoError) << job.errorString().toStdString();
}

std::optional<QString> readWithKeychain(const QString& service, const QString& key) {
  QKeychain::ReadPasswordJob job(service);
  job.setAutoDelete(false);
  job.setKey(key);
  auto finished = qCoro(&job, &QKeychain::Job::finished, std::chrono::seconds(10));
  job.start();
  EXPECT_TRUE(runTask(std::move(finished)).has_value());
  if (job.error() == QKeychain::EntryNotFound) return std::nullopt;
  EXPECT_EQ(job.error(), QKeychain::NoError) << job.errorString().toStdString();
  return job.textData();
}

// A host's session opening that the store follows and that ends only when the test says so.
class HeldSessionOpening {
 public:
  HeldSessionOpening() {
    KeychainSecureStore::followSessionOpening(
        [](void* context, void (*opened)(void*), void* openedContext) {
          static_cast<HeldSessionOpening*>(context)->opened_ = opened;
          static_cast<HeldSessionOpening*>(context)->openedContext_ = openedContext;
        },
        this);
  }
  bool held() const { return opened_ != nullptr; }
  void open() { opened_(openedContext_); }

 private:
  void (*opened_)(void*) = nullptr;
  void* openedContext_ = nullptr;
};

// The start's reads are made ahead on a thread of the store's own; the first read of each key
// takes that answer, which must be QtKeychain's own for every form it keeps, and only the first:
// a write before it, or a change after it, is what later reads see.
TEST(KeychainSecureStore, ReadsAheadWhatQtKeychainWouldReadAndAnswersOnlyTheFirstReadOfEachKey) {
  BRIVEL_SKIP_WITHOUT_SECRET_SERVICE();
  const QString service = QStringLiteral("pet.brivel.provider.test.%1.ahead").arg(QCoreApplication::applicationPid());
  KeychainSecureStore store(service, std::chrono::seconds(10));
  const struct {
    const char* key;
    QByteArray bytes;  // empty with `kept` false: no item
    bool kept;
    bool binary;
  } items[] = {
      {"text", QByteArray(R"({"version":1,"access":"توکن ✓","refresh":null})"), true, false},
      {"empty text", QByteArray(), true, false},
      {"binary", QByteArray("نشست دودویی"), true, true},
      {"binary, not UTF-8", QByteArray("\xff\xfe\x00\x01", 4), true, true},
      {"absent", QByteArray(), false, false},
  };
  QStringList keys;
  for (const auto& item : items) {
    keys << QString::fromLatin1(item.key);
    if (item.kept) keepWithKeychain(service, QString::fromLatin1(item.key), item.bytes, item.binary);
  }
  const QString writtenFirst = QStringLiteral("written first");
  const QString removedFirst = QStringLiteral("removed first");
  keepWithKeychain(service, writtenFirst, "old", false);
  keepWithKeychain(service, removedFirst, "old", false);
  keys << writtenFirst << removedFirst;

  // Each look-up as QtKeychain's: the item kept as text, as base64, none. The search without a
  // session finds the text items, whose secrets read over the session are what libsecret's look-up
  // gives, and leaves the base64 ones to QtKeychain.
  std::vector<std::string> names;
  for (const auto& item : items) names.emplace_back(item.key);
  std::vector<KeychainLookup> lookups;
  std::vector<KeychainSearch> searched;
  std::vector<KeychainLookup> secrets;
  std::thread([&] {
    lookups = lookUpKeychainItems(service.toStdString(), names);
    searched = searchKeychainItems(service.toStdString(), names);
    secrets = readKeychainItems(searched);
  }).join();
  ASSERT_TRUE(libsecretUsesTheSecretService());
  ASSERT_EQ(lookups.size(), names.size());
  ASSERT_EQ(searched.size(), names.size());
  ASSERT_EQ(secrets.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) {
    SCOPED_TRACE(names[i]);
    EXPECT_EQ(lookups[i].outcome, items[i].kept ? KeychainLookup::Outcome::Found : KeychainLookup::Outcome::Absent);
    EXPECT_EQ(lookups[i].base64, items[i].binary);
    const bool text = items[i].kept && !items[i].binary;
    EXPECT_EQ(searched[i].outcome, text              ? KeychainSearch::Outcome::Unlocked
                                   : items[i].kept ? KeychainSearch::Outcome::Unknown
                                                   : KeychainSearch::Outcome::Absent);
    EXPECT_EQ(secrets[i].outcome, text ? KeychainLookup::Outcome::Found : KeychainLookup::Outcome::Unknown);
    if (text) EXPECT_EQ(secrets[i].stored, lookups[i].stored);
  }

  KeychainSecureStore::readAhead(service, keys);
  EXPECT_TRUE(KeychainSecureStore::readingAhead()) << "QtKeychain keeps its items with libsecret here";
  ASSERT_TRUE(test::waitUntil([] { return !KeychainSecureStore::readingAhead(); }, std::chrono::seconds(10)));
  runTask(store.write(writtenFirst, QStringLiteral("new")));
  runTask(store.remove(removedFirst));
  for (const auto& item : items) {
    SCOPED_TRACE(item.key);
    const QString key = QString::fromLatin1(item.key);
    auto read = store.read(key);
    EXPECT_FALSE(read.isReady()) << "answered from the event loop, as the keyring's answer, not inside the call";
    EXPECT_EQ(runTask(std::move(read)), readWithKeychain(service, key));
  }
  EXPECT_EQ(runTask(store.read(writtenFirst)), QStringLiteral("new"));
  EXPECT_EQ(runTask(store.read(removedFirst)), std::nullopt);

  // Changed behind the store after its first read: the next read asks the keyring.
  keepWithKeychain(service, QStringLiteral("text"), "changed", false);
  EXPECT_EQ(runTask(store.read(QStringLiteral("text"))), QStringLiteral("changed"));
  for (const QString& key : keys) runTask(store.remove(key));
}

// A keyring that does not answer the look-ups made ahead (here: a session whose opening never
// ends) fails the first read within its own limit, as a job of its own would have; it is not asked
// a second time by that read. Once the keyring answers, reads reach it as usual.
TEST(KeychainSecureStore, AReadWaitingForTheReadingAheadTimesOutWithinItsLimitAndTheNextAsksTheKeyring) {
  BRIVEL_SKIP_WITHOUT_SECRET_SERVICE();
  const QString service = QStringLiteral("pet.brivel.provider.test.%1.stalled").arg(QCoreApplication::applicationPid());
  const QString key = QStringLiteral("stalled");
  keepWithKeychain(service, key, "kept", false);
  HeldSessionOpening host;
  ASSERT_TRUE(host.held());
  KeychainSecureStore::readAhead(service, {key});
  KeychainSecureStore store(service, std::chrono::milliseconds(300));
  try {
    runTask(store.read(key));
    ADD_FAILURE() << "the read answered although the keyring did not";
  } catch (const SecureStoreError& error) {
    EXPECT_EQ(error.kind(), SecureStoreError::Kind::TimedOut);
  }

  host.open();
  ASSERT_TRUE(test::waitUntil([] { return !KeychainSecureStore::readingAhead(); }, std::chrono::seconds(10)));
  store.setTimeout(std::chrono::seconds(10));
  EXPECT_EQ(runTask(store.read(key)), QStringLiteral("kept"));
  runTask(store.remove(key));
}

// A key with no item is answered by the service's search, which needs no session: its first read
// ends while the session's opening still runs (here: one that has not ended), and only a key with
// an item waits for it, then reads what QtKeychain would.
TEST(KeychainSecureStore, AKeyWithoutAnItemIsAnsweredBeforeTheSessionOpensAndAFoundOneAfter) {
  BRIVEL_SKIP_WITHOUT_SECRET_SERVICE();
  const QString service = QStringLiteral("pet.brivel.provider.test.%1.early").arg(QCoreApplication::applicationPid());
  const QString absent = QStringLiteral("absent");
  const QString kept = QStringLiteral("kept");
  keepWithKeychain(service, kept, R"({"version":1,"access":null,"refresh":null})", false);
  HeldSessionOpening host;
  ASSERT_TRUE(host.held());
  KeychainSecureStore::readAhead(service, {absent, kept});
  KeychainSecureStore store(service, std::chrono::seconds(10));

  auto keptRead = store.read(kept);
  EXPECT_EQ(runTask(store.read(absent)), std::nullopt);
  EXPECT_TRUE(KeychainSecureStore::sessionOpening()) << "answered without the session";
  EXPECT_TRUE(KeychainSecureStore::firstReadsWaiting()) << "the found item's read still waits";
  EXPECT_FALSE(test::waitUntil([&keptRead] { return keptRead.isReady(); }, std::chrono::milliseconds(300)))
      << "a found item's secret needs the session";

  std::thread opening([&host] {
    openSecretServiceSession();
    host.open();
  });
  EXPECT_EQ(runTask(std::move(keptRead)), readWithKeychain(service, kept));
  opening.join();
  EXPECT_FALSE(KeychainSecureStore::firstReadsWaiting());
  runTask(store.remove(kept));
}

// gnome-keyring's own calls for a collection of the test's own, made and unlocked with a password
// and no prompt; secrets go over a plain session (a test's values only).
class OwnCollection {
 public:
  OwnCollection() {
    QDBusMessage open = call(kServicePath, "org.freedesktop.Secret.Service", "OpenSession");
    open << QStringLiteral("plain") << QVariant::fromValue(QDBusVariant(QString()));
    const QDBusMessage opened = QDBusConnection::sessionBus().call(open);
    if (opened.type() != QDBusMessage::ReplyMessage) return;
    session_ = opened.arguments().at(1).value<QDBusObjectPath>();
    QDBusMessage create = call(kServicePath, kInternal, "CreateWithMasterPassword");
    create << QVariantMap{{QStringLiteral("org.freedesktop.Secret.Collection.Label"), QStringLiteral("brivel test")}}
           << secret(kPassword);
    const QDBusMessage created = QDBusConnection::sessionBus().call(create);
    if (created.type() == QDBusMessage::ReplyMessage) path_ = created.arguments().at(0).value<QDBusObjectPath>().path();
  }
  ~OwnCollection() {
    if (!path_.isEmpty()) QDBusConnection::sessionBus().call(call(path_, "org.freedesktop.Secret.Collection", "Delete"));
  }
  bool made() const { return !path_.isEmpty(); }

  // An item as QtKeychain's libsecret store keeps a text.
  bool keep(const QString& service, const QString& key, const QByteArray& text) {
    qDBusRegisterMetaType<QMap<QString, QString>>();
    const QMap<QString, QString> attributes{{QStringLiteral("user"), key},
                                            {QStringLiteral("server"), service},
                                            {QStringLiteral("type"), QStringLiteral("plaintext")},
                                            {QStringLiteral("xdg:schema"), QStringLiteral("org.qt.keychain")}};
    QDBusMessage create = call(path_, "org.freedesktop.Secret.Collection", "CreateItem");
    create << QVariantMap{{QStringLiteral("org.freedesktop.Secret.Item.Label"), service},
                          {QStringLiteral("org.freedesktop.Secret.Item.Attributes"), QVariant::fromValue(attributes)}}
           << secret(text) << true;
    return QDBusConnection::sessionBus().call(create).type() == QDBusMessage::ReplyMessage;
  }
  bool lock() {
    QDBusMessage lock = call(kServicePath, "org.freedesktop.Secret.Service", "Lock");
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(path_)});
    return QDBusConnection::sessionBus().call(lock).type() == QDBusMessage::ReplyMessage && locked();
  }
  bool unlock() {
    QDBusMessage unlock = call(kServicePath, kInternal, "UnlockWithMasterPassword");
    unlock << QVariant::fromValue(QDBusObjectPath(path_)) << secret(kPassword);
    return QDBusConnection::sessionBus().call(unlock).type() == QDBusMessage::ReplyMessage && !locked();
  }

 private:
  static constexpr auto kServicePath = "/org/freedesktop/secrets";
  static constexpr auto kInternal = "org.gnome.keyring.InternalUnsupportedGuiltRiddenInterface";
  static constexpr auto kPassword = "brivel test";

  static QDBusMessage call(const QString& path, const char* interface, const char* method) {
    return QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.secrets"), path,
                                          QString::fromLatin1(interface), QString::fromLatin1(method));
  }
  QVariant secret(const QByteArray& value) const {
    QDBusArgument argument;
    argument.beginStructure();
    argument << session_ << QByteArray() << value << QStringLiteral("text/plain");
    argument.endStructure();
    return QVariant::fromValue(argument);
  }
  bool locked() const {
    QDBusMessage get = call(path_, "org.freedesktop.DBus.Properties", "Get");
    get << QStringLiteral("org.freedesktop.Secret.Collection") << QStringLiteral("Locked");
    const QDBusMessage reply = QDBusConnection::sessionBus().call(get);
    return reply.type() == QDBusMessage::ReplyMessage && reply.arguments().at(0).value<QDBusVariant>().variant().toBool();
  }

  QDBusObjectPath session_;
  QString path_;
};

// An item in a locked collection is not "not found": QtKeychain's read would ask to unlock it, so
// the reading ahead leaves that read to QtKeychain (which, the collection unlocked meanwhile here,
// finds the item).
TEST(KeychainSecureStore, AnItemInALockedCollectionIsLeftToQtKeychain) {
  BRIVEL_SKIP_WITHOUT_SECRET_SERVICE();
  const QString service = QStringLiteral("pet.brivel.provider.test.%1.locked").arg(QCoreApplication::applicationPid());
  const QString key = QStringLiteral("locked");
  OwnCollection collection;
  if (!collection.made()) GTEST_SKIP() << "the Secret Service makes no collection without a prompt (not gnome-keyring)";
  ASSERT_TRUE(collection.keep(service, key, "kept when locked"));
  ASSERT_TRUE(collection.lock());

  std::vector<KeychainSearch> searched;
  std::thread([&] { searched = searchKeychainItems(service.toStdString(), {key.toStdString()}); }).join();
  ASSERT_EQ(searched.size(), 1u);
  EXPECT_EQ(searched[0].outcome, KeychainSearch::Outcome::Locked);

  KeychainSecureStore::readAhead(service, {key});
  ASSERT_TRUE(test::waitUntil([] { return !KeychainSecureStore::readingAhead(); }, std::chrono::seconds(10)));
  ASSERT_TRUE(collection.unlock());
  KeychainSecureStore store(service, std::chrono::seconds(10));
  EXPECT_EQ(runTask(store.read(key)), QStringLiteral("kept when locked"));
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
