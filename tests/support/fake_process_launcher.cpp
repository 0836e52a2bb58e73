/*
 * Records each call before answering it from the fields the test has set.
 */
#include "tests/support/fake_process_launcher.h"

namespace brivel::test {

void FakeProcessLauncher::startDetached(const QString& program, const QStringList& arguments) {
  calls.append({program, arguments, true});
  // Thrown after the recording, so failed starts also appear in `calls`.
  if (startFailure) throw ProcessStartError(*startFailure);
}

QCoro::Task<std::optional<ProcessResult>> FakeProcessLauncher::run(QString program, QStringList arguments) {
  calls.append({program, arguments, false});
  co_return runResult;
}

}  // namespace brivel::test
