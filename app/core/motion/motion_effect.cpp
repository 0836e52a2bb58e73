/*
 * Takes the source widget as a pixmap and paints it through one transform and one opacity. Each
 * setter drops a value it already holds and otherwise ends in changed(), which switches the effect
 * on or off and asks for a repaint.
 */
#include "app/core/motion/motion_effect.h"

#include <QPainter>
#include <QPixmap>
#include <QTransform>

namespace brivel {

MotionEffect::MotionEffect(QObject* parent) : QGraphicsEffect(parent) { setEnabled(false); }

void MotionEffect::setOpacity(qreal opacity) {
  if (qFuzzyCompare(opacity_, opacity)) return;
  opacity_ = opacity;
  changed();
}

void MotionEffect::setScale(qreal scale) {
  if (qFuzzyCompare(scale_, scale)) return;
  scale_ = scale;
  changed();
}

void MotionEffect::setTurns(qreal turns) {
  // A relative comparison does not work around 0, the resting value, so both sides are moved up by
  // 1.
  if (qFuzzyCompare(turns_ + 1, turns + 1)) return;
  turns_ = turns;
  changed();
}

void MotionEffect::setShift(QPointF shift) {
  if (shift_ == shift) return;
  shift_ = shift;
  changed();
}

void MotionEffect::changed() {
  const bool identity = qFuzzyCompare(opacity_, 1.0) && qFuzzyCompare(scale_, 1.0) && qFuzzyIsNull(turns_) && shift_.isNull();
  if (isEnabled() == identity) setEnabled(!identity);
  updateBoundingRect();
  update();
}

// The last call acts on a point first: the centre goes to the origin, then scale, turn, and the
// way back plus the shift. The shift is therefore neither scaled nor turned.
QTransform MotionEffect::transformFor(const QRectF& rect) const {
  const QPointF centre = rect.center();
  QTransform t;
  t.translate(centre.x() + shift_.x(), centre.y() + shift_.y());
  t.rotate(turns_ * 360.0);
  t.scale(scale_, scale_);
  t.translate(-centre.x(), -centre.y());
  return t;
}

QRectF MotionEffect::boundingRectFor(const QRectF& rect) const {
  return transformFor(rect).mapRect(rect).united(rect);
}

void MotionEffect::draw(QPainter* painter) {
  if (opacity_ <= 0 || scale_ <= 0) return;
  QPoint offset;
  const QPixmap pixmap = sourcePixmap(Qt::LogicalCoordinates, &offset, QGraphicsEffect::NoPad);
  if (pixmap.isNull()) return;
  const QRectF source = sourceBoundingRect(Qt::LogicalCoordinates);
  painter->save();
  painter->setRenderHint(QPainter::SmoothPixmapTransform);
  painter->setOpacity(painter->opacity() * opacity_);
  // Combined with the painter's transform instead of replacing it, as pixmap and offset are in
  // logical coordinates.
  painter->setWorldTransform(transformFor(source), true);
  painter->drawPixmap(offset, pixmap);
  painter->restore();
}

}  // namespace brivel
