#include "app/core/platform/keychain_secure_store.h"

#include <QCoroSignal>
#include <QDeadlineTimer>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPromise>
#include <QSet>

#include <qt6keychain/keychain.h>

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "channel/secret_service_session.h"
#include "channel/startup_trace.h"

namespace brivel {

namespace {

Q_LOGGING_CATEGORY(lcSecureStore, "brivel.secure_store")

// Jobs are deleted by us, never by QtKeychain's auto-delete: a job deleted before the queued
// finished signal reaches the awaiting coroutine would leave that coroutine waiting forever.
void deleteJobLater(QKeychain::Job* job) { job->deleteLater(); }

SecureStoreError::Kind kindOf(QKeychain::Error error) {
  switch (error) {
    case QKeychain::AccessDenied:
    case QKeychain::AccessDeniedByUser:
      return SecureStoreError::Kind::AccessDenied;
    case QKeychain::NoBackendAvailable:
    case QKeychain::NotImplemented:
      return SecureStoreError::Kind::Unavailable;
    default:
      return SecureStoreError::Kind::Failed;
  }
}

SecureStoreError failure(const QString& operation, const QKeychain::Job& job) {
  qCWarning(lcSecureStore).noquote()
      << operation << "of" << job.key() << "failed:" << job.error() << job.errorString();
  return SecureStoreError(kindOf(job.error()), operation, job.key(), job.errorString());
}

// Finished (a default future is) unless prepareSession or followSessionOpening started waiting.
QFuture<void>& keychainSessionOpening() {
  static QFuture<void> opening;
  return opening;
}

// Where QtKeychain keeps its items with libsecret: not on a KDE desktop (KWallet there), not when
// told another store (newer versions read QTKEYCHAIN_BACKEND), and only when it was built with it.
// Narrower than its own rule on purpose: a desktop it might read elsewhere is left to it.
bool keychainKeepsItemsWithLibsecret() {
#if defined(Q_OS_LINUX) && BRIVEL_KEYCHAIN_HAS_LIBSECRET
  if (qEnvironmentVariableIsSet("QTKEYCHAIN_BACKEND")) return qgetenv("QTKEYCHAIN_BACKEND") == "libsecret";
  if (qEnvironmentVariableIsSet("KDE_FULL_SESSION") || qEnvironmentVariableIsSet("KDE_SESSION_VERSION")) return false;
  const QByteArray desktop = qgetenv("XDG_CURRENT_DESKTOP").toLower();
  const QByteArray session = qgetenv("DESKTOP_SESSION").toLower();
  return !desktop.contains("kde") && !session.contains("kde") && !session.contains("plasma");
#else
  return false;
#endif
}

struct ReadAhead {
  std::mutex mutex;
  bool started = false;
  QString service;
  // Keys whose first read is still to be answered from here.
  QSet<QString> unread;
  // Of those, the ones whose answer needs the session: an item found, its secret still to read.
  QSet<QString> reading;
  // What was found: the text, or nullopt for none.
  std::map<QString, std::optional<QString>> found;
  // The search without a session has ended; `done`: the reading as a whole has.
  QFuture<void> searched;
  QFuture<void> done;
};

// Never freed: the reading's thread is detached, like the opening's.
ReadAhead& readAheadState() {
  static ReadAhead* state = new ReadAhead;
  return *state;
}

// A write or removal of `key` in `service`: its first read asks the store again.
void forgetReadAhead(const QString& service, const QString& key) {
  ReadAhead& ahead = readAheadState();
  const std::lock_guard lock(ahead.mutex);
  if (ahead.service != service) return;
  ahead.unread.remove(key);
  ahead.reading.remove(key);
  ahead.found.erase(key);
}

// Waits from the event loop for `future` to finish, at most `limit`; whether it did.
QCoro::Task<bool> finishes(QFuture<void> future, std::chrono::milliseconds limit) {
  QFutureWatcher<void> watcher;
  auto ending = qCoro(&watcher, &QFutureWatcher<void>::finished, limit);
  watcher.setFuture(future);
  const auto ended = co_await std::move(ending);
  co_return ended.has_value();
}

// What the reading ahead found for this first read of `key` in `service`, once it has its answer
// (waited for at most `limit`); nullopt when it does not answer this read.
QCoro::Task<std::optional<std::optional<QString>>> readAheadAnswer(QString service, QString key,
                                                                    std::chrono::milliseconds limit) {
  ReadAhead& ahead = readAheadState();
  QFuture<void> searched;
  QFuture<void> done;
  {
    const std::lock_guard lock(ahead.mutex);
    if (ahead.service != service || !ahead.unread.contains(key)) co_return std::nullopt;
    searched = ahead.searched;
    done = ahead.done;
  }
  const QDeadlineTimer deadline(limit);
  // Also when it has ended: the answer comes from the event loop, as the keyring's would, never
  // inside the call (the theme's reader, for one, is asked inside the root view's constructor).
  bool answered = co_await finishes(searched, limit);
  if (answered) {
    bool needsSession = false;
    {
      const std::lock_guard lock(ahead.mutex);
      needsSession = ahead.reading.contains(key);
    }
    if (needsSession) {
      const auto left = std::max(std::chrono::milliseconds(1), std::chrono::milliseconds(deadline.remainingTime()));
      answered = co_await finishes(done, left);
    }
  }
  if (!answered) {
    // The keyring has not answered the look-ups within the read's own limit: it would not answer
    // QtKeychain's either, and asking it again would double the wait. Later reads ask it.
    {
      const std::lock_guard lock(ahead.mutex);
      ahead.unread.remove(key);
    }
    qCWarning(lcSecureStore).noquote() << "read of" << key << "timed out";
    throw SecureStoreError(SecureStoreError::Kind::TimedOut, QStringLiteral("read"), key,
                           QStringLiteral("no answer from the keyring"));
  }
  const std::lock_guard lock(ahead.mutex);
  if (!ahead.unread.remove(key)) co_return std::nullopt;
  const auto answer = ahead.found.find(key);
  if (answer == ahead.found.end()) co_return std::nullopt;
  std::optional<QString> text = std::move(answer->second);
  ahead.found.erase(answer);
  co_return std::optional<std::optional<QString>>(std::move(text));
}

// As QtKeychain's textData(): the bytes kept (decoded from base64 when kept so) as UTF-8.
QString keptText(const KeychainLookup& item) {
  const QByteArray stored = QByteArray::fromStdString(item.stored);
  return QString::fromUtf8(item.base64 ? QByteArray::fromBase64(stored) : stored);
}

}  // namespace

void KeychainSecureStore::readAhead(QString service, QStringList keys) {
  if (!keychainKeepsItemsWithLibsecret()) return;
  ReadAhead& ahead = readAheadState();
  QPromise<void> searching;
  QPromise<void> promise;
  {
    const std::lock_guard lock(ahead.mutex);
    if (!ahead.done.isFinished()) return;
    ahead.started = true;
    ahead.service = service;
    ahead.found.clear();
    ahead.unread = QSet<QString>(keys.begin(), keys.end());
    ahead.reading = ahead.unread;
    ahead.searched = searching.future();
    ahead.done = promise.future();
  }
  searching.start();
  promise.start();
  std::thread([searching = std::move(searching), promise = std::move(promise), opening = keychainSessionOpening(),
               service = std::move(service), keys = std::move(keys), &ahead]() mutable {
    std::vector<std::string> names;
    for (const QString& key : keys) names.push_back(key.toStdString());
    // Where libsecret asks the Secret Service, the service's own search tells which keys have an
    // item, without the session: only the found ones wait for it. Elsewhere libsecret's look-ups
    // after the session answer every key.
    const bool searched = libsecretUsesTheSecretService();
    std::vector<KeychainSearch> items;
    if (searched) {
      items = searchKeychainItems(service.toStdString(), names);
      const std::lock_guard lock(ahead.mutex);
      for (qsizetype i = 0; i < keys.size(); ++i) {
        const KeychainSearch& item = items[static_cast<size_t>(i)];
        if (item.outcome == KeychainSearch::Outcome::Unlocked) continue;
        ahead.reading.remove(keys[i]);
        // Written or removed meanwhile, or locked, or not known: its read asks the store.
        if (item.outcome == KeychainSearch::Outcome::Absent && ahead.unread.contains(keys[i]))
          ahead.found.insert_or_assign(keys[i], std::nullopt);
      }
    }
    bool needsSession = false;
    {
      const std::lock_guard lock(ahead.mutex);
      needsSession = !ahead.reading.isEmpty();
    }
    if (searched) traceStartup("secure-store-searched");
    searching.finish();
    if (needsSession) {
      opening.waitForFinished();
      const std::vector<KeychainLookup> found =
          searched ? readKeychainItems(items) : lookUpKeychainItems(service.toStdString(), names);
      const std::lock_guard lock(ahead.mutex);
      for (qsizetype i = 0; i < keys.size(); ++i) {
        if (!ahead.reading.remove(keys[i])) continue;
        const KeychainLookup& item = found[static_cast<size_t>(i)];
        // Written or removed meanwhile: its read asks the store.
        if (item.outcome == KeychainLookup::Outcome::Unknown || !ahead.unread.contains(keys[i])) continue;
        ahead.found.insert_or_assign(keys[i], item.outcome == KeychainLookup::Outcome::Found
                                                  ? std::optional<QString>(keptText(item))
                                                  : std::nullopt);
      }
    }
    traceStartup("secure-store-read-ahead");
    promise.finish();
  }).detach();
}

bool KeychainSecureStore::readingAhead() {
  ReadAhead& ahead = readAheadState();
  const std::lock_guard lock(ahead.mutex);
  return !ahead.done.isFinished();
}

bool KeychainSecureStore::firstReadsWaiting() {
  {
    ReadAhead& ahead = readAheadState();
    const std::lock_guard lock(ahead.mutex);
    if (ahead.started) return !ahead.searched.isFinished() || (!ahead.reading.isEmpty() && !ahead.done.isFinished());
  }
  return sessionOpening();
}

void KeychainSecureStore::prepareSession() {
#if defined(Q_OS_LINUX)
  if (!keychainSessionOpening().isFinished()) return;
  QPromise<void> promise;
  keychainSessionOpening() = promise.future();
  promise.start();
  // Detached: a keyring that never answers must not hold up the end of the process.
  std::thread([promise = std::move(promise)]() mutable {
    openSecretServiceSession();
    traceStartup("secure-store-session-opened");
    promise.finish();
  }).detach();
#endif
}

void KeychainSecureStore::followSessionOpening(void (*whenOpened)(void*, void (*)(void*), void*), void* context) {
  if (!keychainSessionOpening().isFinished()) return;
  auto promise = std::make_unique<QPromise<void>>();
  keychainSessionOpening() = promise->future();
  promise->start();
  whenOpened(
      context, [](void* opened) { std::unique_ptr<QPromise<void>>(static_cast<QPromise<void>*>(opened))->finish(); },
      promise.release());
}

bool KeychainSecureStore::sessionOpening() { return !keychainSessionOpening().isFinished(); }

KeychainSecureStore::KeychainSecureStore(QString service, std::chrono::milliseconds timeout)
    : service_(std::move(service)), timeout_(timeout) {}

// On time-out the job is handed to QtKeychain to delete itself whenever it ends, and the wait
// fails; the next operation first waits (as long as its own limit) for that end.
QCoro::Task<void> KeychainSecureStore::finish(JobPtr& job, const QString& operation) {
  const auto limit = timeout_;
  if (const QFuture<void> opening = keychainSessionOpening(); !opening.isFinished()) {
    // Only a delay: a session not open by then is opened by the job itself.
    QFutureWatcher<void> watcher;
    auto opened = qCoro(&watcher, &QFutureWatcher<void>::finished, limit);
    watcher.setFuture(opening);
    co_await std::move(opened);
  }
  while (QKeychain::Job* earlier = lingering_.data()) {
    const auto ended = co_await qCoro(earlier, &QKeychain::Job::finished, limit);
    if (!ended && lingering_ == earlier) {
      qCWarning(lcSecureStore).noquote() << operation << "of" << job->key() << "not started: an earlier operation still runs";
      throw SecureStoreError(SecureStoreError::Kind::TimedOut, operation, job->key(),
                             QStringLiteral("the keyring has not finished an earlier operation"));
    }
    if (lingering_ == earlier) lingering_.clear();
  }
  auto finished = qCoro(job.get(), &QKeychain::Job::finished, limit);  // connects before start
  job->start();
  const auto result = co_await std::move(finished);
  if (!result) {
    qCWarning(lcSecureStore).noquote() << operation << "of" << job->key() << "timed out";
    const QString key = job->key();
    job->setAutoDelete(true);
    lingering_ = job.release();
    throw SecureStoreError(SecureStoreError::Kind::TimedOut, operation, key,
                           QStringLiteral("no answer from the keyring"));
  }
}

QCoro::Task<std::optional<QString>> KeychainSecureStore::read(QString key) {
  auto answering = readAheadAnswer(service_, key, timeout_);
  if (auto early = co_await std::move(answering)) co_return std::move(*early);
  const QString operation = QStringLiteral("read");
  auto* reader = new QKeychain::ReadPasswordJob(service_);
  JobPtr job(reader, &deleteJobLater);
  job->setAutoDelete(false);
  job->setKey(key);
  co_await finish(job, operation);
  if (job->error() == QKeychain::EntryNotFound) co_return std::nullopt;
  if (job->error() != QKeychain::NoError) throw failure(operation, *job);
  co_return reader->textData();
}

QCoro::Task<void> KeychainSecureStore::write(QString key, QString value) {
  forgetReadAhead(service_, key);
  const QString operation = QStringLiteral("write");
  auto* writer = new QKeychain::WritePasswordJob(service_);
  JobPtr job(writer, &deleteJobLater);
  job->setAutoDelete(false);
  job->setKey(key);
  writer->setTextData(value);
  co_await finish(job, operation);
  if (job->error() != QKeychain::NoError) throw failure(operation, *job);
}

QCoro::Task<void> KeychainSecureStore::remove(QString key) {
  forgetReadAhead(service_, key);
  const QString operation = QStringLiteral("delete");
  JobPtr job(new QKeychain::DeletePasswordJob(service_), &deleteJobLater);
  job->setAutoDelete(false);
  job->setKey(key);
  co_await finish(job, operation);
  const auto error = job->error();
  if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) throw failure(operation, *job);
}

}  // namespace brivel
