/*
 * Each operation first awaits begin(), which logs it, counts it as running, yields to the event
 * loop and may throw a failure the test asked for. Only then does the operation touch `values`.
 */
#include "tests/support/fake_secure_store.h"

#include <QCoroTimer>

#include <chrono>

namespace brivel::test {

namespace {

QString nameOf(FakeSecureStore::Op op) {
  switch (op) {
    case FakeSecureStore::Op::Read:
      return QStringLiteral("read");
    case FakeSecureStore::Op::Write:
      return QStringLiteral("write");
    case FakeSecureStore::Op::Remove:
      return QStringLiteral("remove");
  }
  return {};
}

}  // namespace

// Entries for the same operation and key add up: two calls with 1 and 2 make the next three
// attempts fail.
void FakeSecureStore::failNext(Op op, const QString& key, int times) { failures_.append({op, key, times}); }

// `key` is a reference held across a suspension; it stays valid because the callers own their key
// by value and await this at once.
QCoro::Task<void> FakeSecureStore::begin(Op op, const QString& key) {
  log.append(nameOf(op) + QLatin1Char(' ') + key);
  maxRunningAtOnce = std::max(maxRunningAtOnce, ++running_);
  // Answer later, as the platform store does, so overlapping operations would show.
  co_await QCoro::sleepFor(std::chrono::milliseconds(0));
  for (auto& failure : failures_) {
    if (failure.op == op && failure.key == key && failure.times > 0) {
      --failure.times;
      // The throw skips the caller's own end(), so the count must be lowered here.
      end();
      throw SecureStoreError(SecureStoreError::Kind::Failed, nameOf(op), key, QStringLiteral("refused by the test"));
    }
  }
}

QCoro::Task<std::optional<QString>> FakeSecureStore::read(QString key) {
  co_await begin(Op::Read, key);
  end();
  // Looked up after the wait, so a write completed meanwhile is seen.
  const auto it = values.constFind(key);
  co_return it == values.constEnd() ? std::nullopt : std::optional<QString>(*it);
}

QCoro::Task<void> FakeSecureStore::write(QString key, QString value) {
  co_await begin(Op::Write, key);
  end();
  values.insert(key, value);
}

QCoro::Task<void> FakeSecureStore::remove(QString key) {
  co_await begin(Op::Remove, key);
  end();
  values.remove(key);
}

}  // namespace brivel::test
