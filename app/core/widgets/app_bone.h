// One block of a loading skeleton. Skeleton rows are made of these and shimmer as a whole.
#pragma once

#include <QWidget>

#include <optional>

#include "app/core/design/app_radius.h"
#include "app/core/theme/app_colors.h"

namespace brivel {

struct AppBoneStyle {
  int radius = AppRadius::sm;
  AdaptiveColor fill = AppColors::outline;
};

class AppBone : public QWidget {
  Q_OBJECT
 public:
  // Without a width the block is as wide as its parent lets it be.
  AppBone(std::optional<int> width, int height, AppBoneStyle style = {}, QWidget* parent = nullptr);

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  AppBoneStyle style_;
};

}  // namespace brivel
