/*
 * Pins how TokenStorage keeps a session in one JSON record, moves older separate keys into it, and
 * settles races between sign-in, sign-out and token renewal. The parameterised tests run on a fake
 * store and on the Secret Service; the plain tests use the fake alone, because they inject
 * failures and inspect its log. A renewal passes back the pair and revision of an earlier snapshot
 * and is written only if both still hold. Several tests start tasks before running any to the end,
 * so the order of the calls is itself under test.
 */
#include "app/core/network/token_storage.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <functional>
#include <vector>

#include "tests/core/platform/secret_service.h"
#include "tests/support/fake_secure_store.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::FakeSecureStore;
using test::runTask;

const QString kSession = QString::fromLatin1(TokenStorage::kSessionKey);
const QString kLegacyAccess = QString::fromLatin1(TokenStorage::kLegacyAccessKey);
const QString kLegacyRefresh = QString::fromLatin1(TokenStorage::kLegacyRefreshKey);

enum class Backend { Fake, SecretService };

const char* nameOf(Backend backend) { return backend == Backend::Fake ? "Fake" : "SecretService"; }
// GoogleTest finds this by argument-dependent lookup and prints the name instead of the raw bytes
// of the enum value.
void PrintTo(Backend backend, std::ostream* out) { *out << nameOf(backend); }

// The behaviour of TokenStorage on the in-memory store and on the real Secret Service.
class TokenStorageTest : public ::testing::TestWithParam<Backend> {
 protected:
  // The same tests run on either store because everything above backend_ sees only the SecureStore
  // interface. GoogleTest calls TearDown even after a skip here, so TearDown must cope with
  // members that were never set.
  void SetUp() override {
    if (GetParam() == Backend::SecretService) {
      BRIVEL_SKIP_WITHOUT_SECRET_SERVICE();
      keychain_ = test::isolatedKeychainStore();
      backend_ = keychain_.get();
    } else {
      backend_ = &fake_;
    }
    // Each layer is built on a reference to the one below, so the store comes first and has to
    // outlive both.
    secure_ = std::make_unique<AppSecureStorage>(*backend_);
    tokens_ = std::make_unique<TokenStorage>(*secure_);
  }

  // Entries in a real keychain can outlive the test object, so the three keys are removed for the
  // next test. The fake needs no clean-up, as its values go away with the fixture.
  void TearDown() override {
    if (!keychain_) return;
    for (const QString& key : {kSession, kLegacyAccess, kLegacyRefresh}) runTask(keychain_->remove(key));
  }

  // Goes to the store directly, past TokenStorage, so tests see the exact text written and can
  // plant text that TokenStorage would not write.
  std::optional<QString> stored(const QString& key) { return runTask(backend_->read(key)); }
  void put(const QString& key, const QString& value) { runTask(backend_->write(key, value)); }

  // Members are destroyed in reverse order, so tokens_ goes before secure_ and both go before the
  // stores they refer to.
  FakeSecureStore fake_;
  std::unique_ptr<KeychainSecureStore> keychain_;
  SecureStore* backend_ = nullptr;
  std::unique_ptr<AppSecureStorage> secure_;
  std::unique_ptr<TokenStorage> tokens_;
};

INSTANTIATE_TEST_SUITE_P(Backends, TokenStorageTest, ::testing::Values(Backend::Fake, Backend::SecretService),
                         [](const auto& info) { return std::string(nameOf(info.param)); });

// A first read without a record trims the older token, writes it as a version 1 record and deletes
// the old key. The revision stays 0, so a renewal based on this snapshot is not outdated by the
// migration itself.
TEST_P(TokenStorageTest, MovesALegacyAccessTokenIntoTheRecordOnce) {
  put(kLegacyAccess, QStringLiteral("  legacy-access \n"));

  const SessionSnapshot session = runTask(tokens_->readSession());
  EXPECT_EQ(session.access, QStringLiteral("legacy-access"));
  EXPECT_EQ(session.refresh, std::nullopt);
  EXPECT_EQ(session.revision, 0) << "the migration is no change of the session";

  EXPECT_EQ(stored(kSession), QStringLiteral(R"({"version":1,"access":"legacy-access","refresh":null})"));
  EXPECT_EQ(stored(kLegacyAccess), std::nullopt);
  EXPECT_EQ(stored(kLegacyRefresh), std::nullopt);

  put(kLegacyAccess, QStringLiteral("stale"));
  EXPECT_EQ(runTask(tokens_->accessToken()), QStringLiteral("legacy-access")) << "legacy keys are read only without a record";
}

