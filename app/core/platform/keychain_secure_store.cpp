#include "app/core/platform/keychain_secure_store.h"

#include <QCoroSignal>
#include <QFutureWatcher>
#include <QLoggingCategory>
#include <QPromise>

#include <qt6keychain/keychain.h>

#include <memory>
#include <thread>

#if defined(Q_OS_LINUX)
#include <dlfcn.h>
#endif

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

// Finished (a default future is) unless prepareSession started the opening.
QFuture<void>& keychainSessionOpening() {
  static QFuture<void> opening;
  return opening;
}

#if defined(Q_OS_LINUX)
// QtKeychain loads libsecret at run time, so this does too (the same library, so the same
// instance). Every lookup and store of libsecret goes through its shared backend, created once
// with its session (the key exchange) and kept by the library for the rest of the process, so
// creating it here leaves the first request only its own round trip. The backend is created in a
// main context of this thread's own: its key exchange then runs here, and the answers of the
// requests, made from the main thread, come back there as before.
struct KeychainBackendOpening {
  bool done = false;
  void* (*finish)(void* result, void** error) = nullptr;
  void (*freeError)(void* error) = nullptr;
};

void keychainBackendOpened(void* /*source*/, void* result, void* data) {
  auto* opening = static_cast<KeychainBackendOpening*>(data);
  void* error = nullptr;
  // Not released: like libsecret's own callers, the reference is the one the library caches.
  opening->finish(result, &error);
  if (error != nullptr) opening->freeError(error);  // the first request meets it again and reports it
  opening->done = true;
}

void keychainOpenSecretBackend() {
  void* library = dlopen("libsecret-1.so.0", RTLD_NOW);
  if (library == nullptr) return;
  const auto symbol = [library](const char* name) { return dlsym(library, name); };
  // secret_backend_get(SecretBackendFlags, GCancellable*, GAsyncReadyCallback, gpointer)
  const auto getBackend = reinterpret_cast<void (*)(int, void*, void (*)(void*, void*, void*), void*)>(
      symbol("secret_backend_get"));
  KeychainBackendOpening opening;
  opening.finish = reinterpret_cast<void* (*)(void*, void**)>(symbol("secret_backend_get_finish"));
  opening.freeError = reinterpret_cast<void (*)(void*)>(symbol("g_error_free"));
  const auto newContext = reinterpret_cast<void* (*)()>(symbol("g_main_context_new"));
  const auto pushContext = reinterpret_cast<void (*)(void*)>(symbol("g_main_context_push_thread_default"));
  const auto popContext = reinterpret_cast<void (*)(void*)>(symbol("g_main_context_pop_thread_default"));
  const auto iterate = reinterpret_cast<int (*)(void*, int)>(symbol("g_main_context_iteration"));
  const auto unrefContext = reinterpret_cast<void (*)(void*)>(symbol("g_main_context_unref"));
  if (getBackend == nullptr || opening.finish == nullptr || opening.freeError == nullptr || newContext == nullptr ||
      pushContext == nullptr || popContext == nullptr || iterate == nullptr || unrefContext == nullptr)
    return;
  constexpr int kOpenSession = 1 << 1;  // SECRET_BACKEND_OPEN_SESSION
  void* context = newContext();
  pushContext(context);
  getBackend(kOpenSession, nullptr, &keychainBackendOpened, &opening);
  // Ends: every D-Bus call of the opening has a time limit of its own.
  while (!opening.done) iterate(context, 1);
  popContext(context);
  unrefContext(context);
}
#endif

}  // namespace

void KeychainSecureStore::prepareSession() {
#if defined(Q_OS_LINUX)
  if (!keychainSessionOpening().isFinished()) return;
  QPromise<void> promise;
  keychainSessionOpening() = promise.future();
  promise.start();
  // Detached: a keyring that never answers must not hold up the end of the process.
  std::thread([promise = std::move(promise)]() mutable {
    keychainOpenSecretBackend();
    traceStartup("secure-store-session-opened");
    promise.finish();
  }).detach();
#endif
}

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
