/*
 * Paints five star icons in a row, filled up to the rating and mirrored in a right-to-left layout.
 * The rating is clamped to 0 to 5 on entry, and the accessible name is rebuilt from the clamped
 * value each time, so what is drawn and what is read out agree.
 */
#include "app/core/widgets/app_star_rating.h"

#include <QPainter>

#include <algorithm>

#include "app/core/utils/digits.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

AppStarRating::AppStarRating(int rating, AppStarRatingStyle style, QWidget* parent)
    : QWidget(parent), rating_(std::clamp(rating, 0, 5)), style_(style) {
  setObjectName(QStringLiteral("appStarRating"));
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAccessibleName(accessibleLabel(rating_));
}

// Uses the number as given; callers in this class clamp it first.
QString AppStarRating::accessibleLabel(int rating) {
  return QStringLiteral("امتیاز ") + toPersianDigits(QString::number(rating)) + QStringLiteral(" از ۵");
}

void AppStarRating::setRating(int rating) {
  rating_ = std::clamp(rating, 0, 5);
  setAccessibleName(accessibleLabel(rating_));
  update();
}

// The spacing follows every star but the fifth.
QSize AppStarRating::sizeHint() const { return {5 * style_.size + 4 * style_.spacing, style_.size}; }

void AppStarRating::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  for (int i = 1; i <= 5; ++i) {
    const int fromStart = (i - 1) * (style_.size + style_.spacing);
    // With size 16 and spacing 2 the hinted width is 88. Star 2 lies 18 from the start, so its
    // left edge is 18, or 88 - 18 - 16 = 54 from right to left.
    const int left = rtl ? width() - fromStart - style_.size : fromStart;
    const QRectF box(left, (height() - style_.size) / 2.0, style_.size, style_.size);
    const bool filled = isFilled(i);
    paintAppIcon(painter, AppIcon::star, box, (filled ? style_.filled : style_.empty).resolved(),
                 kAppIconStroke * style_.size / 20.0, filled);
  }
}

}  // namespace brivel
