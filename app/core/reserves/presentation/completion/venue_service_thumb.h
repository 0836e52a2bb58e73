// Pictures of a venue's services and packages on screen: a square thumbnail with an icon tile in
// its place while the picture is missing or broken, and the box naming the service a wizard
// chose. Pictures come from the file host once per address and are decoded from memory.
#pragma once

#include <QCoroTask>
#include <QCache>
#include <QImage>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/core/theme/adaptive_color.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

class AppIconBox;

// One picture per address for the life of the process; a null image for one that failed.
// Pictures that loaded, kept up to kMaxKiB decoded (the least recently used go first). A failed
// load is not kept: the next showing asks again.
class VenuePictureCache {
 public:
  static constexpr int kMaxKiB = 32 * 1024;

  static VenuePictureCache& instance();
  // The address on the file host for a stored path; absolute addresses stay.
  static std::optional<QString> resolve(const QString& url);
  QCoro::Task<QImage> load(QString url);
  std::optional<QImage> cached(const QString& url) const;

 private:
  QCache<QString, QImage> images_{kMaxKiB};
};

class VenueServiceThumb : public QWidget {
  Q_OBJECT
 public:
  VenueServiceThumb(std::optional<QString> url, AppIcon icon, AdaptiveColor tint, int size, QWidget* parent = nullptr);

  void setThumbSize(int size);
  int thumbSize() const { return size_; }
  // The picture is shown (loaded and decoded); otherwise the icon tile.
  bool showsPicture() const { return !image_.isNull(); }
  QSize sizeHint() const override { return {size_, size_}; }

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  QCoro::Task<void> fetch(QString url);

  int size_;
  AppIcon icon_;
  AdaptiveColor tint_;
  QImage image_;
  AppIconBox* fallback_;
};

// The service chosen at the top of a service wizard.
class WizardChosenService : public QWidget {
  Q_OBJECT
 public:
  WizardChosenService(QString name, std::optional<QString> imageUrl, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;
};

}  // namespace brivel
