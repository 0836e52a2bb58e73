// The real brivel_provider_panel, copied into a temporary folder with a stand-in application
// library as its data/libapp.so (tests/host/probe_app.cpp), started and waited for.
#pragma once

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

namespace brivel::test {

// A program folder of its own, with its own runtime folder so copies in other tests never meet.
class HostFolder {
 public:
  // A null library leaves data/ without libapp.so, which is how a test sets up a missing
  // application library. The checks are EXPECT because gtest's ASSERT cannot be used in a
  // constructor; after a failed copy the test therefore goes on and fails again at the start.
  explicit HostFolder(const char* library) {
    const QString program = dir_.filePath(QStringLiteral("brivel_provider_panel"));
    EXPECT_TRUE(QFile::copy(QStringLiteral(BRIVEL_HOST_PROGRAM), program));
    QFile::setPermissions(program, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("data")));
    EXPECT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("run")));
    EXPECT_TRUE(QDir(dir_.path()).mkpath(QStringLiteral("share")));
    // Owner-only access is what the XDG base directory rules ask of XDG_RUNTIME_DIR. The folder
    // has to exist by now, so this follows mkpath.
    QFile::setPermissions(runtimeFolder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (library != nullptr) {
      EXPECT_TRUE(QFile::copy(QString::fromUtf8(library), dir_.filePath(QStringLiteral("data/libapp.so"))));
    }
  }

  QString runtimeFolder() const { return dir_.filePath(QStringLiteral("run")); }
  QString dataHome() const { return dir_.filePath(QStringLiteral("share")); }

  std::unique_ptr<QProcess> start(const QByteArray& mode, const QStringList& args = {},
                                  const QProcessEnvironment& extra = {}) const {
    auto process = std::make_unique<QProcess>();
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtimeFolder());
    env.insert(QStringLiteral("XDG_DATA_HOME"), dataHome());
    env.insert(QStringLiteral("BRIVEL_TRACE_STARTUP"), QStringLiteral("1"));
    env.insert(QStringLiteral("BRIVEL_PROBE_MODE"), QString::fromLatin1(mode));
    // An inherited value would count as the caller's choice and hide the folder the program picks
    // by itself.
    env.remove(QStringLiteral("WEBVIEW2_USER_DATA_FOLDER"));
    // Applied last, so an entry in extra replaces the inherited value or the one set above for the
    // same key.
    for (const QString& key : extra.keys()) env.insert(key, extra.value(key));
    process->setProcessEnvironment(env);
    process->start(dir_.filePath(QStringLiteral("brivel_provider_panel")), args);
    EXPECT_TRUE(process->waitForStarted());
    // QProcess kills a program that still runs when it is destroyed. Declare the HostFolder before
    // the process, so the process goes first and the folder is removed after it.
    return process;
  }

 private:
  QTemporaryDir dir_;
};

struct Finished {
  bool finished = false;
  int exitCode = -1;
  QString out;
  QString err;

  // The value of every "probe: key=value" line for `key`, in order.
  QStringList probe(const QString& key) const {
    QStringList values;
    // The equals sign belongs to the prefix, so "notification" does not also match
    // "notification-capitalised". A line with nothing after the sign yields one empty string,
    // while a key that was not printed yields an empty list.
    const QString prefix = QStringLiteral("probe: ") + key + QLatin1Char('=');
    for (const QString& line : out.split(QLatin1Char('\n'))) {
      if (line.startsWith(prefix)) values.append(line.mid(prefix.size()));
    }
    return values;
  }
};

inline Finished finish(QProcess& process, int timeoutMs = 60000) {
  Finished result;
  result.finished = process.waitForFinished(timeoutMs);
  if (!result.finished) {
    process.kill();
    process.waitForFinished();
  }
  // The exit code means something only after a normal exit. A crash, or the kill above after a
  // timeout, becomes -1 and cannot pass for 0 or 1.
  result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
  result.out = QString::fromUtf8(process.readAllStandardOutput());
  result.err = QString::fromUtf8(process.readAllStandardError());
  return result;
}

}  // namespace brivel::test
