// The handler of "pet.brivel.provider/notification_audio". Plain C++: the Windows backend
// shares it.
#pragma once

#include <memory>
#include <string>
#include <string_view>

#include "channel/messenger.h"
#include "host/notification_sound_player.h"

namespace brivel {

inline constexpr char kSoundUnavailableCode[] = "sound_unavailable";
inline constexpr char kSoundUnavailableMessage[] = "Custom notification sound could not be played.";

// <program folder>/data/<asset folder>/assets/notif.mp3, with the folder's own separator (a
// trailing backslash gives backslashes); empty when the folder is empty.
std::string soundPathInProgramFolder(std::string_view programFolder);

// "playNotifSound" (exact letter case, arguments ignored) plays the sound and answers success
// without a value, or the error "sound_unavailable"; any other method is not implemented.
void HandleNotificationAudioCall(NotificationSoundPlayer& player, const std::string& soundPath,
                                 const MethodCall& call, std::shared_ptr<MethodResponder> result);

}  // namespace brivel
