/*
 * Draws a row of equal cells with a sliding thumb and turns clicks and arrow keys into `changed`
 * signals. Positions are counted in cells from the start side, and thumbRectAt() turns them into
 * pixels for painting, hit testing and cellRect() alike, so the three agree in both layout
 * directions. Input ends in choose(), which only emits; the thumb moves once the owner answers
 * with setValue(). That call starts the slide, whose ticks repaint the widget, and each paint asks
 * shownPosition() where the thumb is.
 */
#include "app/core/widgets/app_segmented.h"

#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

AppSegmented::AppSegmented(Options options, QVariant value, AppSegmentedStyle style, QWidget* parent)
    : QWidget(parent),
      options_(std::move(options)),
      value_(std::move(value)),
      style_(style),
      slide_(new MotionAnimation(kSlideMs, this)) {
  setObjectName(QStringLiteral("appSegmented"));
  setFocusPolicy(Qt::StrongFocus);
  setCursor(Qt::PointingHandCursor);
  setFont(style_.label.font());
  setFixedHeight(style_.height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  // Both ends start on the chosen cell, so the first paint shows the thumb at rest, without a
  // slide.
  from_ = to_ = thumbIndex();
  connect(slide_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  FocusRing::attach(this, style_.trackRadius);
}

// The first match wins when two options hold equal values. For an unknown value the thumb rests on
// cell 0, though paintEvent() then gives no label the selected colour.
int AppSegmented::thumbIndex() const {
  for (int i = 0; i < int(options_.size()); ++i) {
    if (options_.at(i).first == value_) return i;
  }
  return 0;
}

qreal AppSegmented::thumbAlignment() const {
  const int n = int(options_.size());
  // Also keeps the division below from dividing by zero. With three options, indexes 0, 1 and 2
  // give -1, 0 and 1.
  if (n <= 1) return 0;
  return 2.0 * thumbIndex() / (n - 1) - 1;
}

void AppSegmented::setValue(const QVariant& value) {
  if (value == value_) return;
  // Must be read before `value_` and `to_` change, since it depends on the old target. A slide
  // from 0 to 2 that is interrupted at 1.2 goes on from 1.2 instead of jumping.
  from_ = shownPosition();
  value_ = value;
  to_ = thumbIndex();
  slide_->play();
  update();
}

qreal AppSegmented::shownPosition() const {
  // At rest `from_` is stale and only the target counts.
  if (slide_->state() == QAbstractAnimation::Stopped) return to_;
  return from_ + (to_ - from_) * MotionCurves::standard().valueForProgress(slide_->t());
}

QRectF AppSegmented::innerRect() const {
  const qreal p = style_.padding;
  return QRectF(rect()).adjusted(p, p, -p, -p);
}

// Cells run from the start side: right to left in a right-to-left layout.
QRectF AppSegmented::thumbRectAt(qreal position) const {
  // For an inner area from 4 to 304 with three cells, `w` is 100. Position 0 then starts at 4 from
  // left to right and at 204 from right to left; position 1 starts at 104 in both. Fractional
  // positions are valid and occur during a slide.
  const QRectF inner = innerRect();
  // At least one cell, so an empty option list does not divide by zero.
  const int n = std::max(1, int(options_.size()));
  const qreal w = inner.width() / n;
  const qreal fromStart = position * w;
  const qreal left = layoutDirection() == Qt::RightToLeft ? inner.right() - fromStart - w : inner.left() + fromStart;
  return {left, inner.top(), w, inner.height()};
}

QRect AppSegmented::cellRect(int index) const { return thumbRectAt(index).toAlignedRect(); }

// Returns -1 for the padding around the cells. A point on the edge shared by two cells belongs to
// the lower index, because QRectF::contains() includes edges and the first hit returns.
int AppSegmented::cellAt(const QPoint& point) const {
  for (int i = 0; i < int(options_.size()); ++i) {
    if (thumbRectAt(i).contains(point)) return i;
  }
  return -1;
}

QSize AppSegmented::sizeHint() const {
  const QFontMetrics metrics(font());
  int widest = 0;
  // All cells are equally wide, so the widest label sets the width of each.
  for (const auto& option : options_) widest = std::max(widest, metrics.horizontalAdvance(option.second));
  const int cell = widest + 2 * AppSpacing::lg;
  return {2 * style_.padding + cell * std::max(1, int(options_.size())), style_.height};
}

QSize AppSegmented::minimumSizeHint() const {
  const QFontMetrics metrics(font());
  // Room for an ellipsis is enough per cell, because paintEvent() elides labels that do not fit.
  const int cell = metrics.horizontalAdvance(QStringLiteral("…")) + 2 * AppSpacing::sm;
  return {2 * style_.padding + cell * std::max(1, int(options_.size())), style_.height};
}

void AppSegmented::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setLayoutDirection(layoutDirection());
  painter.setRenderHint(QPainter::Antialiasing);
  if (!isEnabled()) painter.setOpacity(style_.disabledOpacity);
  // The half-pixel inset centres the one-pixel border on whole pixels and keeps it inside the
  // widget.
  const QRectF track = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(style_.trackBorder.resolved(), 1));
  painter.setBrush(style_.track.resolved());
  painter.drawRoundedRect(track, style_.trackRadius, style_.trackRadius);

  const QRectF thumb = thumbRectAt(shownPosition()).adjusted(0.5, 0.5, -0.5, -0.5);
  painter.setPen(QPen(style_.thumbBorder.resolved(), 1));
  painter.setBrush(style_.thumb.resolved());
  painter.drawRoundedRect(thumb, style_.thumbRadius, style_.thumbRadius);

  painter.setFont(font());
  const QFontMetrics metrics(font());
  for (int i = 0; i < int(options_.size()); ++i) {
    // Compared with `value_` and not with the thumb's position, so the label colours switch at
    // once while the thumb is still sliding.
    const bool selected = options_.at(i).first == value_;
    painter.setPen((selected ? style_.selectedText : style_.text).resolved());
    const QRectF cell = thumbRectAt(i).adjusted(AppSpacing::xs, 0, -AppSpacing::xs, 0);
    painter.drawText(cell, Qt::AlignCenter, metrics.elidedText(displayDigits(options_.at(i).second), Qt::ElideRight, int(cell.width())));
  }
}

