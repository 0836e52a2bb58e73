// Starting with Windows through the registry seam: the exact "reg" command lines, the answers
// they give, the dialog, and the stand-in of systems without a registry.
#include <gtest/gtest.h>

#include <QTest>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>

#include "app/core/app_update/data/windows_autostart.h"
#include "app/core/app_update/presentation/windows_autostart_dialog.h"
#include "app/core/platform/registry.h"
#include "app/core/widgets/app_switch.h"
#include "app/core/widgets/app_toast.h"
#include "tests/support/fake_registry.h"
#include "tests/support/recording_overlay_host.h"
#include "tests/support/task_runner.h"

namespace brivel {
namespace {

const QString kRun = QStringLiteral("HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run");
const QString kChoice = QStringLiteral("HKCU\\Software\\BrivelProvider");
const QString kProgram = QStringLiteral("C:\\Program Files\\Brivel Provider\\brivel_provider_panel.exe");
// The path holds a space, so the quotes belong to the registry data itself. Without them a command
// line splitter would take C:\Program as the program and the rest as arguments.
const QString kRunData = QStringLiteral("\"C:\\Program Files\\Brivel Provider\\brivel_provider_panel.exe\" --autostart");

// These helpers spell out whole argument lists, without the leading "reg". They are compared as
// lists, so a changed order of switches in WindowsAutostart fails the tests even where "reg" would
// accept it.
QStringList queryRun() { return {QStringLiteral("query"), kRun, QStringLiteral("/v"), QStringLiteral("BrivelProvider")}; }
QStringList addRun() {
  return {QStringLiteral("add"), kRun, QStringLiteral("/v"), QStringLiteral("BrivelProvider"), QStringLiteral("/t"),
          QStringLiteral("REG_SZ"), QStringLiteral("/d"), kRunData, QStringLiteral("/f")};
}
// With /f "reg" does not ask for confirmation, which nobody could answer here.
QStringList deleteRun() { return {QStringLiteral("delete"), kRun, QStringLiteral("/v"), QStringLiteral("BrivelProvider"), QStringLiteral("/f")}; }
// The refusal lives under another key than the Run value, so a script can make one fail and let
// the other through by looking at the key alone.
QStringList forgetChoice() {
  return {QStringLiteral("delete"), kChoice, QStringLiteral("/v"), QStringLiteral("AutostartDisabled"), QStringLiteral("/f")};
}
QStringList recordChoice() {
  return {QStringLiteral("add"), kChoice, QStringLiteral("/v"), QStringLiteral("AutostartDisabled"), QStringLiteral("/t"),
          QStringLiteral("REG_DWORD"), QStringLiteral("/d"), QStringLiteral("1"), QStringLiteral("/f")};
}

// The registry is declared before the autostart object that works on it, so it is built first and
// destroyed last. Swapping the two members would hand over an object that does not exist yet.
class WindowsAutostartTest : public ::testing::Test {
 protected:
  // runTask carries the coroutine through to its result, so the tests can look at registry.calls
  // right after the call.
  bool isEnabled() { return test::runTask(autostart.isEnabled()); }
  bool setEnabled(bool on) { return test::runTask(autostart.setEnabled(on)); }