// A token of spaces counts as absent after trimming; writing a record for it would turn a missing
// session into a stored one.
TEST_P(TokenStorageTest, BlankLegacyKeysAreNoSessionAndWriteNothing) {
  put(kLegacyAccess, QStringLiteral("   "));

  const SessionSnapshot session = runTask(tokens_->readSession());
  EXPECT_EQ(session.tokens(), TokenPair{});
  EXPECT_EQ(stored(kSession), std::nullopt);
}

// Saving also removes the older refresh key, although no read has migrated it before.
TEST_P(TokenStorageTest, SaveStoresTrimmedTokensAndABlankRefreshAsNull) {
  put(kLegacyRefresh, QStringLiteral("old-refresh"));

  runTask(tokens_->save(QStringLiteral("  access-1  "), QStringLiteral("  ")));

  EXPECT_EQ(stored(kSession), QStringLiteral(R"({"version":1,"access":"access-1","refresh":null})"));
  EXPECT_EQ(stored(kLegacyRefresh), std::nullopt);
}

TEST_P(TokenStorageTest, SaveRefusesABlankAccessTokenAtTheCall) {
  // The returned task is discarded and never run to its end by the test, so the error has to come
  // from the call itself and not from awaiting it.
  try {
    (void)tokens_->save(QStringLiteral(" \t "), QStringLiteral("refresh"));
    FAIL() << "save accepted a blank access token";
  } catch (const TokenStorageError& error) {
    EXPECT_EQ(error.message(), TokenStorage::kInvalidSignInToken);
  }
  // A refused save must leave both counters alone, or renewals already under way would lose to a
  // sign-in that never happened.
  EXPECT_EQ(tokens_->revision(), 0);
  EXPECT_EQ(tokens_->accountGeneration(), 0);
  EXPECT_EQ(stored(kSession), std::nullopt);
}

// The revision counts every change of the session, the generation only changes of account. Traced
// here: save gives 1 and 1, renewal 2 and 1, clear 3 and 2.
TEST_P(TokenStorageTest, SignInAndSignOutStartAccountGenerationsRenewalOnlyMovesTheRevision) {
  auto saving = tokens_->save(QStringLiteral("a1"), QStringLiteral("r1"));
  EXPECT_EQ(tokens_->revision(), 1) << "counters move at the call, before the write ran";
  EXPECT_EQ(tokens_->accountGeneration(), 1);
  runTask(std::move(saving));

  const SessionSnapshot signedIn = runTask(tokens_->readSession());
  EXPECT_EQ(signedIn.revision, 1);
  EXPECT_TRUE(runTask(tokens_->saveRefreshed(QStringLiteral("a2"), signedIn.tokens(), QStringLiteral("r2"),
                                             signedIn.revision)));
  EXPECT_EQ(tokens_->revision(), 2);
  EXPECT_EQ(tokens_->accountGeneration(), 1);
  EXPECT_EQ(runTask(tokens_->readSession()).tokens(), (TokenPair{"a2", "r2"}));

  runTask(tokens_->clear());
  EXPECT_EQ(tokens_->revision(), 3);
  EXPECT_EQ(tokens_->accountGeneration(), 2);
  // Because the record stays, a later read does not fall back to the older keys and cannot bring
  // back a token from them.
  EXPECT_EQ(stored(kSession), QStringLiteral(R"({"version":1,"access":null,"refresh":null})"))
      << "sign-out keeps the record with two null tokens";
}

TEST_P(TokenStorageTest, RenewalLosesAgainstASignInThatCameAfterItsSnapshot) {
  runTask(tokens_->save(QStringLiteral("a1"), QStringLiteral("r1")));
  // The read is queued before the sign-in, so it returns the old pair with revision 1, although
  // the counter already stands at 2 when the result arrives.
  auto snapshotting = tokens_->readSession();
  auto signingIn = tokens_->save(QStringLiteral("b1"), QStringLiteral("s1"));  // while the snapshot still reads
  const SessionSnapshot snapshot = runTask(std::move(snapshotting));
  EXPECT_EQ(snapshot.tokens(), (TokenPair{"a1", "r1"}));
  EXPECT_EQ(snapshot.revision, 1);

  // Revision 1 no longer matches 2. Writing a2 here would put the first account's token in place
  // of the new sign-in.
  EXPECT_FALSE(runTask(tokens_->saveRefreshed(QStringLiteral("a2"), snapshot.tokens(), QStringLiteral("r2"),
                                              snapshot.revision)));
  runTask(std::move(signingIn));
  EXPECT_EQ(runTask(tokens_->readSession()).tokens(), (TokenPair{"b1", "s1"}));
}

