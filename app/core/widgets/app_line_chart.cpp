/*
 * Turns a series into pixel positions with plain geometry functions and paints from them. The
 * layout is worked out again on each paint from args_ and the current size, so a mouse handler
 * only changes selected_ and asks for a repaint. Pointer positions become indexes through indexAt,
 * while the reveal animation repaints on each step and paintChart reads progress() to widen a clip
 * from the right. paintEvent must test isEmpty() first, because paintChart takes the first and
 * last point unchecked.
 */
#include "app/core/widgets/app_line_chart.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLinearGradient>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "app/core/design/app_text_styles.h"
#include "app/core/motion/motion_clock.h"
#include "app/core/motion/motion_curves.h"
#include "app/core/utils/digits.h"
#include "app/core/widgets/widget_support.h"

namespace brivel {

namespace {

constexpr qreal kInset = 6;
constexpr qreal kTallTop = 20;
constexpr qreal kLabelWidth = 40;
constexpr qreal kFillOpacity = 0.34;

// The chart's fixed colours are the palette's: grid = border, labels = muted text, the
// read-out's box = raised surface, its text = primary text, the dots' centres = surface.
QColor gridColor() { return AppColors::border.resolved(); }

}  // namespace

QString plainChartValue(double value) { return formatAmount(value); }

// Only exact zeros count as empty: {0, 0, 5} and the constant {3, 3} both get a curve, while a
// single value does not, whatever it is.
bool lineChartIsEmpty(const QList<double>& values) {
  return values.size() < 2 || std::all_of(values.begin(), values.end(), [](double v) { return v == 0; });
}

LineChartLayout LineChartLayout::of(const QList<double>& values, QSizeF canvas, bool showLabels) {
  LineChartLayout layout;
  // The larger top margin needs a canvas taller than 60: a height of 96 gives a plot from y 20 to
  // 90, a height of 60 one from 6 to 54.
  const qreal top = canvas.height() > 60 ? kTallTop : kInset;
  // Labels take their column from the right side: a canvas 320 wide ends the plot at 274 with
  // labels and at 314 without.
  const qreal right = canvas.width() - kInset - (showLabels ? kLabelWidth : 0);
  layout.plot = QRectF(QPointF(kInset, top), QPointF(right, canvas.height() - kInset));
  if (values.isEmpty()) return layout;
  // The scale reaches down to 0 for positive values, so {5, 10} runs from 0 to 10 and the first
  // value sits at half height. The top is not raised to 0: {-10, -5} runs from -10 to -5.
  layout.lo = std::min(0.0, *std::min_element(values.begin(), values.end()));
  layout.hi = *std::max_element(values.begin(), values.end());
  // The floor of 1 prevents a division by zero for a constant negative series such as {-3, -3}. It
  // also keeps tiny values low: a maximum of 0.5 over a base of 0 reaches half the plot's height.
  layout.range = std::max(layout.hi - layout.lo, 1.0);
  const qsizetype n = values.size();
  for (qsizetype i = 0; i < n; ++i) {
    // Index 0 lands on the right edge and later ones step left: five values between 6 and 274 sit
    // at 274, 207, 140, 73 and 6.
    const qreal x = n > 1 ? right - (right - kInset) * qreal(i) / qreal(n - 1) : right;
    const qreal y = layout.plot.bottom() - (values.at(i) - layout.lo) / layout.range * layout.plot.height();
    layout.points.append(QPointF(x, y));
  }
  return layout;
}

std::optional<int> LineChartLayout::indexAt(qreal x, qreal width, int count) {
  // Written as a negated comparison so that a NaN width is refused along with zero and negative
  // ones.
  if (count < 2 || !(width > 0)) return std::nullopt;
  const qreal fraction = std::clamp(x / width, 0.0, 1.0);
  // Rounds to the nearest index over the full width, counted from the right: with 5 values and a
  // width of 320, x = 100 gives 0.6875 * 4 = 2.75, so index 3. The clamp keeps an x outside the
  // widget on the first or last index.
  return int(std::lround((1 - fraction) * (count - 1)));
}

QRectF LineChartLayout::tooltipRect(qreal x, QSizeF textSize, qreal canvasWidth) {
  const qreal width = textSize.width() + 16;
  const qreal height = textSize.height() + 6;
  // The box is centred on x until an edge stops it: 60 wide on a canvas of 320, it starts at 0 for
  // x = 5 and at 260 for x = 310. The inner max keeps the upper bound from dropping below 0, which
  // std::clamp does not allow; a box wider than the canvas starts at 0.
  const qreal left = std::clamp(x - width / 2, 0.0, std::max(0.0, canvasWidth - width));
  return {left, 0, width, height};
}

AppLineChart::AppLineChart(AppLineChartArgs args, QWidget* parent)
    : QWidget(parent), args_(std::move(args)), reveal_(new MotionAnimation(kRevealMs, this)) {
  setObjectName(QStringLiteral("appLineChart"));
  // Without tracking, move events arrive only while a button is held, and hovering would select
  // nothing.
  setMouseTracking(true);
  setFixedHeight(args_.height);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  connect(reveal_, &QVariantAnimation::valueChanged, this, qOverload<>(&QWidget::update));
  // progress() returns exactly 1 once the animation has stopped, so this last repaint shows the
  // whole curve.
  connect(reveal_, &QAbstractAnimation::finished, this, qOverload<>(&QWidget::update));
  reveal_->play();
}

void AppLineChart::setValues(QList<double> values) {
  args_.values = std::move(values);
  reveal_->play();
  update();
}

qreal AppLineChart::progress() const {
  if (reveal_->state() == QAbstractAnimation::Stopped) return 1;
  return MotionCurves::standard().valueForProgress(reveal_->t());
}

QString AppLineChart::formatted(double value) const { return args_.format ? args_.format(value) : plainChartValue(value); }

void AppLineChart::selectAt(qreal x) { setSelected(LineChartLayout::indexAt(x, width(), int(args_.values.size()))); }

void AppLineChart::setSelected(std::optional<int> index) {
  // Pointer moves that stay nearest to the same point end here and cause no repaint.
  if (index == selected_) return;
  selected_ = index;
  update();
}

void AppLineChart::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mousePressEvent(event);
  // The origin from which mouseMoveEvent measures whether this press has become a drag.
  pressedAt_ = event->position();
  dragging_ = false;
  selectAt(event->position().x());
  event->accept();
}

