/*
 * Plays a one-time entrance for the wrapped widget. One clock covers both the wait and the move,
 * value() turns its position into an eased progress, and applyValue() pushes that progress out on
 * each tick. It reaches the screen through a graphics effect or, in painted mode, by moving the
 * child under a cover that fades. The first show event starts the clock, and later ones do not
 * replay it.
 */
#include "app/core/motion/reveal.h"

#include <QPainter>
#include <QPalette>
#include <QResizeEvent>

#include <algorithm>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/motion/motion_effect.h"

namespace brivel {

int Reveal::waitMs(int index) { return std::clamp(index, 0, 8) * 40; }

Reveal::Reveal(QWidget* content, int index, RevealStyle style, QWidget* parent)
    : MotionWrapper(content, parent),
      index_(index),
      style_(style),
      clock_(new MotionAnimation(waitMs(index) + kMoveMs, this)) {
  if (style_.painted) {
    paintInFront([this](QPainter& painter, const QRect& area) {
      QColor cover = palette().color(QPalette::Window);
      cover.setAlphaF(1 - value());
      painter.fillRect(area, cover);
    });
  } else {
    effect_ = new MotionEffect(this);
    setGraphicsEffect(effect_);
  }
  applyValue();
  connect(clock_, &QVariantAnimation::valueChanged, this, &Reveal::applyValue);
  connect(clock_, &QAbstractAnimation::finished, this, &Reveal::applyValue);
}

qreal Reveal::value() const {
  // A clock that has not started and one that has ended are both Stopped; played_ tells them
  // apart.
  if (!played_) return 0;
  if (clock_->state() == QAbstractAnimation::Stopped) return 1;
  const qreal total = waitMs(index_) + kMoveMs;
  // For index 3 the wait is 120 of 540 ms, so the move fills the stretch from about 0.22 to 1.
  return MotionCurves::interval(clock_->t(), waitMs(index_) / total, 1, MotionCurves::standard());
}

QPointF Reveal::travel() const {
  const qreal by = style_.offset * (1 - value());
  return style_.axis == Qt::Horizontal ? QPointF(by, 0) : QPointF(0, by);
}

void Reveal::applyValue() {
  if (effect_) {
    effect_->setOpacity(value());
    effect_->setShift(travel());
    return;
  }
  // The layout keeps the child at the wrapper's rect; a frame moves it from there.
  if (content()) content()->setGeometry(rect().translated(travel().toPoint()));
  setFrontShown(value() < 1);
  updateFront();
}

void Reveal::resizeEvent(QResizeEvent* event) {
  MotionWrapper::resizeEvent(event);
  // Puts the shift back after a resize in the middle of the move.
  if (!effect_) applyValue();
}

void Reveal::showEvent(QShowEvent* event) {
  MotionWrapper::showEvent(event);
  if (played_) return;
  played_ = true;
  clock_->play();
  applyValue();
}

}  // namespace brivel
