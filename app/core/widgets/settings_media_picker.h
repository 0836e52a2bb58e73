// The picture tile of a settings page: a preview (the picture just picked, else the stored one,
// else a placeholder) over a footer that names the picture and says whether it is added or
// changed. Tapping it starts picking, except while an upload runs.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

namespace brivel {

class AppIconView;
class AppSpinner;
class AppText;
class Pressable;
class StatusBadge;

struct SettingsMediaPickerArgs {
  int width = 240;
  QString title;
  QString hint;
  // A picture just picked and not yet saved.
  std::optional<QByteArray> imageBytes;
  // The stored picture's address (a file-host path or an http(s) address).
  std::optional<QString> imageUrl;
  bool busy = false;
  std::function<void()> onPick;
};

class SettingsMediaPicker : public QWidget {
  Q_OBJECT
 public:
  static constexpr int kPreviewHeight = 132;

  explicit SettingsMediaPicker(SettingsMediaPickerArgs args, QWidget* parent = nullptr);

  // Picked bytes, or a stored address that is not empty (even when it fails to load).
  bool hasPicture() const;
  // The picture shown in the preview; null while the placeholder shows.
  QImage previewImage() const;
  // A page that uploads or picks updates the tile in place.
  void setBusy(bool busy);
  bool isBusy() const { return args_.busy; }
  void setPicture(std::optional<QByteArray> imageBytes, std::optional<QString> imageUrl);

  // Null while an upload runs.
  StatusBadge* badge() const { return args_.busy ? nullptr : badge_; }
  AppText* hintText() const { return hint_; }
  Pressable* pressable() const { return press_; }

 Q_SIGNALS:
  // A stored picture finished loading (or failed to).
  void previewSettled();

 public:
  // A stored picture is still being read (a wait may begin after its previewSettled).
  bool previewPending() const { return pending_; }

 private:
  void load(const QString& address);
  void showPicture();
  void showState();

  SettingsMediaPickerArgs args_;
  class MediaPreview* preview_;
  AppText* hint_;
  StatusBadge* badge_ = nullptr;
  AppSpinner* spinner_;
  AppIconView* icon_;
  Pressable* press_;
  quint64 loadGeneration_ = 0;
  bool pending_ = false;
};

}  // namespace brivel
