#include "app/core/platform/keychain_secure_store.h"

#include <QCoroSignal>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPromise>

#include <qt6keychain/keychain.h>

#include <memory>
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

}  // namespace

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
  const QString operation = QStringLiteral("delete");
  JobPtr job(new QKeychain::DeletePasswordJob(service_), &deleteJobLater);
  job->setAutoDelete(false);
  job->setKey(key);
  co_await finish(job, operation);
  const auto error = job->error();
  if (error != QKeychain::NoError && error != QKeychain::EntryNotFound) throw failure(operation, *job);
}

}  // namespace brivel
