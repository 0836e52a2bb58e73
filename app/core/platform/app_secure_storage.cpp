/*
 * Puts reads, writes and removals on one shared queue, as jobs that call the backend.
 */
#include "app/core/platform/app_secure_storage.h"

#include "app/core/platform/keychain_secure_store.h"

namespace brivel {

AppSecureStorage::AppSecureStorage(SecureStore& backend) : backend_(backend) {}

namespace {
SecureStore* processBackend = nullptr;
}

void AppSecureStorage::useProcessBackend(SecureStore* backend) { processBackend = backend; }

AppSecureStorage& AppSecureStorage::instance() {
  // The lambda runs once, so a backend set after the first call changes nothing. The storage is
  // never deleted.
  static AppSecureStorage* storage = [] {
    if (processBackend) return new AppSecureStorage(*processBackend);
    static KeychainSecureStore keychain;
    return new AppSecureStorage(keychain);
  }();
  return *storage;
}

QCoro::Task<std::optional<QString>> AppSecureStorage::read(QString key) {
  // The job owns its key, since it may run after this call has returned, and reaches the backend
  // through `this`.
  return queue_.run([this, key = std::move(key)] { return backend_.read(key); });
}

QCoro::Task<void> AppSecureStorage::write(QString key, QString value) {
  return queue_.run(
      [this, key = std::move(key), value = std::move(value)] { return backend_.write(key, value); });
}

QCoro::Task<void> AppSecureStorage::remove(QString key) {
  return queue_.run([this, key = std::move(key)] { return backend_.remove(key); });
}

}  // namespace brivel
