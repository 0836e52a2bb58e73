// What a customer booked: the packages section (one box per booked line with its duration and
// price) and the hero strip of large package pictures.
#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <optional>

#include "app/core/reserves/domain/reserve_completion_records.h"
#include "app/core/widgets/app_icon.h"

class QHBoxLayout;
class QScrollArea;

namespace brivel {

class AppText;

struct ReservePackageLine {
  QString name;
  QString serviceName;
  double price = 0;
  int minutes = 0;
  std::optional<QString> imageUrl;
};

class ReservePackagesSection : public QWidget {
  Q_OBJECT
 public:
  ReservePackagesSection(AppIcon icon, QList<ReservePackageLine> lines, int totalMinutes, QWidget* parent = nullptr);
};

class ReservePackageHero : public QWidget {
  Q_OBJECT
 public:
  ReservePackageHero(QList<ReservePackageInfo> packages, QString fallbackName, std::optional<QString> fallbackImageUrl,
                     QWidget* parent = nullptr);

  // The pictures shown (none: the hero takes no space).
  int pictureCount() const { return int(pictures_.size()); }
  QList<QWidget*> pictures() const { return pictures_; }
  // The caption of the picture at `index` as drawn over it ("پکیج: …"), empty without one.
  QString captionOf(int index) const;
  AppText* countText() const { return count_; }

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void placePictures();

  QList<QWidget*> pictures_;
  AppText* count_ = nullptr;
  QScrollArea* strip_ = nullptr;
};

}  // namespace brivel
