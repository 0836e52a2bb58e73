// The platform's secure store through QtKeychain: Secret Service on Linux, Credential Manager on
// Windows. Never falls back to plain-text storage.
#pragma once

#include "app/core/platform/secure_store.h"

#include <chrono>

namespace brivel {

class KeychainSecureStore final : public SecureStore {
 public:
  static constexpr auto kDefaultService = "pet.brivel.provider";
  // Long enough for the user to answer an unlock prompt of the keyring.
  static constexpr std::chrono::milliseconds kDefaultTimeout{30000};

  explicit KeychainSecureStore(QString service = QString::fromLatin1(kDefaultService),
                               std::chrono::milliseconds timeout = kDefaultTimeout);

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

 private:
  QString service_;
  std::chrono::milliseconds timeout_;
};

}  // namespace brivel
