/*
 * Delays loading the sound module until the first play, then forwards requests to the player its
 * entry function creates. When no player could be made, each play answers false at once.
 */
#include "host/linux/module_sound_player.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>

#include "host/host_constants.h"

namespace brivel {

std::unique_ptr<NotificationSoundPlayer> makeNotificationSoundPlayer() {
  const QString dataFolder = QDir(QCoreApplication::applicationDirPath()).filePath(QString::fromLatin1(kHostDataFolder));
  return std::make_unique<ModuleSoundPlayer>(QDir(dataFolder).filePath(QStringLiteral("brivel_sound")));
}

ModuleSoundPlayer::ModuleSoundPlayer(QString modulePath) : module_(std::move(modulePath)) {}

// The module stays loaded: its player's objects may still wait for a deferred delete.
ModuleSoundPlayer::~ModuleSoundPlayer() = default;

void ModuleSoundPlayer::play(const std::string& path, std::function<void(bool started)> started) {
  if (!player_ && !tried_) {
    // Set before resolving, so a module that cannot be loaded is tried and logged once, not at
    // every sound.
    tried_ = true;
    using Create = NotificationSoundPlayer* (*)();
    if (auto create = reinterpret_cast<Create>(module_.resolve(kSoundModuleEntry)))
      player_.reset(create());
    else
      qWarning().noquote() << "Brivel host: notification sound module unusable:" << module_.errorString();
  }
  if (!player_) {
    started(false);
    return;
  }
  player_->play(path, std::move(started));
}

void ModuleSoundPlayer::stopAndClose() {
  // Stopping before the first play does nothing and does not load the module.
  if (player_) player_->stopAndClose();
}

}  // namespace brivel
