/*
 * Shows one word of a list at a time and cross-fades to the next. The ticker calls next(), which
 * moves the index and starts the switch clock; that clock repaints the widget until it ends and
 * previous_ is cleared. sync() alone starts or stops the ticker, when the widget is built and when
 * the reduced motion setting changes.
 */
#include "app/core/motion/word_rotate.h"

#include <QEvent>
#include <QFontMetrics>
#include <QPainter>

#include <algorithm>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"

namespace brivel {

WordRotate::WordRotate(QStringList words, AppTextStyle style, std::chrono::milliseconds interval, QWidget* parent)
    : PaintedText(style, parent),
      words_(std::move(words)),
      ticker_(new MotionTicker(interval, this)),
      switch_(new MotionAnimation(kSwitchMs, this)) {
  setMaxLines(1);
  connect(ticker_, &MotionTicker::tick, this, &WordRotate::next);
  connect(switch_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  connect(switch_, &QAbstractAnimation::finished, this, [this] {
    previous_ = -1;
    update();
  });
  connect(&MotionClock::instance(), &MotionClock::reduceMotionChanged, this, &WordRotate::sync);
  sync();
}

void WordRotate::sync() {
  // Stopping first lets sync() run in any state; a list of one word never ticks.
  ticker_->stop();
  if (!MotionClock::instance().reduceMotion() && words_.size() > 1) ticker_->start();
}

void WordRotate::next() {
  if (words_.isEmpty()) return;
  previous_ = index_;
  // Wraps to the start: with three words, 2 is followed by 0. The check above keeps an empty list
  // from dividing by zero.
  index_ = (index_ + 1) % int(words_.size());
  switch_->play();
  textChanged();
}

// The layouts ask many times; every ask measured every word again.
QSize WordRotate::sizeHint() const {
  // The words are fixed after construction, so only a font change makes the cached size stale.
  // Using the widest word keeps the hint the same through a switch.
  if (sizeHint_) return *sizeHint_;
  const QFontMetrics metrics(font());
  int widest = 0;
  for (const auto& word : words_) widest = std::max(widest, metrics.horizontalAdvance(word));
  sizeHint_ = QSize(widest, metrics.height());
  return *sizeHint_;
}

void WordRotate::changeEvent(QEvent* event) {
  if (event->type() == QEvent::FontChange) sizeHint_.reset();
  PaintedText::changeEvent(event);
}

void WordRotate::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setFont(font());
  painter.setPen(textColor());
  const int flags = int(Qt::AlignCenter);
  const bool switching = previous_ >= 0 && switch_->state() != QAbstractAnimation::Stopped;
  if (!switching) {
    painter.drawText(rect(), flags, currentWord());
    return;
  }
  const qreal t = switch_->t();
  // At a height of 20 the rise is 8 px. At t = 0.25 the old word has opacity 0.75 and sits 2 px
  // down, while the new one comes up from 8 px below.
  const qreal rise = 0.4 * height();
  // Incoming on the standard curve, outgoing linearly the same way in reverse.
  const qreal in = MotionCurves::standard().valueForProgress(t);
  const qreal out = 1 - t;
  painter.setOpacity(out);
  painter.drawText(QRectF(rect()).translated(0, rise * (1 - out)), flags, words_.value(previous_));
  painter.setOpacity(in);
  painter.drawText(QRectF(rect()).translated(0, rise * (1 - in)), flags, currentWord());
}

}  // namespace brivel
