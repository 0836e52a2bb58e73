/*
 * Shows one icon and, when a different key arrives, turns and fades from the old icon to the new
 * one on a single clock. setIcon() keeps the outgoing icon in previous_ for the run, paintEvent()
 * draws both from the clock's position, and the end of the run drops the old one.
 */
#include "app/core/motion/icon_swap.h"

#include <QPainter>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"

namespace brivel {

namespace {

// At v = 1 the icon is in place; at 0 it is gone, a quarter turn back.
void paintIcon(QPainter& painter, const QIcon& icon, const QRectF& box, qreal v) {
  if (v <= 0 || icon.isNull()) return;
  painter.save();
  painter.setOpacity(v);
  painter.translate(box.center());
  painter.rotate(-0.25 * (1 - v) * 360.0);
  painter.scale(v, v);
  painter.translate(-box.center());
  icon.paint(&painter, box.toRect());
  painter.restore();
}

}  // namespace

IconSwap::IconSwap(const QIcon& icon, const QVariant& swapKey, int iconSize, QWidget* parent)
    : QWidget(parent), icon_(icon), key_(swapKey), size_(iconSize), clock_(new MotionAnimation(kDurationMs, this)) {
  setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
  setAttribute(Qt::WA_TransparentForMouseEvents);
  connect(clock_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(clock_, &QAbstractAnimation::finished, this, [this] {
    previous_ = QIcon();
    update();
  });
}

void IconSwap::setIcon(const QIcon& icon, const QVariant& swapKey) {
  // During a running swap this replaces the incoming icon without restarting the clock.
  if (swapKey == key_) {
    icon_ = icon;
    update();
    return;
  }
  // If a swap is still running, its incoming icon becomes the outgoing one and the run starts
  // over.
  previous_ = icon_;
  icon_ = icon;
  key_ = swapKey;
  clock_->play();
  update();
}

bool IconSwap::isSwapping() const { return clock_->state() != QAbstractAnimation::Stopped; }

void IconSwap::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::SmoothPixmapTransform);
  const QRectF box(QPointF((width() - size_) / 2.0, (height() - size_) / 2.0), QSizeF(size_, size_));
  if (!isSwapping()) {
    paintIcon(painter, icon_, box, 1);
    return;
  }
  const qreal t = clock_->t();
  // The old icon leaves linearly while the new one follows the curve. At t = 0.25 the old one has
  // opacity and scale 0.75 and is turned by -22.5 degrees.
  paintIcon(painter, previous_, box, 1 - t);
  paintIcon(painter, icon_, box, MotionCurves::standard().valueForProgress(t));
}

}  // namespace brivel