  test::FakeRegistry registry;
  WindowsAutostart autostart{registry, kProgram};
};

TEST_F(WindowsAutostartTest, RunValueHoldsThePathInQuotesAndTheArgument) {
  EXPECT_EQ(WindowsAutostart::valueFor(kProgram), kRunData);
}

// The list comparison fixes the order as well: the Run value is written first, and the refusal is
// dropped only after that. No refusal was recorded here, so the second command has nothing to
// remove, yet the answer is still true.
TEST_F(WindowsAutostartTest, SwitchingOnAddsTheRunValueThenForgetsTheRecordedRefusal) {
  EXPECT_TRUE(setEnabled(true));
  EXPECT_EQ(registry.calls, (QList<QStringList>{addRun(), forgetChoice()}));
  EXPECT_TRUE(isEnabled());
  // The state is not remembered from the switch: isEnabled asks the registry again, which leaves a
  // query as the last call.
  EXPECT_EQ(registry.calls.last(), queryRun());
}

TEST_F(WindowsAutostartTest, SwitchingOffTwiceSucceedsBothTimesAndRecordsTheChoice) {
  // Putting the value straight into the fake leaves no trace in calls, so the list below holds
  // only what setEnabled sends.
  registry.values.insert(test::FakeRegistry::valueId(kRun, QStringLiteral("BrivelProvider")));
  EXPECT_TRUE(setEnabled(false));
  EXPECT_EQ(registry.calls, (QList<QStringList>{deleteRun(), recordChoice()}));
  registry.calls.clear();
  // The value is gone now, so "reg delete" fails; the query says it is off.
  EXPECT_TRUE(setEnabled(false));
  // The extra query tells a value that is already absent from one that could not be deleted. It
  // runs only after a failed delete, which is why the first switch-off has two calls and this one
  // three.
  EXPECT_EQ(registry.calls, (QList<QStringList>{deleteRun(), queryRun(), recordChoice()}));
  EXPECT_FALSE(isEnabled());
}

TEST_F(WindowsAutostartTest, FailuresReadAsOffAndChangeNothing) {
  // Switching on refused: nothing recorded beside it.
  registry.script = [](const QStringList& args) -> std::optional<std::optional<int>> {
    // The outer optional says whether the script answers at all, the inner one carries the exit
    // code. Here each "add" ends with 5 and other commands get the fake's usual handling.
    if (args.value(0) == QLatin1String("add")) return std::optional<int>(5);
    return std::nullopt;
  };
  EXPECT_FALSE(setEnabled(true));
  // The refusal must outlive a failed switch-on, so forgetChoice may not appear here.
  EXPECT_EQ(registry.calls, QList<QStringList>{addRun()});

  // Recording the choice fails: the answer stays.
  registry.calls.clear();
  registry.script = [](const QStringList& args) -> std::optional<std::optional<int>> {
    // Argument 1 is the key in both "add" and "delete". When switching on, only forgetChoice
    // matches, since addRun names the Run key.
    if (args.value(1) == QLatin1String("HKCU\\Software\\BrivelProvider")) return std::optional<int>(1);
    return std::nullopt;
  };
  EXPECT_TRUE(setEnabled(true));
  // Both commands were sent. Only the first decides the result; the exit code 1 of the second is
  // ignored.
  EXPECT_EQ(registry.calls.size(), 2);

  // "reg" cannot be run at all.
  registry.calls.clear();
  registry.script = nullptr;
  registry.runnable = false;
  EXPECT_FALSE(isEnabled());
  EXPECT_FALSE(setEnabled(true));
  EXPECT_FALSE(setEnabled(false));
  // One call per request: when "reg" cannot start, the failed delete is not followed by a query,
  // and no choice is recorded.
  EXPECT_EQ(registry.calls, (QList<QStringList>{queryRun(), addRun(), deleteRun()}));
}

class WindowsAutostartDialogTest : public WindowsAutostartTest {
 protected:
  void SetUp() override { window.resize(600, 400); }
  // The dialog gets its own WindowsAutostart on the fixture's registry, so a test can steer and
  // inspect what it does. Its task runs until the dialog closes, so it is kept in a member;
  // waiting for its end here would never return. The result is null if the top layer is something
  // else, and callers must check that first.
  WindowsAutostartDialog* open() {
    auto shared = std::make_shared<WindowsAutostart>(registry, kProgram);
    shown = showWindowsAutostartDialog(&page, shared);
    EXPECT_TRUE(test::waitUntil([this] { return host.layerCount() == 1; }));
    return qobject_cast<WindowsAutostartDialog*>(host.topContent());
  }

