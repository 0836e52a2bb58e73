// The application's only gateway to the secure store. Every read, write and delete runs
// strictly one after another in call order; a failed operation reaches its own caller and
// never blocks the ones behind it.
#pragma once

#include "app/core/platform/secure_store.h"
#include "app/core/platform/serial_queue.h"

namespace brivel {

class AppSecureStorage {
 public:
  // `backend` must outlive this object and every operation queued on it.
  explicit AppSecureStorage(SecureStore& backend);

  // The process's instance over the platform store, created on first use.
  static AppSecureStorage& instance();
  // Tools that must not touch the user's keyring (the snapshot tool) put another store under the
  // process's instance; only before its first use.
  static void useProcessBackend(SecureStore* backend);

  // Text stored under `key`, or nullopt when it is absent. Errors are the backend's own
  // (SecureStoreError for the platform store).
  QCoro::Task<std::optional<QString>> read(QString key);
  QCoro::Task<void> write(QString key, QString value);
  QCoro::Task<void> remove(QString key);

 private:
  SecureStore& backend_;
  SerialQueue queue_;
};

}  // namespace brivel
