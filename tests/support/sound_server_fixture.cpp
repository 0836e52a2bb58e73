/*
 * Runs a private pulseaudio process and measures what is played into it. start writes a client
 * configuration, launches the server with its socket and state in the temporary folder, then polls
 * with pactl until both default devices are set. playedFrequency needs that server running: it
 * records the output's monitor with parec and searches the samples for the strongest tone. Both
 * methods point their client programs at the server through the same address and configuration
 * path.
 */
#include "tests/support/sound_server_fixture.h"

#include "tests/support/task_runner.h"

#include <QFile>
#include <QProcessEnvironment>
#include <QStandardPaths>

#include <cmath>
#include <vector>

namespace brivel::test {

// The process ends here, before the members, and so the temporary folder with the socket, are
// destroyed.
SoundServer::~SoundServer() { stop(); }

bool SoundServer::available() {
  return !QStandardPaths::findExecutable(QStringLiteral("pulseaudio")).isEmpty() &&
         !QStandardPaths::findExecutable(QStringLiteral("parec")).isEmpty();
}

QString SoundServer::address() const { return QStringLiteral("unix:") + dir_.filePath(QStringLiteral("native")); }

bool SoundServer::start(int toneHz, QString* error) {
  stop();
  QFile conf(clientConfig());
  // Without this setting a client that finds no server could launch one of its own.
  if (!conf.open(QIODevice::WriteOnly) || conf.write("autospawn = no\n") < 0) {
    if (error) *error = QStringLiteral("no client configuration");
    return false;
  }
  conf.close();
  process_ = std::make_unique<QProcess>();
  process_->setProcessChannelMode(QProcess::MergedChannels);
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Its state, cookie and runtime files stay in the folder; no session bus is asked for.
  for (const char* name : {"HOME", "XDG_RUNTIME_DIR", "XDG_CONFIG_HOME", "PULSE_RUNTIME_PATH", "PULSE_STATE_PATH"}) {
    env.insert(QString::fromLatin1(name), dir_.path());
  }
  // No session bus (another server would hold its name there), nor one found through X.
  env.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), QStringLiteral("unix:path=") + dir_.filePath(QStringLiteral("no-bus")));
  env.remove(QStringLiteral("DISPLAY"));
  process_->setProcessEnvironment(env);
  const QStringList args{
      QStringLiteral("-n"),  // no default configuration: only the modules below
      QStringLiteral("--daemonize=no"),
      QStringLiteral("--exit-idle-time=-1"),
      QStringLiteral("--use-pid-file=no"),
      QStringLiteral("--disable-shm=yes"),
      QStringLiteral("--log-target=stderr"),
      QStringLiteral("--log-level=error"),
      QStringLiteral("-L"),
      QStringLiteral("module-native-protocol-unix socket=%1 auth-anonymous=1").arg(dir_.filePath(QStringLiteral("native"))),
      QStringLiteral("-L"),
      QStringLiteral("module-null-sink sink_name=speaker rate=48000"),
      // The microphone: a sine played into a sink of its own, whose monitor is remapped into a
      // source (pulsesrc stalls after a few buffers on module-sine-source itself).
      QStringLiteral("-L"),
      QStringLiteral("module-null-sink sink_name=tone rate=48000"),
      QStringLiteral("-L"),
      QStringLiteral("module-sine sink=tone frequency=%1").arg(toneHz),
      QStringLiteral("-L"),
      QStringLiteral("module-remap-source master=tone.monitor source_name=microphone"),
  };
  process_->start(QStringLiteral("pulseaudio"), args);
  if (!process_->waitForStarted(5000)) {
    if (error) *error = QStringLiteral("pulseaudio did not start: %1").arg(process_->errorString());
    return false;
  }
  QByteArray output;
  const bool answering = waitUntil(
      [&] {
        output += process_->readAll();
        // A server that has exited ends the wait early; the state check after the wait turns that
        // into a failure.
        if (process_->state() != QProcess::Running) return true;
        QProcess info;
        QProcessEnvironment clientEnv = QProcessEnvironment::systemEnvironment();
        clientEnv.insert(QStringLiteral("PULSE_SERVER"), address());
        clientEnv.insert(QStringLiteral("PULSE_CLIENTCONFIG"), clientConfig());
        info.setProcessEnvironment(clientEnv);
        // The output and the microphone are the server's defaults.
        for (const QStringList& args : {QStringList{QStringLiteral("set-default-sink"), QStringLiteral("speaker")},
                                        QStringList{QStringLiteral("set-default-source"), QStringLiteral("microphone")}}) {
          info.start(QStringLiteral("pactl"), args);
          // A refused or slow command only means not yet: the next poll runs both again, and
          // setting a default twice does no harm.
          if (!info.waitForFinished(3000) || info.exitCode() != 0) return false;
        }
        return true;
      },
      std::chrono::seconds(10));
  if (!answering || process_->state() != QProcess::Running) {
    if (error) *error = QStringLiteral("pulseaudio did not answer: %1").arg(QString::fromUtf8(output.right(2000)));
    stop();
    return false;
  }
  return true;
}