TEST_P(TokenStorageTest, RenewalLosesAgainstASignOutThatHasNotWrittenYet) {
  runTask(tokens_->save(QStringLiteral("a1"), QStringLiteral("r1")));
  const SessionSnapshot snapshot = runTask(tokens_->readSession());

  // clear moves the revision at the call. The renewal is therefore refused even though the store
  // may still hold the pair that it expects.
  auto signingOut = tokens_->clear();
  auto renewing = tokens_->saveRefreshed(QStringLiteral("a2"), snapshot.tokens(), QStringLiteral("r2"), snapshot.revision);
  EXPECT_FALSE(runTask(std::move(renewing)));
  runTask(std::move(signingOut));
  EXPECT_EQ(runTask(tokens_->readSession()).tokens(), TokenPair{});
}

TEST_P(TokenStorageTest, ASecondRenewalOfTheSameSnapshotLoses) {
  runTask(tokens_->save(QStringLiteral("a1"), QStringLiteral("r1")));
  const SessionSnapshot snapshot = runTask(tokens_->readSession());

  // The first renewal moves the revision from 1 to 2, so the second arrives with an outdated
  // number and a3 is never stored.
  EXPECT_TRUE(runTask(tokens_->saveRefreshed(QStringLiteral("a2"), snapshot.tokens(), QStringLiteral("r2"), snapshot.revision)));
  EXPECT_FALSE(runTask(tokens_->saveRefreshed(QStringLiteral("a3"), snapshot.tokens(), QStringLiteral("r3"), snapshot.revision)));
  EXPECT_EQ(runTask(tokens_->readSession()).tokens(), (TokenPair{"a2", "r2"}));
}

TEST_P(TokenStorageTest, RenewalLosesWhenTheStoredPairIsNotTheSnapshotsAnyMore) {
  runTask(tokens_->save(QStringLiteral("a1"), QStringLiteral("r1")));
  const SessionSnapshot snapshot = runTask(tokens_->readSession());
  // Written past TokenStorage, so the revision stays 1 and still matches. Only the comparison of
  // the stored pair with the snapshot can refuse this renewal, and a refusal must not move the
  // revision.
  put(kSession, QStringLiteral(R"({"version":1,"access":"a1","refresh":"elsewhere"})"));

  EXPECT_FALSE(runTask(tokens_->saveRefreshed(QStringLiteral("a2"), snapshot.tokens(), QStringLiteral("r2"), snapshot.revision)));
  EXPECT_EQ(tokens_->revision(), 1);
  EXPECT_EQ(stored(kSession), QStringLiteral(R"({"version":1,"access":"a1","refresh":"elsewhere"})"));
}

// The read is requested while the save is still pending and must wait its turn behind it, not
// report the state before the save.
TEST_P(TokenStorageTest, AReadQueuedAfterASaveSeesTheSavedPair) {
  auto saving = tokens_->save(QStringLiteral("a1"), std::nullopt);
  auto reading = tokens_->accessToken();
  EXPECT_EQ(runTask(std::move(reading)), QStringLiteral("a1"));
  runTask(std::move(saving));
}

struct RecordCase {
  const char* record;
  std::optional<TokenPair> expected;  // nullopt: the record cannot be read
};

