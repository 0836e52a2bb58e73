// Starts the real brivel_provider_panel, copied into a temporary folder with a stand-in
// application library as its data/libapp.so (tests/host/probe_app.cpp).
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QLockFile>

#include "tests/host/host_folder.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

using test::finish;
using test::HostFolder;

// File name, without ".lock", of the single-copy guard in the runtime folder. It has to equal the
// name the host uses, or the lock tests below would look at a file that no copy touches.
constexpr char kGuardName[] = "BrivelProviderPanel.6D1B6E0C-5A57-4C8E-9C57-9A1F0F6E2B41";

TEST(HostProgram, WindowThatCouldNotBeOpenedEndsWithCodeOneAndAClosedWindowWithZero) {
  struct Case {
    const char* name;
    const char* library;
    const char* mode;
    int exitCode;
  };
  // The first three rows differ in how the start fails but share exit code 1. The last row shows
  // that the same program ends with 0 once a window was opened and closed.
  const Case cases[] = {
      {"application library missing", nullptr, "channels", 1},
      {"library without the entry", BRIVEL_PROBE_NO_ENTRY, "channels", 1},
      {"entry returns non-zero", BRIVEL_PROBE_APP, "fail", 1},
      {"main window closed", BRIVEL_PROBE_APP, "channels", 0},
  };
  for (const auto& c : cases) {
    // A new folder for each row keeps the guard and data of one run away from the next.
    HostFolder folder(c.library);
    auto process = folder.start(c.mode);
    const auto done = finish(*process);
    EXPECT_TRUE(done.finished) << c.name;
    EXPECT_EQ(done.exitCode, c.exitCode) << c.name << "\n" << done.err.toStdString();
  }
}

TEST(HostProgram, HandsTheApplicationAHiddenWindowItsArgumentsAndTheTwoChannels) {
  HostFolder folder(BRIVEL_PROBE_APP);
  // The second argument holds a space and Persian letters, so it arrives unchanged only if the
  // host neither splits it nor loses its encoding.
  auto process = folder.start("channels", {QStringLiteral("--autostart"), QStringLiteral("دو کلمه")});
  const auto done = finish(*process);
  ASSERT_EQ(done.exitCode, 0) << done.err.toStdString();

  EXPECT_EQ(done.probe(QStringLiteral("hidden-before-show")), QStringList{QStringLiteral("yes")});
  EXPECT_EQ(done.probe(QStringLiteral("shown")), QStringList{QStringLiteral("yes")});
  EXPECT_EQ(done.probe(QStringLiteral("title")), QStringList{QStringLiteral("Brivel Provider")});
  EXPECT_EQ(done.probe(QStringLiteral("size")), QStringList{QStringLiteral("1280x720")});
  EXPECT_EQ(done.probe(QStringLiteral("arg")), (QStringList{QStringLiteral("--autostart"), QStringLiteral("دو کلمه")}));
  // HostFolder removes the web view variable and points XDG_DATA_HOME at its own folder, so this
  // path can only be the host's own default.
  EXPECT_EQ(done.probe(QStringLiteral("webview-folder")),
            QStringList{folder.dataHome() + QStringLiteral("/Brivel Provider/WebView2")});
  // The host began opening the keyring's session at its start and told the application once.
  EXPECT_EQ(done.probe(QStringLiteral("secure-session-opened")), QStringList{QStringLiteral("yes")});
  // Qt Multimedia and the sound server's libraries wait for the first notification sound.
  EXPECT_EQ(done.probe(QStringLiteral("multimedia-loaded")), QStringList{QStringLiteral("no")});

  // No notif.mp3 in this folder's asset folder.
  EXPECT_EQ(done.probe(QStringLiteral("notification")),
            QStringList{QStringLiteral("error:sound_unavailable:Custom notification sound could not be played.")});
  EXPECT_EQ(done.probe(QStringLiteral("notification-capitalised")), QStringList{QStringLiteral("not-implemented")});
  EXPECT_EQ(done.probe(QStringLiteral("inventory")), QStringList{QStringLiteral("success")});
  EXPECT_EQ(done.probe(QStringLiteral("unknown-channel")), QStringList{QStringLiteral("not-implemented")});
  // The failure is reported twice: as the error answer on the channel and as a line on standard
  // error.
  EXPECT_TRUE(done.err.contains(QStringLiteral("Brivel notification sound failed: sound_unavailable"))) << done.err.toStdString();
}

