/*
 * Paints a rounded track and, over it, a filled part whose width is the clamped share of the
 * whole.
 */
#include "app/features/companion/presentation/widgets/school_fill_bar.h"

#include <QPainter>

#include <algorithm>

#include "app/core/theme/app_colors.h"

namespace brivel {

SchoolFillBar::SchoolFillBar(double fill, AdaptiveColor color, int height, QWidget* parent)
    : QWidget(parent), fill_(std::clamp(fill, 0.0, 1.0)), color_(color) {
  setFixedHeight(height);
}

void SchoolFillBar::setFill(double fill) {
  // Out-of-range shares are held to 0..1, so the fill cannot outgrow the track.
  fill_ = std::clamp(fill, 0.0, 1.0);
  update();
}

void SchoolFillBar::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  const qreal radius = height() / 2.0;
  p.setBrush(AppColors::border.resolved());
  p.drawRoundedRect(rect(), radius, radius);
  if (fill_ <= 0) return;
  QRectF filled(rect());
  // A 200 wide bar at 0.25 fills 50: x 0 to 50, or 150 to 200 when right to left.
  filled.setWidth(filled.width() * fill_);
  // The bar grows from the start side.
  if (layoutDirection() == Qt::RightToLeft) filled.moveRight(rect().right() + 1);
  p.setBrush(color_.resolved());
  p.drawRoundedRect(filled, radius, radius);
}

}  // namespace brivel
