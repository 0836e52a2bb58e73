// Plays the custom notification sound. Plain C++ interface: MCI on Windows (host/win), Qt
// Multimedia on Linux (host/linux). Used on the UI thread only.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace brivel {

class NotificationSoundPlayer {
 public:
  virtual ~NotificationSoundPlayer() = default;

  // Plays the file (UTF-8 path) from its start, stopping an earlier sound first. `started` is
  // told exactly once whether playback began. A missing file reports false at once and leaves an
  // earlier sound playing.
  virtual void play(const std::string& path, std::function<void(bool started)> started) = 0;

  // Stops the sound and releases the device.
  virtual void stopAndClose() = 0;
};

std::unique_ptr<NotificationSoundPlayer> makeNotificationSoundPlayer();

}  // namespace brivel
