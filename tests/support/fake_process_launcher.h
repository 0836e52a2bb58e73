// A process launcher for tests: starts nothing, records every start, run and quit in call order,
// and answers runs and starts as the test says.
#pragma once

#include "app/core/platform/process_launcher.h"

#include <QList>

namespace brivel::test {

class FakeProcessLauncher final : public ProcessLauncher {
 public:
  struct Call {
    QString program;
    QStringList arguments;
    bool detached = false;
  };

  void startDetached(const QString& program, const QStringList& arguments) override;
  QCoro::Task<std::optional<ProcessResult>> run(QString program, QStringList arguments) override;
  void quitApplication() override { ++quits; }

  QList<Call> calls;
  int quits = 0;
  // Set: every detached start fails with this message.
  std::optional<QString> startFailure;
  // What every run answers (none: the program could not be started).
  std::optional<ProcessResult> runResult;
};

// Puts a launcher in place of the system's for the lifetime of this object.
class ScopedProcessLauncher {
 public:
  explicit ScopedProcessLauncher(ProcessLauncher* launcher) { ProcessLauncher::setInstance(launcher); }
  ~ScopedProcessLauncher() { ProcessLauncher::setInstance(nullptr); }
};

}  // namespace brivel::test
