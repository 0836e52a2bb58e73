#include "host/notification_audio_channel.h"

#include "channel/channel_names.h"
#include "host/host_constants.h"

namespace brivel {

std::string soundPathInProgramFolder(std::string_view programFolder) {
  if (programFolder.empty()) return {};
  std::string path(programFolder);
  // A Windows folder keeps its backslashes throughout.
  const char separator = path.back() == '\\' ? '\\' : '/';
  if (path.back() != separator) path += separator;
  // Appended in place: g++ 12 at -O2 misreads a chain of string additions as out of bounds.
  std::string rest(kHostDataFolder);
  rest += '/';
  rest += kEngineAssetFolder;
  rest += '/';
  rest += kNotificationSoundFile;
  for (char& c : rest) {
    if (c == '/') c = separator;
  }
  path += rest;
  return path;
}

void HandleNotificationAudioCall(NotificationSoundPlayer& player, const std::string& soundPath,
                                 const MethodCall& call, std::shared_ptr<MethodResponder> result) {
  if (call.method != kPlayNotifSoundMethod) {
    result->notImplemented();
    return;
  }
  player.play(soundPath, [result](bool started) {
    if (started) {
      result->success();
    } else {
      result->error(kSoundUnavailableCode, kSoundUnavailableMessage);
    }
  });
}

}  // namespace brivel
