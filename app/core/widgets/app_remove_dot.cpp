/*
 * Draws a small round button by hand and calls onTap for a left click released inside it or for
 * Space, Return or Enter. Without a callback the events go to the base class. The look depends on
 * the enabled state and on focus, so both focus handlers ask for a repaint.
 */
#include "app/core/widgets/app_remove_dot.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include "app/core/theme/app_colors.h"
#include "app/core/widgets/app_icon.h"

namespace brivel {

AppRemoveDot::AppRemoveDot(QWidget* parent) : QWidget(parent) {
  setFixedSize(kSide, kSide);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  setAccessibleName(QStringLiteral("حذف تصویر"));
  setToolTip(QStringLiteral("حذف تصویر"));
}

void AppRemoveDot::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  // Busy: faded, and it takes no press.
  if (!isEnabled()) p.setOpacity(0.45);
  // A white rim keeps the dot apart from a red or dark picture; focus draws it in the text colour.
  p.setPen(QPen(hasFocus() ? QColor(AppColors::textPrimary) : QColor(Qt::white), hasFocus() ? 2 : 1.5));
  p.setBrush(QColor(AppColors::danger));
  // The rim is drawn centred on the circle's edge, so the circle is inset by 1 px: the 2 px focus
  // rim then just reaches the widget's border and is not cut off.
  p.drawEllipse(QRectF(rect()).adjusted(1, 1, -1, -1));
  // 24 - 8 gives a 16 px cross, placed 4 px from each side.
  const qreal icon = kSide - 8;
  paintAppIcon(p, AppIcon::close, QRectF((width() - icon) / 2, (height() - icon) / 2, icon, icon), Qt::white);
}

void AppRemoveDot::mouseReleaseEvent(QMouseEvent* event) {
  // A handled click returns before the base handler, which would ignore the event and so pass it
  // on to the parent widget.
  if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onTap) return onTap();
  QWidget::mouseReleaseEvent(event);
}

void AppRemoveDot::keyPressEvent(QKeyEvent* event) {
  if ((event->key() == Qt::Key_Space || event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && onTap) return onTap();
  QWidget::keyPressEvent(event);
}

void AppRemoveDot::focusInEvent(QFocusEvent* event) {
  QWidget::focusInEvent(event);
  update();
}

void AppRemoveDot::focusOutEvent(QFocusEvent* event) {
  QWidget::focusOutEvent(event);
  update();
}

}  // namespace brivel
