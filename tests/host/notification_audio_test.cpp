/*
 * Checks how a method call on the notification channel becomes a sound request and exactly one
 * answer. The `call` helper hands the request to the handler, which asks the player to play a
 * path; the player reports through a callback whether the sound started, and the encoded reply is
 * decoded for comparison. The first tests use a player that only records, so the answer hangs on
 * one flag. The last two run the real Linux players with files, devices or modules that are
 * missing, where the expected answer is the same error.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <utility>
#include <vector>

#include "channel/messenger.h"
#include "host/linux/module_sound_player.h"
#include "host/linux/qt_sound_player.h"
#include "host/notification_audio_channel.h"

namespace brivel {
namespace {

class RecordingPlayer : public NotificationSoundPlayer {
 public:
  bool starts = true;
  std::vector<std::string> played;
  int closed = 0;

  // Reports the start before returning, so the reply is already collected when the handler comes
  // back. A player that reported later would leave `call` without an answer to count.
  void play(const std::string& path, std::function<void(bool)> started) override {
    played.push_back(path);
    started(starts);
  }
  void stopAndClose() override { ++closed; }
};

// Calls the handler directly and decodes its one answer.
MethodResult call(NotificationSoundPlayer& player, const std::string& method, ChannelValue args = {},
                  const std::string& path = "/opt/brivel/data/app_assets/assets/notif.mp3") {
  std::vector<ChannelBytes> replies;
  {
    // The responder lives in its own block, so this function's reference to it is gone before the
    // replies are counted.
    auto result = std::make_shared<MethodResponder>([&](ChannelBytes reply) { replies.push_back(std::move(reply)); });
    HandleNotificationAudioCall(player, path, {method, std::move(args)}, result);
  }
  EXPECT_EQ(replies.size(), 1u);
  // EXPECT_EQ does not stop the function, so this return keeps `front()` from being called on an
  // empty list. The error it gives equals none of the answers the tests expect.
  if (replies.size() != 1) return MethodResult::error("test", "not exactly one answer");
  return *decodeMethodResult(replies.front()).value;
}

// The same code and message are expected for a missing file, a missing device and a module that
// does not load, so a caller cannot tell the cause from the answer.
const MethodResult kUnavailable =
    MethodResult::error("sound_unavailable", "Custom notification sound could not be played.");

TEST(NotificationAudio, PlayNotifSoundPlaysTheAssetAndAnswersWithoutValueWhateverTheArguments) {
  const ChannelValue arguments[] = {ChannelValue(), ChannelMap{{"volume", 1}}, ChannelList{"x"}, "text"};
  for (const auto& args : arguments) {
    RecordingPlayer player;
    const auto result = call(player, "playNotifSound", args);
    EXPECT_EQ(result, MethodResult::success());
    EXPECT_TRUE(result.value().isNull());
    EXPECT_EQ(player.played, std::vector<std::string>{"/opt/brivel/data/app_assets/assets/notif.mp3"});
  }
}

TEST(NotificationAudio, TwoQuickRequestsBothSucceedAndRestartTheSound) {
  RecordingPlayer player;
  EXPECT_TRUE(call(player, "playNotifSound").isSuccess());
  EXPECT_TRUE(call(player, "playNotifSound").isSuccess());
  // Both requests reach the player as separate plays; the handler neither merges nor drops the
  // second one.
  EXPECT_EQ(player.played.size(), 2u);
}

TEST(NotificationAudio, SoundThatCannotStartAnswersSoundUnavailableWithoutDetails) {
  RecordingPlayer player;
  player.starts = false;
  const auto result = call(player, "playNotifSound");
  EXPECT_EQ(result, kUnavailable);
  EXPECT_TRUE(result.errorDetails().isNull());
}

TEST(NotificationAudio, OtherMethodsAndOtherLetterCasesAreNotImplemented) {
  // The method name must match exactly: another letter case, a trailing blank or an empty name is
  // a different method and must not reach the player.
  for (const char* method : {"PlayNotifSound", "playnotifsound", "playNotifSound ", "stop", ""}) {
    RecordingPlayer player;
    EXPECT_TRUE(call(player, method).isNotImplemented()) << method;
    EXPECT_TRUE(player.played.empty()) << method;
  }
}

TEST(NotificationAudio, SoundFileLivesInTheEngineAssetFolderUnderData) {
  // A separator at the end of the folder is not doubled, and a folder written with backslashes
  // gets the rest of its path in backslashes too. An empty folder gives an empty path, not one
  // relative to the working directory.
  EXPECT_EQ(soundPathInProgramFolder("/opt/brivel"), "/opt/brivel/data/app_assets/assets/notif.mp3");
  EXPECT_EQ(soundPathInProgramFolder("/opt/brivel/"), "/opt/brivel/data/app_assets/assets/notif.mp3");
  EXPECT_EQ(soundPathInProgramFolder("C:\\Brivel\\"), "C:\\Brivel\\data\\app_assets\\assets\\notif.mp3");
  EXPECT_EQ(soundPathInProgramFolder(""), "");
}

// The real Linux player, with the sound device probe fixed so the answer does not depend on the
// machine's audio hardware.
TEST(NotificationAudio, MissingFileOrMissingSoundDeviceAnswersSoundUnavailable) {
  QTemporaryDir dir;
  const QString present = dir.filePath(QStringLiteral("notif.mp3"));
  QFile file(present);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // Three bytes are enough, because the file only has to exist: the one case that uses it has no
  // sound device.
  file.write("ID3");
  file.close();
  const QString missing = dir.filePath(QStringLiteral("gone.mp3"));

  struct Case {
    const char* name;
    QString path;
    bool hasDevice;
  };
  const Case cases[] = {
      {"file missing", missing, true},
      {"no sound device", present, false},
      {"neither", missing, false},
      {"empty path", QString(), true},
  };
  for (const auto& c : cases) {
    QtSoundPlayer player([&] { return c.hasDevice; });
    EXPECT_EQ(call(player, "playNotifSound", {}, c.path.toStdString()), kUnavailable) << c.name;
  }
}

// The host loads the sound module (Qt Multimedia) with the first sound, not at its start; a
// module that cannot be loaded makes every sound unavailable and nothing else.
TEST(NotificationAudio, ModulePlayerLoadsItsModuleWithTheFirstSoundOnly) {
  QTemporaryDir dir;
  const QString missingSound = dir.filePath(QStringLiteral("notif.mp3"));
  // The module file, and whether it loads.
  const std::pair<QString, bool> modules[] = {{dir.filePath(QStringLiteral("brivel_sound")), false},
                                              {QStringLiteral(BRIVEL_SOUND_MODULE), true}};
  for (const auto& [module, loads] : modules) {
    SCOPED_TRACE(module.toStdString());
    ModuleSoundPlayer player(module);
    // Stopping before the first sound must not load the module just to tell it to stop.
    player.stopAndClose();
    EXPECT_FALSE(player.isLoaded());
    // The second round shows that a failed load gives the same answer again and that a loaded
    // module stays loaded.
    for (int round = 0; round < 2; ++round) {
      // The sound file is missing for both modules, so the answer is the same and only `isLoaded`
      // tells them apart.
      EXPECT_EQ(call(player, "playNotifSound", {}, missingSound.toStdString()), kUnavailable) << "round " << round;
      EXPECT_EQ(player.isLoaded(), loads) << "round " << round;
    }
    player.stopAndClose();
  }
}

}  // namespace
}  // namespace brivel
