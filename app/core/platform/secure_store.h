// Seam for the platform's secure key-value store (Secret Service, Credential Manager).
// Application code goes through AppSecureStorage, which serialises every call.
#pragma once

#include <QCoroTask>
#include <QString>

#include <optional>
#include <stdexcept>

namespace brivel {

class SecureStore {
 public:
  virtual ~SecureStore() = default;

  // The stored text, or nullopt when the key is absent.
  virtual QCoro::Task<std::optional<QString>> read(QString key) = 0;
  virtual QCoro::Task<void> write(QString key, QString value) = 0;
  // Removing an absent key succeeds.
  virtual QCoro::Task<void> remove(QString key) = 0;
};

// A failed operation of the platform store. Its text names the operation, the key and the
// store's own error; never a stored value.
class SecureStoreError : public std::runtime_error {
 public:
  enum class Kind { AccessDenied, Unavailable, TimedOut, Failed };

  SecureStoreError(Kind kind, const QString& operation, const QString& key, const QString& detail);

  Kind kind() const { return kind_; }
  const QString& key() const { return key_; }

 private:
  Kind kind_;
  QString key_;
};

}  // namespace brivel
