/*
 * Records a command, optionally holds it at the gate, then answers from `runnable`, `script` or
 * the simulated values, in that order.
 */
#include "tests/support/fake_registry.h"

#include <QCoroSignal>

namespace brivel::test {

QCoro::Task<std::optional<int>> FakeRegistry::reg(QStringList arguments) {
  calls.append(arguments);
  // Clearing `hold` does not wake commands already waiting; they go on at release() or after ten
  // seconds.
  if (hold) {
    ++waiting_;
    co_await qCoro(&gate_, &FakeRegistryGate::released, std::chrono::seconds(10));
    --waiting_;
  }
  if (!runnable) co_return std::nullopt;
  // An inner nullopt is an answer too: "reg" could not run.
  if (script)
    if (const auto scripted = script(arguments)) co_return *scripted;

  const QString operation = arguments.value(0).toLower();
  const int name = int(arguments.indexOf(QStringLiteral("/v")));
  if (name < 0) co_return 1;
  const QString id = valueId(arguments.value(1), arguments.value(name + 1));
  if (operation == QLatin1String("query")) co_return values.contains(id) ? 0 : 1;
  if (operation == QLatin1String("add")) {
    values.insert(id);
    co_return 0;
  }
  if (operation == QLatin1String("delete")) co_return values.remove(id) ? 0 : 1;
  co_return 1;
}

}  // namespace brivel::test