  QWidget window;
  test::RecordingOverlayHost host{&window};
  // The page is a member and also a child of window. Declared later, it is destroyed first and
  // leaves its parent; in the reverse order window would delete an object it does not own.
  QWidget page{&window};
  QCoro::Task<void> shown;
};

TEST_F(WindowsAutostartDialogTest, ShowsWhatTheRegistryHoldsAndSavesEachToggleAtOnce) {
  // The value was removed by another tool: the switch opens off.
  WindowsAutostartDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  auto* toggle = dialog->findChild<AppSwitchTile*>(QStringLiteral("autostartSwitch"));
  ASSERT_NE(toggle, nullptr) << "the kit's switch row";
  const auto tap = [toggle] { QTest::mouseClick(toggle->control(), Qt::LeftButton); };
  EXPECT_EQ(dialog->findChild<QLabel*>(QStringLiteral("autostartTitle"))->text(), QStringLiteral("اجرا با ویندوز"));
  EXPECT_FALSE(toggle->value());
  EXPECT_EQ(toggle->stateText(), QStringLiteral("بریول را هر بار خودتان باز می\u200cکنید."));

  // Held commands get no answer yet, which freezes the dialog in the middle of saving. Clearing
  // the calls removes the query made on opening.
  registry.hold = true;
  registry.calls.clear();
  tap();
  // Not saved yet: the switch shows the old value, and a second toggle changes nothing.
  EXPECT_TRUE(dialog->isSaving());
  EXPECT_FALSE(toggle->value());
  tap();
  // The add is logged when it is issued, not when it is answered. forgetChoice is missing because
  // it waits for that answer.
  EXPECT_EQ(registry.calls, QList<QStringList>{addRun()});
  // The hold ends before the release, so that the forgetChoice following the add is not held in
  // its turn.
  registry.hold = false;
  registry.release();
  ASSERT_TRUE(test::waitUntil([dialog] { return !dialog->isSaving(); }));
  EXPECT_TRUE(toggle->value());
  EXPECT_EQ(toggle->stateText(), QStringLiteral("بریول بعد از ورود به ویندوز خودش باز می\u200cشود."));
  EXPECT_EQ(registry.calls, (QList<QStringList>{addRun(), forgetChoice()}));

  dialog->findChild<QPushButton*>(QStringLiteral("autostartClose"))->click();
  EXPECT_EQ(host.layerCount(), 0);
}

TEST_F(WindowsAutostartDialogTest, AFailedSaveKeepsTheOldValueAndSaysSo) {
  registry.values.insert(test::FakeRegistry::valueId(kRun, QStringLiteral("BrivelProvider")));
  WindowsAutostartDialog* dialog = open();
  ASSERT_NE(dialog, nullptr);
  auto* toggle = dialog->findChild<AppSwitchTile*>(QStringLiteral("autostartSwitch"));
  ASSERT_NE(toggle, nullptr);
  EXPECT_TRUE(toggle->value());
  // The registry breaks only after opening, so the dialog has read "on" and just the save fails.
  registry.runnable = false;
  QTest::mouseClick(toggle->control(), Qt::LeftButton);
  ASSERT_TRUE(test::waitUntil([dialog] { return !dialog->isSaving(); }));
  EXPECT_TRUE(toggle->value());
  // The switch and the dialog's own value must agree after the failure, or the next toggle would
  // start from a state the registry does not have.
  EXPECT_TRUE(dialog->value());
  ASSERT_EQ(host.toasts.size(), 1);
  auto* toast = qobject_cast<AppToast*>(host.toasts[0].data());
  ASSERT_NE(toast, nullptr);
  EXPECT_EQ(toast->message(), QStringLiteral("تنظیم اجرای خودکار ذخیره نشد. دوباره امتحان کنید."));
  EXPECT_EQ(toast->type(), ToastType::error);
  host.dismissTop();  // closing by a tap outside ends the dialog's task
  EXPECT_EQ(host.layerCount(), 0);
}

// Backslashes count as escapes only in front of a quote. So a\"b becomes "a\\\"b": the backslash
// is doubled and the quote gets one more. A trailing backslash is doubled too, because the closing
// quote follows it, while those inside a path stay single. An empty argument needs a pair of
// quotes or it would vanish from the line.
TEST(Registry, WindowsArgumentsAreQuotedTheWayTheCRuntimeSplitsThem) {
  struct Case {
    const char* argument;
    const char* quoted;
  };
  const Case cases[] = {
      {"add", "add"},
      {"HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run", "HKCU\\Software\\Microsoft\\Windows\\CurrentVersion\\Run"},
      {"\"C:\\Program Files\\B\\b.exe\" --autostart", "\"\\\"C:\\Program Files\\B\\b.exe\\\" --autostart\""},
      {"", "\"\""},
      {"C:\\dir with space\\", "\"C:\\dir with space\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
  };
  for (const auto& c : cases) {
    const QString argument = QString::fromUtf8(c.argument);
    EXPECT_EQ(windowsCommandLineArgument(argument), QString::fromUtf8(c.quoted)) << c.argument;
    // Splitting the quoted form must give back exactly one argument, equal to the input.
    EXPECT_EQ(splitWindowsCommandLine(windowsCommandLineArgument(argument)), QStringList{argument}) << c.argument;
  }
  const QStringList reg = addRun();
  EXPECT_EQ(splitWindowsCommandLine(windowsCommandLine(reg)), reg);
}

TEST(Registry, TheStandInKeepsTheRunValueAsAnAutostartEntry) {
  QTemporaryDir config;
  ASSERT_TRUE(config.isValid());
  AutostartEntryRegistry registry(config.path());
  WindowsAutostart autostart(registry, QStringLiteral("/opt/brivel provider/brivel_provider_panel"));

  EXPECT_FALSE(test::runTask(autostart.isEnabled()));
  EXPECT_TRUE(test::runTask(autostart.setEnabled(true)));
  EXPECT_TRUE(test::runTask(autostart.isEnabled()));
  QFile entry(QDir(config.path()).filePath(QStringLiteral("autostart/brivel-provider.desktop")));
  ASSERT_TRUE(entry.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(entry.readAll());
  EXPECT_TRUE(text.startsWith(QStringLiteral("[Desktop Entry]\n"))) << text.toStdString();
  // The line breaks on both sides make this match a whole line, not part of a longer one.
  EXPECT_TRUE(text.contains(QStringLiteral("\nExec=\"/opt/brivel provider/brivel_provider_panel\" --autostart\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("\nType=Application\n")));
  entry.close();

  const QString values = QDir(config.path()).filePath(QStringLiteral("brivel-provider/registry.ini"));
  EXPECT_FALSE(QSettings(values, QSettings::IniFormat).contains(QStringLiteral("hkcu/software/brivelprovider/autostartdisabled")));
  EXPECT_TRUE(test::runTask(autostart.setEnabled(false)));
  EXPECT_FALSE(entry.exists());
  EXPECT_FALSE(test::runTask(autostart.isEnabled()));
  // Type and data are stored together as a list of two strings, so the number 1 comes back as
  // text.
  EXPECT_EQ(QSettings(values, QSettings::IniFormat).value(QStringLiteral("hkcu/software/brivelprovider/autostartdisabled")).toStringList(),
            (QStringList{QStringLiteral("REG_DWORD"), QStringLiteral("1")}));
  // Switching off again finds no entry file, and that counts as success, as with the real
  // registry.
  EXPECT_TRUE(test::runTask(autostart.setEnabled(false)));
  EXPECT_TRUE(test::runTask(autostart.setEnabled(true)));
  EXPECT_FALSE(QSettings(values, QSettings::IniFormat).contains(QStringLiteral("hkcu/software/brivelprovider/autostartdisabled")));

  // Only this program's value under the Run key; unknown commands fail like "reg" does.
  EXPECT_EQ(test::runTask(registry.reg({QStringLiteral("add"), kRun, QStringLiteral("/v"), QStringLiteral("Other"), QStringLiteral("/d"), QStringLiteral("x")})), 1);
  EXPECT_EQ(test::runTask(registry.reg({QStringLiteral("export"), kRun})), 1);
}

TEST(Registry, DesktopEntryExecEscapesReservedCharacters) {
  EXPECT_EQ(AutostartEntryRegistry::desktopExec(QStringLiteral("\"/opt/a$b/100%\\x\" --autostart")),
            QStringLiteral("\"/opt/a\\\\$b/100%%\\\\\\\\x\" --autostart"));
  EXPECT_EQ(AutostartEntryRegistry::desktopExec(QStringLiteral("/usr/bin/brivel --autostart")), QStringLiteral("/usr/bin/brivel --autostart"));
}

}  // namespace
}  // namespace brivel
