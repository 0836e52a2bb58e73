#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <vector>

#include "channel/messenger.h"
#include "host/linux/qt_sound_player.h"
#include "host/notification_audio_channel.h"

namespace brivel {
namespace {

class RecordingPlayer : public NotificationSoundPlayer {
 public:
  bool starts = true;
  std::vector<std::string> played;
  int closed = 0;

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
    auto result = std::make_shared<MethodResponder>([&](ChannelBytes reply) { replies.push_back(std::move(reply)); });
    HandleNotificationAudioCall(player, path, {method, std::move(args)}, result);
  }
  EXPECT_EQ(replies.size(), 1u);
  if (replies.size() != 1) return MethodResult::error("test", "not exactly one answer");
  return *decodeMethodResult(replies.front()).value;
}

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
  for (const char* method : {"PlayNotifSound", "playnotifsound", "playNotifSound ", "stop", ""}) {
    RecordingPlayer player;
    EXPECT_TRUE(call(player, method).isNotImplemented()) << method;
    EXPECT_TRUE(player.played.empty()) << method;
  }
}

TEST(NotificationAudio, SoundFileLivesInTheEngineAssetFolderUnderData) {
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

}  // namespace
}  // namespace brivel
