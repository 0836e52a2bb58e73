/*
 * Starts other programs through QProcess, either detached or awaited to their end, and hands out
 * the launcher in use.
 */
#include "app/core/platform/process_launcher.h"

#include <QCoreApplication>
#include <QCoroProcess>
#include <QProcess>

#include <memory>

namespace brivel {

bool isForeignExecutable(const QString& program) {
#ifdef Q_OS_WIN
  Q_UNUSED(program);
  return false;
#else
  // Judged by the name alone, ignoring case; the file is not opened.
  return program.endsWith(QLatin1String(".exe"), Qt::CaseInsensitive);
#endif
}

namespace {

class SystemProcessLauncher final : public ProcessLauncher {
 public:
  void startDetached(const QString& program, const QStringList& arguments) override {
    if (isForeignExecutable(program))
      throw ProcessStartError(QStringLiteral("این فایل برنامه نصب ویندوز است و روی این سیستم اجرا نمی\u200cشود."));
    if (!QProcess::startDetached(program, arguments))
      throw ProcessStartError(QStringLiteral("برنامه نصب باز نشد. دوباره تلاش کنید."));
  }

  QCoro::Task<std::optional<ProcessResult>> run(QString program, QStringList arguments) override {
    // Owned by the coroutine's frame, so the process object lives across both waits below.
    auto process = std::make_unique<QProcess>();
    process->setProgram(program);
    process->setArguments(arguments);
    process->setProcessChannelMode(QProcess::SeparateChannels);
    auto coro = qCoro(process.get());
    if (!co_await coro.start()) co_return std::nullopt;
    // No limit: the programs run here end by themselves.
    co_await coro.waitForFinished(-1);
    if (process->exitStatus() != QProcess::NormalExit) co_return std::nullopt;
    // A non-zero exit code is still a result; only a failed start or a crash gives nullopt.
    // Standard error is kept apart and not returned.
    co_return ProcessResult{process->exitCode(), process->readAllStandardOutput()};
  }

  void quitApplication() override { QCoreApplication::exit(0); }
};

ProcessLauncher* overriddenLauncher = nullptr;

}  // namespace

ProcessLauncher& ProcessLauncher::instance() {
  static SystemProcessLauncher system;
  // The override is a plain pointer that is not owned, so it must stay alive while it is set.
  return overriddenLauncher ? *overriddenLauncher : system;
}

void ProcessLauncher::setInstance(ProcessLauncher* launcher) { overriddenLauncher = launcher; }

}  // namespace brivel
