// The notification sound on Windows: the multimedia command interface (MCI) under one device
// alias, so a new request restarts the sound instead of mixing two copies.
#pragma once

#include <functional>
#include <string>

#include "host/notification_sound_player.h"

namespace brivel {

// Sends one MCI command string (mciSendStringW without return buffer or window); 0 is success.
using MciSend = std::function<unsigned long(const std::wstring& command)>;
unsigned long SendMciCommand(const std::wstring& command);

// True when the sound was opened and started. A missing file sends nothing.
bool PlayNotificationSound(const std::wstring& path, const MciSend& send = SendMciCommand);

// "stop" and "close" of the alias, results ignored.
void CloseNotificationSound(const MciSend& send = SendMciCommand);

class MciSoundPlayer : public NotificationSoundPlayer {
 public:
  void play(const std::string& path, std::function<void(bool started)> started) override;
  void stopAndClose() override;
};

}  // namespace brivel