// Version 1 is required as a number, and 1.0 passes because JSON has a single number type. Missing
// or null tokens mean none, but a token of another type makes the whole record unreadable.
TEST_P(TokenStorageTest, ReadsValidRecordsAndRefusesOthersUntilRewritten) {
  const RecordCase cases[] = {
      {R"({"version":1,"access":" a ","refresh":"  "})", TokenPair{"a", std::nullopt}},
      {R"({"version":1.0,"access":null,"refresh":"r"})", TokenPair{std::nullopt, "r"}},
      {R"({"version":1})", TokenPair{}},
      {R"({"version":2,"access":"a","refresh":"r"})", std::nullopt},
      {R"({"version":"1","access":"a"})", std::nullopt},
      {R"({"access":"a","refresh":"r"})", std::nullopt},
      {R"({"version":1,"access":5,"refresh":"r"})", std::nullopt},
      {R"({"version":1,"access":"a","refresh":true})", std::nullopt},
      {R"([{"version":1,"access":"a"}])", std::nullopt},
      {R"({"version":1,"access":"a")", std::nullopt},
      {"", std::nullopt},
  };
  for (const RecordCase& c : cases) {
    SCOPED_TRACE(c.record);
    put(kSession, QString::fromUtf8(c.record));
    if (c.expected) {
      EXPECT_EQ(runTask(tokens_->readSession()).tokens(), *c.expected);
      continue;
    }
    // The second attempt shows that the failure is not remembered as an empty session: each read
    // of a bad record throws again.
    for (int attempt = 0; attempt < 2; ++attempt) {
      try {
        runTask(tokens_->readSession());
        ADD_FAILURE() << "an unreadable record was read";
      } catch (const TokenStorageError& error) {
        EXPECT_EQ(error.message(), TokenStorage::kUnreadableSession);
      }
    }
    EXPECT_THROW(runTask(tokens_->accessToken()), TokenStorageError);
    // The current revision is passed, so the counters give no reason to refuse. The call must
    // throw rather than return false, since the stored pair cannot be compared.
    EXPECT_THROW(runTask(tokens_->saveRefreshed(QStringLiteral("a2"), TokenPair{}, std::nullopt, tokens_->revision())),
                 TokenStorageError);
    EXPECT_EQ(stored(kSession), QString::fromUtf8(c.record)) << "the stored text is left as it was";
  }

  // Sign-out has to work on a record that cannot be read; otherwise a user with a damaged record
  // could not get out of that state.
  runTask(tokens_->clear());
  EXPECT_EQ(runTask(tokens_->readSession()).tokens(), TokenPair{}) << "clear rewrites the record";
}

TEST(TokenStorage, AFailingStoreReadReachesTheCallerAndLaterReadsStillRun) {
  FakeSecureStore backend;
  backend.values.insert(kSession, QStringLiteral(R"({"version":1,"access":"a1","refresh":"r1"})"));
  // Only the next read of this key fails. Both reads are requested before either result is taken,
  // so the second one is already waiting when the first fails.
  backend.failNext(FakeSecureStore::Op::Read, kSession);
  AppSecureStorage secure(backend);
  TokenStorage tokens(secure);

  auto failing = tokens.readSession();
  auto next = tokens.readSession();
  try {
    runTask(std::move(failing));
    ADD_FAILURE() << "the failed read was reported as a session";
  } catch (const SecureStoreError& error) {
    EXPECT_EQ(error.key(), kSession) << "the platform store's error arrives unchanged";
  }
  EXPECT_EQ(runTask(std::move(next)).tokens(), (TokenPair{"a1", "r1"}));
  // Waiting reads normally share one result, but a failure is not shared: the second read goes to
  // the store again and succeeds.
  EXPECT_EQ(backend.log.count("read " + kSession), 2) << "the read behind a failed one asks the store itself";
}

// A hundred requests started together read the store once; a read asked for after a save, a
// renewal or a sign-out does not take the pair of the read before it and sees the change.
TEST(TokenStorage, ReadsAskedForTogetherShareOneStoreReadButNeverOneBeforeAChange) {
  FakeSecureStore backend;
  backend.values.insert(kSession, QStringLiteral(R"({"version":1,"access":"a1","refresh":"r1"})"));
  AppSecureStorage secure(backend);
  TokenStorage tokens(secure);

  std::vector<QCoro::Task<SessionSnapshot>> together;
  // All the tasks are created before the first is awaited; awaiting each in turn would give a
  // hundred separate reads.
  for (int i = 0; i < 100; ++i) together.push_back(tokens.readSession());
  for (auto& read : together) EXPECT_EQ(runTask(std::move(read)).tokens(), (TokenPair{"a1", "r1"}));
  EXPECT_EQ(backend.log.count("read " + kSession), 1);

  // Each change between two reads asked for together.
  const SessionSnapshot before = runTask(tokens.readSession());
  // The order of the changes matters: the renewal uses the revision in before, which a sign-in or
  // sign-out ahead of it would outdate. The lambdas are coroutines whose captures live in the
  // closure, so the array must outlive the tasks they return.
  struct Change {
    const char* name;
    std::function<QCoro::Task<void>()> run;
    TokenPair after;
  };
  const Change changes[] = {
      {"renewal",
       [&]() -> QCoro::Task<void> {
         // Named locals live in the coroutine frame and so stay valid until the awaited renewal
         // has finished.
         const QString access = QStringLiteral("a2");
         const std::optional<QString> refresh = QStringLiteral("r2");
         const TokenPair expected = before.tokens();
         co_await tokens.saveRefreshed(access, expected, refresh, before.revision);
       },
       TokenPair{"a2", "r2"}},
      {"sign-in",
       [&]() -> QCoro::Task<void> {
         const QString access = QStringLiteral("a3");
         const std::optional<QString> refresh = QStringLiteral("r3");
         co_await tokens.save(access, refresh);
       },
       TokenPair{"a3", "r3"}},
      {"sign-out", [&]() -> QCoro::Task<void> { co_await tokens.clear(); }, TokenPair{}},
  };
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const qsizetype readsBefore = backend.log.count("read " + kSession);
    auto first = tokens.readSession();
    auto changing = change.run();
    auto second = tokens.readSession();
    runTask(std::move(first));
    runTask(std::move(changing));
    EXPECT_EQ(runTask(std::move(second)).tokens(), change.after);
    // One read belongs to first and one to second. The bound is a minimum because a change may
    // read the record as well.
    EXPECT_GE(backend.log.count("read " + kSession) - readsBefore, 2) << "the read after the change asked the store";
    // Read on its own afterwards, the store's pair.
    EXPECT_EQ(runTask(tokens.readSession()).tokens(), change.after);
  }

  // Nothing kept once read: a pair written by another program is read next time.
  backend.values.insert(kSession, QStringLiteral(R"({"version":1,"access":"a9","refresh":"r9"})"));
  EXPECT_EQ(runTask(tokens.readSession()).tokens(), (TokenPair{"a9", "r9"}));
}

