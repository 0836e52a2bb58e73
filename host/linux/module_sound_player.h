// The host's notification sound on Linux: a stand-in that loads the module brivel_sound (Qt
// Multimedia) when the first sound is asked for and hands every request to the player in it.
#pragma once

#include <QLibrary>

#include <memory>
#include <string>

#include "host/notification_sound_player.h"

namespace brivel {

// The module's entry: a new player, owned by the caller.
inline constexpr char kSoundModuleEntry[] = "brivel_sound_module_create";

class ModuleSoundPlayer final : public NotificationSoundPlayer {
 public:
  // `modulePath` as QLibrary takes it (without "lib" and ".so").
  explicit ModuleSoundPlayer(QString modulePath);
  ~ModuleSoundPlayer() override;

  void play(const std::string& path, std::function<void(bool started)> started) override;
  void stopAndClose() override;

  // Whether a play has loaded the module's player (for tests).
  bool isLoaded() const { return player_ != nullptr; }

 private:
  QLibrary module_;
  std::unique_ptr<NotificationSoundPlayer> player_;
  bool tried_ = false;
};

}  // namespace brivel
