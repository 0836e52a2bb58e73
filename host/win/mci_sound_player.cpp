/*
 * Plays a sound file by sending MCI command strings to one fixed alias. A play request first stops
 * and closes what the alias holds, then opens the new file and starts it. The sender is a
 * parameter, so the command sequence can be observed without a sound device; MciSoundPlayer uses
 * the default one.
 */
#include "host/win/mci_sound_player.h"

#include <windows.h>
#include <mmsystem.h>

#include "host/win/wide_text.h"

namespace brivel {
namespace {

constexpr wchar_t kAlias[] = L"brivel_notification_sound";

}  // namespace

unsigned long SendMciCommand(const std::wstring& command) {
  return mciSendStringW(command.c_str(), nullptr, 0, nullptr);
}

void CloseNotificationSound(const MciSend& send) {
  send(std::wstring(L"stop ") + kAlias);
  send(std::wstring(L"close ") + kAlias);
}

bool PlayNotificationSound(const std::wstring& path, const MciSend& send) {
  if (path.empty() || GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES) return false;
  // An alias that is still open would make the "open" below fail, so it is closed first; on the
  // first play these commands simply fail, unnoticed.
  CloseNotificationSound(send);
  if (send(L"open \"" + path + L"\" type mpegvideo alias " + kAlias) != 0) return false;
  // No wait flag: the sound plays on in the background; the device stays open after it ends.
  if (send(std::wstring(L"play ") + kAlias + L" from 0") != 0) {
    // Without this a failed start would leave the device open.
    send(std::wstring(L"close ") + kAlias);
    return false;
  }
  return true;
}

void MciSoundPlayer::play(const std::string& path, std::function<void(bool started)> started) {
  // The callback runs before play() returns.
  started(PlayNotificationSound(Utf8ToWide(path)));
}

void MciSoundPlayer::stopAndClose() { CloseNotificationSound(); }

std::unique_ptr<NotificationSoundPlayer> makeNotificationSoundPlayer() { return std::make_unique<MciSoundPlayer>(); }

}  // namespace brivel