void AppSegmented::choose(int index) {
  // The bounds check also covers the -1 that cellAt() gives for a miss. `value_` stays untouched
  // here, so an owner that ignores the signal leaves the control as it was.
  if (!isEnabled() || index < 0 || index >= int(options_.size())) return;
  // Phones give a selection click here unless the cell is the current one.
  Q_EMIT changed(options_.at(index).first);
}

void AppSegmented::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  pressedCell_ = cellAt(event->position().toPoint());
  event->accept();
}

void AppSegmented::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  const int cell = cellAt(event->position().toPoint());
  // A click counts only if press and release hit the same cell; dragging to another one cancels
  // it. The test for `cell >= 0` is needed because a press and release on the padding would
  // otherwise match as -1 and -1.
  if (cell >= 0 && cell == pressedCell_) choose(cell);
  pressedCell_ = -1;
  event->accept();
}

void AppSegmented::keyPressEvent(QKeyEvent* event) {
  // Arrows move towards what they point at on screen; cells run from the start side.
  const bool rtl = layoutDirection() == Qt::RightToLeft;
  int step = 0;
  if (event->key() == Qt::Key_Left) step = rtl ? 1 : -1;
  if (event->key() == Qt::Key_Right) step = rtl ? -1 : 1;
  if (step == 0) return QWidget::keyPressEvent(event);
  // Steps from the current value's cell, without wrapping. From right to left, Left on cell 0 asks
  // for cell 1, while Right gives -1 and reports nothing. The key is accepted even at an end, so
  // it does not travel on to the parent.
  const int next = thumbIndex() + step;
  if (next >= 0 && next < int(options_.size())) choose(next);
  event->accept();
}

}  // namespace brivel
