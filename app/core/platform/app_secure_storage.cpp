#include "app/core/platform/app_secure_storage.h"

#include "app/core/platform/keychain_secure_store.h"

namespace brivel {

AppSecureStorage::AppSecureStorage(SecureStore& backend) : backend_(backend) {}

AppSecureStorage& AppSecureStorage::instance() {
  static KeychainSecureStore backend;
  static AppSecureStorage storage(backend);
  return storage;
}

QCoro::Task<std::optional<QString>> AppSecureStorage::read(QString key) {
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
