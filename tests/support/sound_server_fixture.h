// A PulseAudio server of the test's own, on a socket in a temporary folder: a null sink as the
// output and a sine of a chosen frequency as the microphone, no device of the machine.
// Started by this process and ended by its own process id. Skips the test when pulseaudio is
// not installed.
#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

#include <memory>

namespace brivel::test {

class SoundServer {
 public:
  SoundServer() = default;
  ~SoundServer();
  SoundServer(const SoundServer&) = delete;
  SoundServer& operator=(const SoundServer&) = delete;

  // Starts it with a microphone playing `toneHz` and waits until it answers.
  bool start(int toneHz, QString* error);
  void stop();

  // The value for PULSE_SERVER ("unix:<socket>").
  QString address() const;
  // The folder of its client configuration (no autospawn), for PULSE_CLIENTCONFIG.
  QString clientConfig() const { return dir_.filePath(QStringLiteral("client.conf")); }
  // The output's monitor, the source that records what was played.
  static QString outputMonitor() { return QStringLiteral("speaker.monitor"); }

  // The strongest frequency (Hz, 5 Hz steps from 100 to 2000) of what the output played during
  // `seconds`, recorded from its monitor; 0 when nothing could be recorded or it was silent.
  int playedFrequency(double seconds) const;

  static bool available();

 private:
  QTemporaryDir dir_;
  std::unique_ptr<QProcess> process_;
};

}  // namespace brivel::test
