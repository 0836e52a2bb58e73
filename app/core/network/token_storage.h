// The signed-in session in the secure store: one record with the access and refresh tokens,
// migrated once from the two keys of older versions (read together, and not again in a process
// that found them empty), and the compare-and-swap that the session renewal needs. Two in-memory
// counters: `revision` moves on every change of the stored pair,
// `accountGeneration` only on sign-in and sign-out. Every read is a step of its own in the queue;
// a read queued right behind another (no save, renewal or sign-out asked for between them) takes
// the pair that one found instead of asking the store again, so a hundred requests started
// together read the store once. The pair is dropped when the last read of such a run is done.
#pragma once

#include "app/core/platform/app_secure_storage.h"
#include "app/core/platform/serial_queue.h"
#include "app/core/utils/state_error.h"

#include <QJsonValue>
#include <QString>

#include <exception>
#include <memory>
#include <optional>
#include <utility>

namespace brivel {

// Both records have constructors on purpose: g++ 12 destroys a brace-initialised aggregate
// temporary inside a co_await expression twice, and callers pass these inside co_await.
struct TokenPair {
  TokenPair() = default;
  TokenPair(std::optional<QString> access, std::optional<QString> refresh)
      : access(std::move(access)), refresh(std::move(refresh)) {}

  std::optional<QString> access;
  std::optional<QString> refresh;

  bool operator==(const TokenPair&) const = default;
};

struct SessionSnapshot {
  SessionSnapshot() = default;
  SessionSnapshot(std::optional<QString> access, std::optional<QString> refresh, qint64 revision, qint64 accountGeneration = 0)
      : access(std::move(access)), refresh(std::move(refresh)), revision(revision), accountGeneration(accountGeneration) {}

  std::optional<QString> access;
  std::optional<QString> refresh;
  qint64 revision = 0;
  // The account generation of the pair that was read (not of a sign-in still waiting to be written).
  qint64 accountGeneration = 0;

  TokenPair tokens() const { return {access, refresh}; }
};

// A session that cannot be read or a sign-in answer without a usable token.
using TokenStorageError = StateError;

class TokenStorage {
 public:
  static constexpr auto kSessionKey = "brivel_auth_session_v1";
  static constexpr auto kLegacyAccessKey = "brivel_access_token";
  static constexpr auto kLegacyRefreshKey = "brivel_refresh_token";
  static inline const QString kUnreadableSession = QStringLiteral("خواندن نشست ذخیره\u200cشده انجام نشد؛ دوباره تلاش کنید.");
  static inline const QString kInvalidSignInToken = QStringLiteral("توکن ورود معتبر دریافت نشد.");

  // `store` must outlive this object and every step queued on it.
  explicit TokenStorage(AppSecureStorage& store);

  // The process's instance over AppSecureStorage::instance(), created on first use.
  static TokenStorage& instance();

  // The stored pair and the revision at the moment the step started (the pair of the read just
  // before it, when that one was queued with no change asked for since). Throws TokenStorageError
  // (kUnreadableSession) for a record that cannot be decoded, or the secure store's own error.
  QCoro::Task<SessionSnapshot> readSession();
  // The access token of a fresh readSession().
  QCoro::Task<std::optional<QString>> accessToken();

  // After a sign-in or a password change. Throws TokenStorageError (kInvalidSignInToken) at the
  // call when `access` is blank; otherwise moves both counters at once and queues the write.
  QCoro::Task<void> save(const QString& access, const std::optional<QString>& refresh);
  // Stores a renewed pair only while the session is still the one of `expected` read at
  // `expectedRevision`; false when a sign-in, sign-out or another renewal came in between.
  QCoro::Task<bool> saveRefreshed(const QString& access, const TokenPair& expected,
                                  const std::optional<QString>& refresh, qint64 expectedRevision);
  // Sign-out: moves both counters at once and queues writing the empty pair.
  QCoro::Task<void> clear();

  qint64 revision() const { return revision_; }
  qint64 accountGeneration() const { return accountGeneration_; }

 private:
  // Reads asked for one after another with no change asked for between them.
  struct ReadRun {
    int queued = 0;                 // reads of the run not yet done
    std::optional<TokenPair> pair;  // what the last read of the run found, while one is queued behind
  };

  QCoro::Task<SessionSnapshot> readSessionStep(std::shared_ptr<ReadRun> run);
  // A change is asked for: reads asked for from now on read the store again.
  void endReadRun() { readRun_.reset(); }
  QCoro::Task<void> storeStep(TokenPair pair, qint64 generation);
  QCoro::Task<bool> saveRefreshedStep(TokenPair renewed, TokenPair expected, qint64 expectedRevision);
  QCoro::Task<TokenPair> readPair();
  QCoro::Task<void> writePair(TokenPair pair);
  QCoro::Task<void> removeLegacy();

  AppSecureStorage& store_;
  SerialQueue queue_;
  qint64 revision_ = 0;
  qint64 accountGeneration_ = 0;
  // The generation of the pair the queue has stored last.
  qint64 storedGeneration_ = 0;
  std::shared_ptr<ReadRun> readRun_;
  // Both keys of older versions were read and held no token.
  bool legacyFoundEmpty_ = false;
};

// The access and refresh tokens inside a sign-in or renewal answer: the first match of a
// depth-first walk over objects (lists are not searched, objects deeper than five levels below
// the top are ignored). nullopt without an access token; `refresh` may be null.
std::optional<TokenPair> parseSessionTokens(const QJsonValue& value);

}  // namespace brivel