void SoundServer::stop() {
  if (!process_) return;
  if (process_->state() != QProcess::NotRunning) {
    process_->kill();
    // Waiting lets the process be gone before its QProcess is destroyed or start launches another.
    process_->waitForFinished(5000);
  }
  process_.reset();
}

int SoundServer::playedFrequency(double seconds) const {
  constexpr int kRate = 8000;
  QProcess rec;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("PULSE_SERVER"), address());
  env.insert(QStringLiteral("PULSE_CLIENTCONFIG"), clientConfig());
  rec.setProcessEnvironment(env);
  rec.start(QStringLiteral("parec"), {QStringLiteral("--device=%1").arg(outputMonitor()), QStringLiteral("--raw"), QStringLiteral("--format=s16le"),
                                      QStringLiteral("--rate=%1").arg(kRate), QStringLiteral("--channels=1"), QStringLiteral("--latency-msec=20")});
  if (!rec.waitForStarted(3000)) return 0;
  QByteArray bytes;
  // Two bytes per mono 16-bit sample: 0.5 seconds is 4000 samples, so 8000 bytes.
  const qsizetype wanted = qsizetype(seconds * kRate) * 2;
  // Waiting this way keeps this thread's event loop turning, so playback driven by it goes on
  // during the recording.
  waitUntil(
      [&] {
        bytes += rec.readAllStandardOutput();
        return bytes.size() >= wanted || rec.state() != QProcess::Running;
      },
      std::chrono::milliseconds(int(seconds * 1000) + 20000));  // a loaded machine starts the recorder slowly
  rec.kill();
  rec.waitForFinished(3000);
  if (bytes.size() < wanted) return 0;
  // The first part may still be the start of the stream; the frequency is read from the rest.
  std::vector<double> x;
  const auto* samples = reinterpret_cast<const qint16*>(bytes.constData());
  // wanted counts bytes, so wanted / 2 is the sample count and wanted / 4 its middle. For one
  // second, samples 4000 to 7999 are used, scaled to the range from -1 to just below 1.
  for (qsizetype i = wanted / 4; i < wanted / 2; ++i) x.push_back(samples[i] / 32768.0);
  double energy = 0;
  for (double v : x) energy += v * v;
  // A mean square below 1e-6, an RMS under 0.001 of full scale, counts as silence; otherwise faint
  // noise would still yield some strongest frequency.
  if (x.empty() || energy / double(x.size()) < 1e-6) return 0;
  int best = 0;
  double bestPower = 0;
  for (int f = 100; f <= 2000; f += 5) {
    // Goertzel at f.
    const double w = 2.0 * M_PI * f / kRate;
    const double c = 2.0 * std::cos(w);
    double s1 = 0, s2 = 0;
    for (double v : x) {
      const double s0 = v + c * s1 - s2;
      s2 = s1;
      s1 = s0;
    }
    // Squared magnitude at f from the last two states, without complex arithmetic. The powers are
    // only compared with each other over the same samples, so no scaling by length is needed.
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    if (power > bestPower) {
      bestPower = power;
      best = f;
    }
  }
  return best;
}

}  // namespace brivel::test