// A user who never signed in has no record: the first read looks at both older keys, one right
// after the other even when other work is queued on the store meanwhile; later reads of the
// process ask for the record only.
TEST(TokenStorage, WithoutARecordTheOlderKeysAreReadTogetherAndOnceAProcess) {
  FakeSecureStore backend;
  AppSecureStorage secure(backend);
  TokenStorage tokens(secure);
  const QString other = QStringLiteral("other_key");

  auto first = tokens.readSession();
  // Runs the event loop until the first older key is being read, so the unrelated read lands
  // between the two. The limit of 100 turns keeps a broken build from hanging here.
  for (int turn = 0; turn < 100 && !backend.log.contains("read " + kLegacyAccess); ++turn) QCoreApplication::processEvents();
  auto unrelated = secure.read(other);  // queued while the first older key is being read
  EXPECT_EQ(runTask(std::move(first)).tokens(), TokenPair{});
  runTask(std::move(unrelated));
  EXPECT_EQ(backend.log, (QStringList{"read " + kSession, "read " + kLegacyAccess, "read " + kLegacyRefresh, "read " + other}));

  backend.log.clear();
  EXPECT_EQ(runTask(tokens.readSession()).tokens(), TokenPair{});
  EXPECT_EQ(runTask(tokens.accessToken()), std::nullopt);
  // Two separate calls give two record reads and none of the older keys, since the first read
  // already found those empty.
  EXPECT_EQ(backend.log, (QStringList{"read " + kSession, "read " + kSession}));

  // A sign-in in this process writes the record, which is what later reads find.
  runTask(tokens.save(QStringLiteral("a1"), QStringLiteral("r1")));
  EXPECT_EQ(runTask(tokens.readSession()).tokens(), (TokenPair{"a1", "r1"}));
}

TEST(TokenStorage, MigratesEvenWhenDeletingALegacyKeyFails) {
  FakeSecureStore backend;
  backend.values.insert(kLegacyAccess, QStringLiteral("a1"));
  backend.values.insert(kLegacyRefresh, QStringLiteral("r1"));
  // The failed removal must neither hide the tokens just migrated nor stop the removal of the
  // other key.
  backend.failNext(FakeSecureStore::Op::Remove, kLegacyAccess);
  AppSecureStorage secure(backend);
  TokenStorage tokens(secure);

  EXPECT_EQ(runTask(tokens.readSession()).tokens(), (TokenPair{"a1", "r1"}));
  // The record is written before anything is removed, so an interruption between the steps still
  // leaves the tokens in at least one place.
  EXPECT_EQ(backend.log, (QStringList{"read " + kSession, "read " + kLegacyAccess, "read " + kLegacyRefresh,
                                      "write " + kSession, "remove " + kLegacyAccess, "remove " + kLegacyRefresh}));
  EXPECT_FALSE(backend.values.contains(kLegacyRefresh));
  EXPECT_EQ(runTask(tokens.readSession()).tokens(), (TokenPair{"a1", "r1"})) << "the record is read from now on";
}

}  // namespace
}  // namespace brivel
