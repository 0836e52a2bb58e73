// The seam to starting other programs: a detached start (the installer), a run that is waited
// for (a check of a file's signer), and ending this application.
#pragma once

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <exception>
#include <optional>

#include "app/core/utils/message_error.h"

namespace brivel {

// A program could not be started; the message is a Persian sentence meant for the user.
class ProcessStartError : public MessageError {
 public:
  using MessageError::MessageError;
};

struct ProcessResult {
  int exitCode = 0;
  QByteArray standardOutput;
};

class ProcessLauncher {
 public:
  virtual ~ProcessLauncher() = default;

  // Starts `program` with `arguments` (no shell) and does not wait for it. Throws
  // ProcessStartError when it could not be started.
  virtual void startDetached(const QString& program, const QStringList& arguments) = 0;
  // Runs `program` with `arguments` (no shell) to its end; none when it could not be started or
  // crashed.
  virtual QCoro::Task<std::optional<ProcessResult>> run(QString program, QStringList arguments) = 0;
  // Ends this application.
  virtual void quitApplication() = 0;

  // The system's, or the launcher a test put in its place.
  static ProcessLauncher& instance();
  static void setInstance(ProcessLauncher* launcher);  // nullptr restores the system's
};

// A Windows program (by its ".exe" name) on a system that cannot run one.
bool isForeignExecutable(const QString& program);

}  // namespace brivel
