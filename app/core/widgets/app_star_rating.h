// Five stars; the first `rating` of them filled.
#pragma once

#include <QWidget>

#include "app/core/theme/app_colors.h"

namespace brivel {

struct AppStarRatingStyle {
  int size = 16;
  int spacing = 2;
  AdaptiveColor filled = AppColors::warning;
  AdaptiveColor empty = AppColors::textMuted;
};

class AppStarRating : public QWidget {
  Q_OBJECT
 public:
  explicit AppStarRating(int rating, AppStarRatingStyle style = {}, QWidget* parent = nullptr);

  void setRating(int rating);
  int rating() const { return rating_; }
  // Star 1 to 5, counted from the start side.
  bool isFilled(int star) const { return star <= rating_; }

  static QString accessibleLabel(int rating);

  QSize sizeHint() const override;

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  int rating_;
  AppStarRatingStyle style_;
};

}  // namespace brivel
