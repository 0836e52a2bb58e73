// The notification sound on Linux: Qt Multimedia, one player reused for every request. Built into
// the module brivel_sound (module_sound_player.h), so the host loads Qt Multimedia, the sound
// server's client and its codecs only when the first sound plays.
#pragma once

#include <QObject>

#include <functional>
#include <memory>

#include "host/notification_sound_player.h"

class QAudioOutput;
class QMediaPlayer;

namespace brivel {

class QtSoundPlayer : public QObject, public NotificationSoundPlayer {
  Q_OBJECT
 public:
  // Whether the machine has a sound output at all; the default asks Qt Multimedia.
  using OutputProbe = std::function<bool()>;

  explicit QtSoundPlayer(OutputProbe hasAudioOutput = {}, QObject* parent = nullptr);
  ~QtSoundPlayer() override;

  void play(const std::string& path, std::function<void(bool started)> started) override;
  void stopAndClose() override;

 private:
  void settle(bool started);

  OutputProbe hasAudioOutput_;
  std::unique_ptr<QAudioOutput> output_;
  std::unique_ptr<QMediaPlayer> player_;
  // The answer of the request whose media is still loading.
  std::function<void(bool)> pending_;
};

}  // namespace brivel