void AppLineChart::mouseMoveEvent(QMouseEvent* event) {
  // Only horizontal travel counts. Once set, dragging_ stays set until the release, a leave or a
  // new press, even if the pointer comes back to its origin.
  if (pressedAt_ && std::abs(event->position().x() - pressedAt_->x()) >= QApplication::startDragDistance())
    dragging_ = true;
  selectAt(event->position().x());
}

void AppLineChart::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton) return QWidget::mouseReleaseEvent(event);
  // The end of a drag lets go of the point; a plain tap keeps it.
  if (dragging_) setSelected(std::nullopt);
  pressedAt_.reset();
  dragging_ = false;
  event->accept();
}

// Leaving also drops a point that a tap had kept, along with any half-finished drag.
void AppLineChart::leaveEvent(QEvent*) {
  pressedAt_.reset();
  dragging_ = false;
  setSelected(std::nullopt);
}

void AppLineChart::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.setRenderHint(QPainter::Antialiasing);
  if (isEmpty()) {
    paintEmpty(painter);
  } else {
    paintChart(painter);
  }
}

void AppLineChart::paintEmpty(QPainter& painter) {
  const qreal h = height();
  painter.setPen(QPen(atOpacity(args_.color.resolved(), 0.25), 1.5));
  // A 1.5 px line centred 0.75 above the bottom has its lower edge exactly on the widget's edge.
  painter.drawLine(QPointF(0, h - 0.75), QPointF(width(), h - 0.75));
  if (!args_.emptyText || args_.emptyText->isEmpty()) return;
  painter.setFont(AppTextStyles::size11.font());
  painter.setPen(AppColors::textSecondary.resolved());
  painter.setLayoutDirection(Qt::RightToLeft);
  painter.drawText(QRectF(rect()), Qt::AlignCenter | Qt::TextWordWrap, *args_.emptyText);
}