TEST(HostProgram, SecondStartRaisesTheFirstWindowAndExitsWithZero) {
  HostFolder folder(BRIVEL_PROBE_APP);
  auto first = folder.start("stay");
  QString firstErr;
  // The second copy may start only when the first has its window. Started side by side, either
  // could take the guard, and the roles in this test would be open.
  ASSERT_TRUE(test::waitUntil(
      [&] {
        // Each read empties the process buffer, so the text is collected. A marker split over two
        // reads is still found.
        firstErr += QString::fromUtf8(first->readAllStandardError());
        return firstErr.contains(QStringLiteral("brivel-startup: window-shown"));
      },
      std::chrono::seconds(60)))
      << firstErr.toStdString();

  QElapsedTimer clock;
  clock.start();
  auto second = folder.start("stay");
  const auto secondDone = finish(*second, 30000);
  EXPECT_TRUE(secondDone.finished);
  EXPECT_EQ(secondDone.exitCode, 0);
  // The limit lies below the 30 seconds given to finish(), so a copy that exits, but only after a
  // long wait, fails too. The clock was started before the process and includes its start-up.
  EXPECT_LT(clock.elapsed(), 15000);
  EXPECT_TRUE(secondDone.probe(QStringLiteral("shown")).isEmpty()) << "the second copy opened no window";
  // An earlier version's guard (QLockFile on the same file) sees the running copy too.
  QLockFile earlierVersion(QDir(folder.runtimeFolder()).filePath(QString::fromLatin1(kGuardName) + QStringLiteral(".lock")));
  // Zero switches off the age limit of QLockFile, so a lock is not taken over merely because it is
  // old.
  earlierVersion.setStaleLockTime(0);
  EXPECT_FALSE(earlierVersion.tryLock(0));
  // LockFailedError means that another holder has the lock. A missing folder or a lack of rights
  // would give a different error and prove nothing about the guard.
  EXPECT_EQ(earlierVersion.error(), QLockFile::LockFailedError);

  EXPECT_TRUE(test::waitUntil(
      [&] {
        firstErr += QString::fromUtf8(first->readAllStandardError());
        return firstErr.contains(QStringLiteral("brivel-startup: raise-requested"));
      },
      std::chrono::seconds(30)))
      << firstErr.toStdString();
  // The first copy has to survive being raised. It runs in "stay" mode, so the test ends it
  // itself.
  EXPECT_EQ(first->state(), QProcess::Running);
  first->kill();
  first->waitForFinished();
}

TEST(HostProgram, SecondStartExitsWithZeroWhenTheFirstCopyDoesNotAnswer) {
  HostFolder folder(BRIVEL_PROBE_APP);
  // A running copy that holds the guard but never listens: still starting, or stuck.
  QLockFile held(QDir(folder.runtimeFolder()).filePath(QString::fromLatin1(kGuardName) + QStringLiteral(".lock")));
  // The lock belongs to this test process, which is alive, so the second copy cannot treat it as
  // left over. It is declared after the folder and so is released before the folder is removed.
  ASSERT_TRUE(held.tryLock(0));

  auto second = folder.start("stay");
  const auto done = finish(*second, 30000);
  EXPECT_TRUE(done.finished);
  EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
  // Exit code 0 alone would also fit a copy that opened its window and closed it, so the missing
  // "shown" line is what proves that it gave way.
  EXPECT_TRUE(done.probe(QStringLiteral("shown")).isEmpty());
}

TEST(HostProgram, GuardLeftByACopyThatDiedDoesNotBlockTheNextStart) {
  HostFolder folder(BRIVEL_PROBE_APP);
  auto crashed = folder.start("stay");
  QString err;
  ASSERT_TRUE(test::waitUntil(
      [&] {
        err += QString::fromUtf8(crashed->readAllStandardError());
        return err.contains(QStringLiteral("brivel-startup: window-shown"));
      },
      std::chrono::seconds(60)));
  crashed->kill();  // leaves its lock file and socket file behind
  // Waiting makes sure the killed process is gone before the next copy looks at the guard.
  crashed->waitForFinished();

  auto next = folder.start("channels");
  const auto done = finish(*next);
  EXPECT_EQ(done.exitCode, 0) << done.err.toStdString();
  // A copy that gave way to another would also end with 0. Only the "shown" line tells that this
  // one took over the guard and opened its own window.
  EXPECT_EQ(done.probe(QStringLiteral("shown")), QStringList{QStringLiteral("yes")});
}

}  // namespace
}  // namespace brivel
