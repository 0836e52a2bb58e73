// A registry for tests that records every "reg" command line and answers like "reg" over an
// in-memory set of values: query 0 when the value is there, add 0, delete 0 when it was there
// and 1 otherwise. A test may script the exit codes, make "reg" impossible to run, or hold
// commands until it releases them.
#pragma once

#include "app/core/platform/registry.h"

#include <QList>
#include <QObject>
#include <QSet>

#include <functional>

namespace brivel::test {

class FakeRegistryGate : public QObject {
  Q_OBJECT
 Q_SIGNALS:
  void released();
};

class FakeRegistry final : public Registry {
 public:
  QCoro::Task<std::optional<int>> reg(QStringList arguments) override;

  // "<key>\\<value name>" of the values present, keys and names as given.
  static QString valueId(const QString& key, const QString& name) { return key + QLatin1Char('\\') + name; }

  QList<QStringList> calls;
  QSet<QString> values;
  // Consulted first; an answer of its own replaces the simulated one.
  std::function<std::optional<std::optional<int>>(const QStringList&)> script;
  bool runnable = true;
  // While set, each command waits (after being recorded) until release().
  bool hold = false;
  void release() { Q_EMIT gate_.released(); }
  int waiting() const { return waiting_; }

 private:
  FakeRegistryGate gate_;
  int waiting_ = 0;
};

}  // namespace brivel::test