void AppLineChart::paintChart(QPainter& painter) {
  const QList<double>& values = args_.values;
  const qreal w = width();
  const qreal h = height();
  const LineChartLayout layout = LineChartLayout::of(values, QSizeF(w, h), args_.showLabels);
  const QRectF& plot = layout.plot;
  const QColor color = args_.color.resolved();
  const QFont small = AppTextStyles::size11.font();
  const QFontMetricsF metrics(small);

  if (args_.showGrid || args_.showLabels) {
    painter.setFont(small);
    // Four lines split the range in thirds: with lo 0 and hi 90 they stand for 90, 60, 30 and 0.
    for (int k = 0; k <= 3; ++k) {
      const qreal y = layout.gridY(k);
      painter.setPen(QPen(gridColor(), 1));
      painter.drawLine(QPointF(kInset, y), QPointF(plot.right(), y));
      if (!args_.showLabels) continue;
      painter.setPen(AppColors::textMuted.resolved());
      painter.setLayoutDirection(Qt::RightToLeft);
      const qreal lineHeight = metrics.height();
      // Absolute: a right-to-left painter would otherwise move the label to the left edge.
      painter.drawText(QRectF(0, y - lineHeight / 2, w, lineHeight), Qt::AlignRight | Qt::AlignAbsolute | Qt::AlignVCenter,
                       displayDigits(formatted(layout.gridValue(k))));
    }
  }

  const QList<QPointF>& points = layout.points;
  QPainterPath curve(points.first());
  for (qsizetype i = 1; i < points.size(); ++i) {
    const QPointF a = points.at(i - 1);
    const QPointF b = points.at(i);
    const qreal mid = (a.x() + b.x()) / 2;
    // Both control points share the middle x and keep their own end's y, so each segment starts
    // and ends level. The joints are therefore smooth, and the curve never overshoots the two
    // values it connects.
    curve.cubicTo(QPointF(mid, a.y()), QPointF(mid, b.y()), b);
  }
  QPainterPath area = curve;
  // The last point is the leftmost, so the outline drops there, runs right along the plot's bottom
  // and closes up to index 0.
  area.lineTo(points.last().x(), plot.bottom());
  area.lineTo(points.first().x(), plot.bottom());
  area.closeSubpath();

  painter.save();
  // The clip's left edge moves from the plot's right side to 0: with the plot ending at 274 and
  // progress 0.25 it stands at 205.5. The save and restore confine the clip to the series, so the
  // read-out below is drawn whole even during the reveal.
  const qreal from = plot.right() * (1 - progress());
  painter.setClipRect(QRectF(from, 0, std::max(0.0, w - from), h));
  QLinearGradient fill(0, plot.top(), 0, plot.bottom());
  fill.setColorAt(0, atOpacity(color, kFillOpacity));
  fill.setColorAt(1, atOpacity(color, 0));
  painter.fillPath(area, fill);
  painter.setPen(QPen(color, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
  painter.setBrush(Qt::NoBrush);
  painter.drawPath(curve);
  if (points.size() <= kMaxDottedPoints) {
    painter.setPen(Qt::NoPen);
    for (const QPointF& p : points) {
      painter.setBrush(color);
      painter.drawEllipse(p, 3.2, 3.2);
      painter.setBrush(AppColors::surface.resolved());
      painter.drawEllipse(p, 1.6, 1.6);
    }
  }
  painter.restore();

  // setValues keeps the selection, so the index may lie beyond a shorter new series.
  if (!selected_ || *selected_ < 0 || *selected_ >= points.size()) return;
  const QPointF p = points.at(*selected_);
  painter.setPen(QPen(atOpacity(color, 0.5), 1));
  painter.drawLine(QPointF(p.x(), plot.top()), QPointF(p.x(), plot.bottom()));
  painter.setPen(Qt::NoPen);
  painter.setBrush(color);
  painter.drawEllipse(p, 5, 5);
  painter.setBrush(AppColors::surface.resolved());
  painter.drawEllipse(p, 2.4, 2.4);

  const QString text = formatted(values.at(*selected_));
  const QSizeF textSize(metrics.horizontalAdvance(text), metrics.height());
  const QRectF box = LineChartLayout::tooltipRect(p.x(), textSize, w);
  painter.setPen(QPen(gridColor(), 0));
  painter.setBrush(AppColors::surfaceRaised.resolved());
  painter.drawRoundedRect(box, 10, 10);
  painter.setFont(small);
  painter.setPen(AppColors::textPrimary.resolved());
  painter.setLayoutDirection(Qt::RightToLeft);
  // The offsets 8 and 3 are half of the 16 and 6 that tooltipRect adds to the text size.
  painter.drawText(QRectF(QPointF(box.left() + 8, 3), textSize), Qt::AlignCenter, displayDigits(text));
}

}  // namespace brivel
