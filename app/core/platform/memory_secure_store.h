// A secure store that lives in memory only, for tools that render the application without the
// user's keyring (the snapshot tool).
#pragma once

#include <QHash>

#include "app/core/platform/secure_store.h"

namespace brivel {

class MemorySecureStore final : public SecureStore {
 public:
  QCoro::Task<std::optional<QString>> read(QString key) override {
    const auto it = values_.constFind(key);
    co_return it == values_.constEnd() ? std::nullopt : std::optional<QString>(*it);
  }
  QCoro::Task<void> write(QString key, QString value) override {
    values_.insert(key, value);
    co_return;
  }
  QCoro::Task<void> remove(QString key) override {
    values_.remove(key);
    co_return;
  }

 private:
  QHash<QString, QString> values_;
};

}  // namespace brivel
