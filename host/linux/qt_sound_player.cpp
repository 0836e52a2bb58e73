#include "host/linux/qt_sound_player.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QFileInfo>
#include <QMediaDevices>
#include <QMediaPlayer>
#include <QUrl>

namespace brivel {

QtSoundPlayer::QtSoundPlayer(OutputProbe hasAudioOutput, QObject* parent)
    : QObject(parent), hasAudioOutput_(std::move(hasAudioOutput)) {
  if (!hasAudioOutput_) hasAudioOutput_ = [] { return !QMediaDevices::audioOutputs().isEmpty(); };
}

QtSoundPlayer::~QtSoundPlayer() { stopAndClose(); }

void QtSoundPlayer::play(const std::string& path, std::function<void(bool started)> started) {
  const QString file = QString::fromStdString(path);
  // Checked before touching the player: some backends crash when there is no output device.
  if (file.isEmpty() || !QFileInfo(file).isFile() || !hasAudioOutput_()) {
    started(false);
    return;
  }
  stopAndClose();
  pending_ = std::move(started);
  output_ = std::make_unique<QAudioOutput>();
  player_ = std::make_unique<QMediaPlayer>();
  player_->setAudioOutput(output_.get());
  // The player reports asynchronously whether it could open the file.
  connect(player_.get(), &QMediaPlayer::errorOccurred, this, [this] {
    settle(false);
    stopAndClose();
  });
  connect(player_.get(), &QMediaPlayer::mediaStatusChanged, this, [this](QMediaPlayer::MediaStatus status) {
    if (status == QMediaPlayer::InvalidMedia) {
      settle(false);
      stopAndClose();
    } else if (status == QMediaPlayer::LoadedMedia || status == QMediaPlayer::BufferingMedia ||
               status == QMediaPlayer::BufferedMedia || status == QMediaPlayer::EndOfMedia) {
      settle(true);
    }
  });
  player_->setSource(QUrl::fromLocalFile(file));
  player_->play();
}

void QtSoundPlayer::stopAndClose() {
  // A request still loading is superseded by the restart of the same sound: it counts as played.
  settle(true);
  if (player_ == nullptr) return;
  player_->disconnect(this);
  player_->stop();
  // Deleted later: this may run inside one of the player's own signals.
  player_.release()->deleteLater();
  output_.release()->deleteLater();
}

void QtSoundPlayer::settle(bool started) {
  if (auto answer = std::exchange(pending_, {})) answer(started);
}

}  // namespace brivel
