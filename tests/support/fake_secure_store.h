// An in-memory secure store for tests: it answers asynchronously (one turn of the event loop),
// records every operation in call order, counts how many run at once, and fails on request.
#pragma once

#include "app/core/platform/secure_store.h"

#include <QHash>
#include <QStringList>

namespace brivel::test {

class FakeSecureStore final : public SecureStore {
 public:
  enum class Op { Read, Write, Remove };

  QCoro::Task<std::optional<QString>> read(QString key) override;
  QCoro::Task<void> write(QString key, QString value) override;
  QCoro::Task<void> remove(QString key) override;

  // The next `times` operations of kind `op` on `key` fail with SecureStoreError.
  void failNext(Op op, const QString& key, int times = 1);

  // Stored values; tests may set and inspect them directly.
  QHash<QString, QString> values;
  // "read <key>", "write <key>", "remove <key>" in the order the operations started.
  QStringList log;
  int maxRunningAtOnce = 0;

 private:
  QCoro::Task<void> begin(Op op, const QString& key);
  void end() { --running_; }

  struct Failure {
    Op op;
    QString key;
    int times;
  };
  QList<Failure> failures_;
  int running_ = 0;
};

}  // namespace brivel::test
